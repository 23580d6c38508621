// xBase expressions as index tags use them: key expressions and FOR conditions, compiled
// once against a table's fields and evaluated against raw records.
#ifndef IMPORTADOR_TABLES_EXPR_EXPR_H_
#define IMPORTADOR_TABLES_EXPR_EXPR_H_

#include <cstdint>
#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "tables/dbf/field_def.h"

namespace importador {

enum class ExprType { kCharacter, kNumeric, kDate, kDateTime, kLogical };

struct ExprValue {
  ExprType type = ExprType::kCharacter;
  std::string str;  // kCharacter: the bytes (table code page)
  double num = 0;   // kNumeric: the value; kDate: Julian day number (0 = empty date);
                    // kDateTime: Julian day + fraction of day (0 = empty)
  bool logical = false;
};

// Thrown by Compile when an expression uses something the engine cannot evaluate;
// what() names the construct ("function SOUNDEX", "field NOPE", "operator ^" ...).
class ExprError : public std::runtime_error {
 public:
  explicit ExprError(const std::string& what) : std::runtime_error(what) {}
};

// RECNO() is the number of the record being evaluated, which the record's bytes do not hold.
// Whoever evaluates keys names it for the evaluations its thread makes while the scope lives;
// outside any scope RECNO() is 0. (Carried this way rather than through every node, since
// only that one function asks for it.)
class RecordNumberScope {
 public:
  explicit RecordNumberScope(uint32_t recno);
  ~RecordNumberScope();
  RecordNumberScope(const RecordNumberScope&) = delete;
  RecordNumberScope& operator=(const RecordNumberScope&) = delete;

 private:
  uint32_t previous_;
};

class Expression {
 public:
  // `fields` are the table's fields (system fields included); `record` passed to
  // Evaluate is one whole record, byte 0 being the deletion flag.
  static std::unique_ptr<Expression> Compile(std::string_view text,
                                             const std::vector<FieldDef>& fields);
  virtual ~Expression() = default;

  virtual ExprType type() const = 0;
  // Width in bytes of a character result (fixed for a given expression, as xBase
  // computes it from the field widths and function arguments); 0 for other types.
  virtual int width() const = 0;
  virtual ExprValue Evaluate(const char* record) const = 0;
  // Character expressions: writes exactly width() bytes of the result into `out`,
  // padded with blanks, without allocating where it can. Other types: not used.
  virtual void EvaluateCharacter(const char* record, char* out) const = 0;
  // Evaluate's logical or numeric result alone, for the expressions of those types: what
  // an index asks of every record, without building a whole value.
  virtual bool EvaluateLogical(const char* record) const = 0;
  virtual double EvaluateNumber(const char* record) const = 0;
};

}  // namespace importador

#endif  // IMPORTADOR_TABLES_EXPR_EXPR_H_
