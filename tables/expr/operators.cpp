/*
 * Builds the nodes of the binary and unary operators and evaluates them. MakeBinary sends + - * /
 * to MakeArithmetic, which chooses by the pair of operand types among joining strings, numeric
 * arithmetic, date and datetime shifts and the datetime difference. $ becomes Contains and
 * .AND./.OR. a Connective. The other operators require equal types and become CompareChars for
 * characters or CompareValues otherwise. A pair the operator cannot take throws ExprError through
 * Mismatch. Each node is constant exactly when all its operands are, which is what lets Fold turn
 * it into a literal.
 */
#include "tables/expr/operators.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>
#include <utility>

namespace importador {

namespace {

// Room: a writes first at out using up to its room, then b writes after at most a->width() bytes;
// with a of width 10, room 20 and b of room 8 that is max(20, 18) = 20.
class Concat : public Node {
 public:
  // `move_blanks`: the '-' of strings, which carries the trailing blanks of the left
  // operand to the end of the result.
  Concat(NodePtr a, NodePtr b, bool move_blanks)
      : Node(ExprType::kCharacter, a->constant() && b->constant(), a->width() + b->width(),
             std::max(a->room(), a->width() + b->room())),
        a_(std::move(a)),
        b_(std::move(b)),
        move_blanks_(move_blanks) {}

  // The right operand is written directly after the real length of the left, so blanks the left
  // value does not have are never inserted.
  int Chars(const char* rec, char* out) const override {
    int n1 = a_->Chars(rec, out);
    int n2 = b_->Chars(rec, out + n1);
    // "ab  " - "cd": kept is 2, "cd" moves to offset 2 and the two blanks go after it, giving
    // "abcd  ", length 6, the same as plain joining.
    if (move_blanks_) {
      int kept = n1;
      while (kept > 0 && out[kept - 1] == ' ') --kept;
      // With no trailing blanks or an empty right value the bytes are already in order.
      if (kept < n1 && n2 > 0) {
        // The source and destination overlap, so memmove is required.
        std::memmove(out + kept, out + n1, n2);
        std::memset(out + kept + n2, ' ', n1 - kept);
      }
    }
    return n1 + n2;
  }

 private:
  NodePtr a_, b_;
  bool move_blanks_;
};

// The operator is a template parameter, so each instantiation compiles to its single operation;
// MakeArithmetic always passes numeric as the type, also for date minus date, which gives the day
// count between the two day numbers.
template <BinaryOp kOp>
class Arithmetic : public Node {
 public:
  Arithmetic(ExprType type, NodePtr a, NodePtr b)
      : Node(type, a->constant() && b->constant()), a_(std::move(a)), b_(std::move(b)) {}

  double Num(const char* rec) const override {
    double x = a_->Num(rec);
    double y = b_->Num(rec);
    if constexpr (kOp == BinaryOp::kAdd) return x + y;
    if constexpr (kOp == BinaryOp::kSub) return x - y;
    if constexpr (kOp == BinaryOp::kMul) return x * y;
    // Engines stop with an error; a key of 0 keeps the index buildable.
    if constexpr (kOp == BinaryOp::kDiv) return y == 0 ? 0 : x / y;
    return 0;
  }

 private:
  NodePtr a_, b_;
};

// Date plus or minus a number of days (the fraction is dropped).
class DateShift : public Node {
 public:
  DateShift(NodePtr date, NodePtr days, bool subtract)
      : Node(ExprType::kDate, date->constant() && days->constant()),
        date_(std::move(date)),
        days_(std::move(days)),
        subtract_(subtract) {}

  double Num(const char* rec) const override {
    // The day count is truncated toward zero: 2.9 adds 2 days and -2.9 subtracts 2.
    double days = std::trunc(days_->Num(rec));
    return date_->Num(rec) + (subtract_ ? -days : days);
  }

 private:
  NodePtr date_, days_;
  bool subtract_;
};

// Datetime plus or minus a number of seconds; the empty datetime stays empty.
class DateTimeShift : public Node {
 public:
  DateTimeShift(NodePtr when, NodePtr seconds, bool subtract)
      : Node(ExprType::kDateTime, when->constant() && seconds->constant()),
        when_(std::move(when)),
        seconds_(std::move(seconds)),
        subtract_(subtract) {}

  double Num(const char* rec) const override {
    double when = when_->Num(rec);
    // A value of 0 or less is the empty datetime and is returned as 0 without reading the seconds.
    if (when <= 0) return 0;
    double seconds = seconds_->Num(rec);
    // Seconds become a fraction of a day: 3600 seconds adds 1/24.
    return when + (subtract_ ? -seconds : seconds) / 86400.0;
  }

 private:
  NodePtr when_, seconds_;
  bool subtract_;
};

// The seconds from one datetime to another, to the millisecond the fields hold.
class DateTimeDifference : public Node {
 public:
  DateTimeDifference(NodePtr a, NodePtr b)
      : Node(ExprType::kNumeric, a->constant() && b->constant()),
        a_(std::move(a)),
        b_(std::move(b)) {}

  double Num(const char* rec) const override {
    // The day difference is scaled to milliseconds and rounded before going back to seconds, so a
    // difference of 0.5 day gives exactly 43200.
    return std::round((a_->Num(rec) - b_->Num(rec)) * 86400000.0) / 1000.0;
  }

 private:
  NodePtr a_, b_;
};

// The difference between = and == lies only in CompareChars, so both map to equality here;
// operators that are not comparisons give false.
bool Outcome(BinaryOp op, int cmp) {
  switch (op) {
    case BinaryOp::kEq:
    case BinaryOp::kExactEq:
      return cmp == 0;
    case BinaryOp::kNe:
      return cmp != 0;
    case BinaryOp::kLt:
      return cmp < 0;
    case BinaryOp::kLe:
      return cmp <= 0;
    case BinaryOp::kGt:
      return cmp > 0;
    case BinaryOp::kGe:
      return cmp >= 0;
    default:
      return false;
  }
}

class Comparison : public Node {
 public:
  Comparison(BinaryOp op, NodePtr a, NodePtr b)
      : Node(ExprType::kLogical, a->constant() && b->constant()),
        op_(op),
        a_(std::move(a)),
        b_(std::move(b)) {}

 protected:
  BinaryOp op_;
  NodePtr a_, b_;
};

class CompareChars : public Comparison {
 public:
  using Comparison::Comparison;

  bool Logic(const char* rec) const override {
    Scratch sa(a_->view_room());
    Scratch sb(b_->view_room());
    std::string_view x = a_->View(rec, sa.data());
    std::string_view y = b_->View(rec, sb.data());
    // Compares both the bytes and the length.
    if (op_ == BinaryOp::kExactEq) return x == y;
    int cmp = std::memcmp(x.data(), y.data(), std::min(x.size(), y.size()));
    // The left operand only has to start with the right one.
    if (cmp == 0 && x.size() < y.size()) cmp = -1;
    return Outcome(op_, cmp);
  }
};

// Numbers, dates, datetimes; logicals with .F. before .T.
class CompareValues : public Comparison {
 public:
  using Comparison::Comparison;

  bool Logic(const char* rec) const override {
    double x, y;
    // MakeBinary has checked that both types match, so checking the left type is enough; true and
    // false become 1 and 0.
    if (a_->type() == ExprType::kLogical) {
      x = a_->Logic(rec);
      y = b_->Logic(rec);
    } else {
      x = a_->Num(rec);
      y = b_->Num(rec);
    }
    return Outcome(op_, x < y ? -1 : (x > y ? 1 : 0));
  }
};

class Contains : public Comparison {
 public:
  Contains(NodePtr a, NodePtr b) : Comparison(BinaryOp::kContains, std::move(a), std::move(b)) {}

  bool Logic(const char* rec) const override {
    Scratch sa(a_->view_room());
    Scratch sb(b_->view_room());
    std::string_view needle = a_->View(rec, sa.data());
    std::string_view haystack = b_->View(rec, sb.data());
    // The left operand is searched for in the right one, as in "b" $ "abc"; an empty left value
    // gives false.
    return !needle.empty() && haystack.find(needle) != std::string_view::npos;
  }
};

class Connective : public Node {
 public:
  Connective(bool is_and, NodePtr a, NodePtr b)
      : Node(ExprType::kLogical, a->constant() && b->constant()),
        is_and_(is_and),
        a_(std::move(a)),
        b_(std::move(b)) {}

  bool Logic(const char* rec) const override {
    // The right operand is evaluated only when the left one does not already decide the result.
    return is_and_ ? (a_->Logic(rec) && b_->Logic(rec)) : (a_->Logic(rec) || b_->Logic(rec));
  }

 private:
  bool is_and_;
  NodePtr a_, b_;
};

class Not : public Node {
 public:
  explicit Not(NodePtr a) : Node(ExprType::kLogical, a->constant()), a_(std::move(a)) {}
  bool Logic(const char* rec) const override { return !a_->Logic(rec); }

 private:
  NodePtr a_;
};

class Negate : public Node {
 public:
  explicit Negate(NodePtr a) : Node(ExprType::kNumeric, a->constant()), a_(std::move(a)) {}
  double Num(const char* rec) const override { return -a_->Num(rec); }

 private:
  NodePtr a_;
};

// Throws with a message such as "type mismatch: character * numeric".
[[noreturn]] void Mismatch(std::string_view spelled, const Node& a, const Node& b) {
  throw ExprError("type mismatch: " + std::string(TypeName(a.type())) + " " + std::string(spelled) +
                  " " + TypeName(b.type()));
}

NodePtr MakeArithmetic(BinaryOp op, std::string_view spelled, NodePtr a, NodePtr b) {
  const ExprType ta = a->type(), tb = b->type();
  constexpr ExprType kC = ExprType::kCharacter, kN = ExprType::kNumeric, kD = ExprType::kDate;
  // On characters only + and - are taken; * and / fall through to Mismatch.
  if (ta == kC && tb == kC && (op == BinaryOp::kAdd || op == BinaryOp::kSub)) {
    // The sum of widths is checked before building, so the joined width never exceeds
    // kMaxExprWidth.
    if (a->width() + b->width() > kMaxExprWidth) throw ExprError("string too long");
    return std::make_unique<Concat>(std::move(a), std::move(b), op == BinaryOp::kSub);
  }
  if (ta == kN && tb == kN) {
    switch (op) {
      case BinaryOp::kAdd:
        return std::make_unique<Arithmetic<BinaryOp::kAdd>>(kN, std::move(a), std::move(b));
      case BinaryOp::kSub:
        return std::make_unique<Arithmetic<BinaryOp::kSub>>(kN, std::move(a), std::move(b));
      case BinaryOp::kMul:
        return std::make_unique<Arithmetic<BinaryOp::kMul>>(kN, std::move(a), std::move(b));
      // Only the four arithmetic operators reach this switch, so the default is division.
      default:
        return std::make_unique<Arithmetic<BinaryOp::kDiv>>(kN, std::move(a), std::move(b));
    }
  }
  if (op == BinaryOp::kAdd && ta == kD && tb == kN) {
    return std::make_unique<DateShift>(std::move(a), std::move(b), false);
  }
  // A number plus a date is swapped so that DateShift always gets the date first; a number minus a
  // date is not taken and reaches Mismatch.
  if (op == BinaryOp::kAdd && ta == kN && tb == kD) {
    return std::make_unique<DateShift>(std::move(b), std::move(a), false);
  }
  if (op == BinaryOp::kSub && ta == kD && tb == kN) {
    return std::make_unique<DateShift>(std::move(a), std::move(b), true);
  }
  if (op == BinaryOp::kSub && ta == kD && tb == kD) {
    return std::make_unique<Arithmetic<BinaryOp::kSub>>(kN, std::move(a), std::move(b));
  }
  constexpr ExprType kT = ExprType::kDateTime;
  if (op == BinaryOp::kAdd && ta == kT && tb == kN) {
    return std::make_unique<DateTimeShift>(std::move(a), std::move(b), false);
  }
  if (op == BinaryOp::kAdd && ta == kN && tb == kT) {
    return std::make_unique<DateTimeShift>(std::move(b), std::move(a), false);
  }
  if (op == BinaryOp::kSub && ta == kT && tb == kN) {
    return std::make_unique<DateTimeShift>(std::move(a), std::move(b), true);
  }
  if (op == BinaryOp::kSub && ta == kT && tb == kT) {
    return std::make_unique<DateTimeDifference>(std::move(a), std::move(b));
  }
  Mismatch(spelled, *a, *b);
}

}  // namespace

// Builds the node for a binary operator, or throws ExprError when the operand types do not fit it.
NodePtr MakeBinary(BinaryOp op, std::string_view spelled, NodePtr a, NodePtr b) {
  const ExprType ta = a->type(), tb = b->type();
  switch (op) {
    case BinaryOp::kAdd:
    case BinaryOp::kSub:
    case BinaryOp::kMul:
    case BinaryOp::kDiv:
      return MakeArithmetic(op, spelled, std::move(a), std::move(b));
    case BinaryOp::kContains:
      if (ta != ExprType::kCharacter || tb != ExprType::kCharacter) Mismatch(spelled, *a, *b);
      return std::make_unique<Contains>(std::move(a), std::move(b));
    case BinaryOp::kAnd:
    case BinaryOp::kOr:
      if (ta != ExprType::kLogical || tb != ExprType::kLogical) Mismatch(spelled, *a, *b);
      return std::make_unique<Connective>(op == BinaryOp::kAnd, std::move(a), std::move(b));
    default:
      break;
  }
  // Comparisons need both operands of the same type, so 1 = "1" throws.
  if (ta != tb) Mismatch(spelled, *a, *b);
  if (ta == ExprType::kCharacter)
    return std::make_unique<CompareChars>(op, std::move(a), std::move(b));
  return std::make_unique<CompareValues>(op, std::move(a), std::move(b));
}

NodePtr MakeNot(std::string_view spelled, NodePtr a) {
  if (a->type() != ExprType::kLogical) {
    throw ExprError("type mismatch: " + std::string(spelled) + " " + TypeName(a->type()));
  }
  return std::make_unique<Not>(std::move(a));
}

// Unary plus builds no node and returns the numeric operand as it is.
NodePtr MakeSign(bool negate, NodePtr a) {
  if (a->type() != ExprType::kNumeric) {
    // The sign is placed directly before the type name, as in "type mismatch: -character".
    throw ExprError(std::string("type mismatch: ") + (negate ? "-" : "+") + TypeName(a->type()));
  }
  if (!negate) return a;
  return std::make_unique<Negate>(std::move(a));
}

}  // namespace importador
