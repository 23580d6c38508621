/*
 * Holds what every expression node shares. Base Node methods give neutral defaults: Chars writes
 * nothing, View wraps Chars in the caller's buffer, Num is 0, Logic is false, and Ymd derives a
 * calendar date from Num. ConstNode holds literal values, and the Make*Const helpers build it.
 * Fold evaluates a constant subtree once without a record and replaces it with a ConstNode;
 * TypeName spells types for error messages.
 */
#include "tables/expr/node.h"

#include <cmath>
#include <cstring>
#include <utility>

#include "tables/expr/calendar.h"

namespace importador {

int Node::Chars(const char*, char*) const {
  return 0;
}

std::string_view Node::View(const char* rec, char* buf) const {
  return std::string_view(buf, Chars(rec, buf));
}

double Node::Num(const char*) const {
  return 0;
}

bool Node::Logic(const char*) const {
  return false;
}

bool Node::Ymd(const char* rec, int* year, int* month, int* day) const {
  // Any fraction of the value is dropped before conversion.
  double value = std::floor(Num(rec));
  // Beyond the years a date can be written with, as the empty date.
  if (value < 1721426 || value > 5373484) return false;
  FromJulianDay(static_cast<long>(value), year, month, day);
  return true;
}

namespace {

class ConstNode : public Node {
 public:
  // `width` is kept apart from `str_`, so a folded text value can keep a declared width larger
  // than its bytes.
  ConstNode(ExprType type, std::string str, int width, double num, bool logical)
      : Node(type, true, width), str_(std::move(str)), num_(num), logical_(logical) {}

  bool is_literal() const override { return true; }
  int Chars(const char*, char* out) const override {
    std::memcpy(out, str_.data(), str_.size());
    return static_cast<int>(str_.size());
  }
  // Returns the stored text itself; with view_room 0, callers allocate no scratch for constants.
  std::string_view View(const char*, char*) const override { return str_; }
  int view_room() const override { return 0; }
  double Num(const char*) const override { return num_; }
  bool Logic(const char*) const override { return logical_; }

 private:
  std::string str_;
  double num_;
  bool logical_;
};

}  // namespace

NodePtr MakeCharConst(std::string value, int width) {
  return std::make_unique<ConstNode>(ExprType::kCharacter, std::move(value), width, 0, false);
}

NodePtr MakeCharConst(std::string value) {
  int width = static_cast<int>(value.size());
  return MakeCharConst(std::move(value), width);
}

NodePtr MakeNumConst(double value) {
  return std::make_unique<ConstNode>(ExprType::kNumeric, std::string(), 0, value, false);
}

NodePtr MakeDateConst(double jdn) {
  return std::make_unique<ConstNode>(ExprType::kDate, std::string(), 0, jdn, false);
}

NodePtr MakeLogicalConst(bool value) {
  return std::make_unique<ConstNode>(ExprType::kLogical, std::string(), 0, 0, value);
}

NodePtr Fold(NodePtr node) {
  // Literals are returned as they are so they are not rebuilt; non-constant nodes must wait for a
  // record.
  if (!node->constant() || node->is_literal()) return node;
  // A constant subtree never reads the record.
  const char* no_record = nullptr;
  switch (node->type()) {
    case ExprType::kCharacter: {
      Scratch buf(node->room());
      int n = node->Chars(no_record, buf.data());
      // The node's width is kept rather than the length of the value, so folding never changes the
      // width of a result.
      return MakeCharConst(std::string(buf.data(), n), node->width());
    }
    case ExprType::kLogical:
      return MakeLogicalConst(node->Logic(no_record));
    case ExprType::kNumeric:
    case ExprType::kDate:
    case ExprType::kDateTime:
      // Numeric, date and datetime all fold to their Num value and keep their original type.
      return std::make_unique<ConstNode>(node->type(), std::string(), 0, node->Num(no_record),
                                         false);
  }
  // Reached only for a type value outside the enumerators, which is returned unfolded.
  return node;
}

const char* TypeName(ExprType type) {
  switch (type) {
    case ExprType::kCharacter:
      return "character";
    case ExprType::kNumeric:
      return "numeric";
    case ExprType::kDate:
      return "date";
    case ExprType::kDateTime:
      return "datetime";
    case ExprType::kLogical:
      return "logical";
  }
  return "?";
}

}  // namespace importador
