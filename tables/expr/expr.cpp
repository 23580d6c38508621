/*
 * Wraps a parsed node tree as an Expression. Evaluate dispatches on the root node's type and pads
 * character results with blanks to the fixed width. A thread-local record number, set by
 * RecordNumberScope and read through CurrentRecordNumber, gives nodes the number of the record
 * that the record's bytes do not hold.
 */
#include "tables/expr/expr.h"

#include <cstring>
#include <utility>

#include "tables/expr/node.h"
#include "tables/expr/parser.h"

namespace importador {

namespace {

// Thread-local, so evaluations on different threads each see their own record number.
thread_local uint32_t current_record_number = 0;

class CompiledExpression : public Expression {
 public:
  explicit CompiledExpression(NodePtr root) : root_(std::move(root)) {}

  ExprType type() const override { return root_->type(); }
  int width() const override { return root_->width(); }

  ExprValue Evaluate(const char* record) const override {
    ExprValue v;
    v.type = root_->type();
    switch (v.type) {
      case ExprType::kCharacter:
        v.str.resize(root_->width());
        EvaluateCharacter(record, v.str.data());
        break;
      case ExprType::kLogical:
        v.logical = root_->Logic(record);
        break;
      // Numeric, date and datetime results all come from Num, dates as day numbers.
      default:
        v.num = root_->Num(record);
        break;
    }
    return v;
  }

  bool EvaluateLogical(const char* record) const override { return root_->Logic(record); }
  double EvaluateNumber(const char* record) const override { return root_->Num(record); }

  void EvaluateCharacter(const char* record, char* out) const override {
    const int width = root_->width();
    int n;
    // A node may need room() bytes while it builds its result. When that exceeds width, out cannot
    // take it, so the node writes into a Scratch buffer of room() bytes and its n result bytes are
    // copied out.
    if (root_->room() <= width) {
      n = root_->Chars(record, out);
    } else {
      Scratch buf(root_->room());
      n = root_->Chars(record, buf.data());
      std::memcpy(out, buf.data(), n);
    }
    // Blanks fill whatever the node did not write; when n equals width, nothing is filled.
    std::memset(out + n, ' ', width - n);
  }

 private:
  NodePtr root_;
};

}  // namespace

// The previous number is kept so that a nested scope restores the outer one when it ends.
RecordNumberScope::RecordNumberScope(uint32_t recno) : previous_(current_record_number) {
  current_record_number = recno;
}

RecordNumberScope::~RecordNumberScope() {
  current_record_number = previous_;
}

uint32_t CurrentRecordNumber() {
  return current_record_number;
}

std::unique_ptr<Expression> Expression::Compile(std::string_view text,
                                                const std::vector<FieldDef>& fields) {
  return std::make_unique<CompiledExpression>(ParseExpression(text, fields));
}

}  // namespace importador
