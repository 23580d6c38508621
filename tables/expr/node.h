// The compiled form of an expression: a tree of typed nodes evaluated against a raw record.
//
// Character nodes carry two sizes fixed at compile time: width(), the most bytes their value
// can have (what the key of a tag holds, blank-padded), and room(), the bytes they may use at
// the output pointer while working (a SUBSTR lets its argument write the whole string there
// first). Values themselves keep their real length, so TRIM(A)+B joins without the blanks,
// as the engines do before padding the key.
#ifndef IMPORTADOR_TABLES_EXPR_NODE_H_
#define IMPORTADOR_TABLES_EXPR_NODE_H_

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "tables/expr/expr.h"

namespace importador {

// Widths above this are refused: no index key or condition needs them, and the scratch
// buffers stay bounded.
constexpr int kMaxExprWidth = 65535;

class Node {
 public:
  virtual ~Node() = default;

  ExprType type() const { return type_; }
  int width() const { return width_; }
  int room() const { return room_; }
  // True when the value does not depend on the record (it can be computed once).
  bool constant() const { return constant_; }
  virtual bool is_literal() const { return false; }

  // Character: writes the value at `out` (room() bytes available), returns its length
  // (at most width()).
  virtual int Chars(const char* rec, char* out) const;
  // Character: the value, possibly pointing into the record or the node instead of `buf`,
  // which has view_room() bytes.
  virtual std::string_view View(const char* rec, char* buf) const;
  virtual int view_room() const { return room_; }
  // Numeric value; Julian day number of a date (0 = empty); day + fraction of a datetime.
  virtual double Num(const char* rec) const;
  virtual bool Logic(const char* rec) const;
  // Date and datetime: the calendar date; false for an empty date.
  virtual bool Ymd(const char* rec, int* year, int* month, int* day) const;
  // Date: the eight digits yyyymmdd of a valid date where the record holds them as they
  // are (a date field); null otherwise, and then Ymd tells the date.
  virtual const char* StoredDigits(const char* /*rec*/) const { return nullptr; }

  // A field's value as the record holds it (ISNULL and NVL take nothing else, since any
  // other expression over a NULL would have to carry the NULL through).
  bool is_field() const { return is_field_; }
  // For a field: NULL in this record. A field that accepts no NULL never is.
  bool IsNull(const char* rec) const {
    return null_mask_ != 0 && (static_cast<uint8_t>(rec[null_byte_]) & null_mask_) != 0;
  }
  // Makes this node a field's, whose NULL bit (mask 0: none) is at `byte` of the record.
  void MarkField(uint32_t byte, uint8_t mask) {
    is_field_ = true;
    null_byte_ = byte;
    null_mask_ = mask;
  }

 protected:
  Node(ExprType type, bool constant, int width = 0, int room = 0)
      : type_(type), width_(width), room_(room < width ? width : room), constant_(constant) {}

 private:
  ExprType type_;
  int width_;
  int room_;
  bool constant_;
  bool is_field_ = false;
  uint8_t null_mask_ = 0;
  uint32_t null_byte_ = 0;
};

using NodePtr = std::unique_ptr<Node>;

// A buffer on the stack for the usual sizes, on the heap beyond.
class Scratch {
 public:
  explicit Scratch(int size) {
    if (size > static_cast<int>(sizeof(inline_))) heap_.resize(size);
  }
  Scratch(const Scratch&) = delete;
  Scratch& operator=(const Scratch&) = delete;
  char* data() { return heap_.empty() ? inline_ : heap_.data(); }

 private:
  char inline_[256];
  std::string heap_;
};

// Literals and folded constant subexpressions. A character constant may be shorter than its
// width (TRIM("ab  ") is "ab", width 4).
NodePtr MakeCharConst(std::string value, int width);
NodePtr MakeCharConst(std::string value);
NodePtr MakeNumConst(double value);
NodePtr MakeDateConst(double jdn);
NodePtr MakeLogicalConst(bool value);

// Replaces a constant subtree by the literal of its value.
NodePtr Fold(NodePtr node);

// The record number RecordNumberScope set on this thread (0 when none).
uint32_t CurrentRecordNumber();

// "character", "numeric", ... as messages name the types.
const char* TypeName(ExprType type);

}  // namespace importador

#endif  // IMPORTADOR_TABLES_EXPR_NODE_H_
