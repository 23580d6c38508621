/*
 * Turns a function call written in an expression into an evaluation node. MakeCall upper-cases the
 * name, Find looks it up in kFunctions (first an exact name, then an abbreviation of four or more
 * letters), and the argument count is checked against the entry. The entry's build function then
 * checks each argument's type and turns the constant counts into ints. It builds either a node
 * class from this file or one from the Make* helpers. The nodes evaluate lazily per record: each
 * call reads its child through a Scratch buffer sized by the child's view_room and returns a
 * number, a logical or text.
 */
#include "tables/expr/functions.h"

#include <algorithm>
#include <cmath>
#include <string>
#include <utility>

#include "kit/ascii.h"
#include "tables/expr/binary_text.h"
#include "tables/expr/calendar.h"
#include "tables/expr/fields.h"
#include "tables/expr/number.h"
#include "tables/expr/search_functions.h"
#include "tables/expr/text_functions.h"

namespace importador {

namespace {

using Args = std::vector<NodePtr>;

class Val : public Node {
 public:
  explicit Val(NodePtr text) : Node(ExprType::kNumeric, text->constant()), text_(std::move(text)) {}

  double Num(const char* rec) const override {
    // The child's View may point into this buffer or into its own storage, so the parse works on
    // `s` and never on `buf` directly.
    Scratch buf(text_->view_room());
    std::string_view s = text_->View(rec, buf.data());
    return ParseNumberPrefix(s.data(), s.size(), false);
  }

 private:
  NodePtr text_;
};

class Len : public Node {
 public:
  // Counts bytes of the child's text as produced, trailing blanks included; constant exactly when
  // the text is.
  explicit Len(NodePtr text) : Node(ExprType::kNumeric, text->constant()), text_(std::move(text)) {}

  double Num(const char* rec) const override {
    Scratch buf(text_->view_room());
    return static_cast<double>(text_->View(rec, buf.data()).size());
  }

 private:
  NodePtr text_;
};

// The code of the first byte; 0 for the empty string.
class Asc : public Node {
 public:
  explicit Asc(NodePtr text) : Node(ExprType::kNumeric, text->constant()), text_(std::move(text)) {}

  double Num(const char* rec) const override {
    Scratch buf(text_->view_room());
    std::string_view s = text_->View(rec, buf.data());
    // The cast to unsigned char makes bytes from 0x80 up give 128 to 255 instead of negative
    // codes.
    return s.empty() ? 0 : static_cast<unsigned char>(s[0]);
  }

 private:
  NodePtr text_;
};

class RecordNumber : public Node {
 public:
  // Never constant: the value comes from CurrentRecordNumber and not from `rec`, so Fold must not
  // freeze it into a literal.
  RecordNumber() : Node(ExprType::kNumeric, false) {}

  double Num(const char*) const override { return CurrentRecordNumber(); }
};

// CTOD: the node is typed kDate and its Num is the day number ParseBritishDate returns for the
// child's text.
class Ctod : public Node {
 public:
  explicit Ctod(NodePtr text) : Node(ExprType::kDate, text->constant()), text_(std::move(text)) {}

  double Num(const char* rec) const override {
    Scratch buf(text_->view_room());
    return static_cast<double>(ParseBritishDate(text_->View(rec, buf.data())));
  }

 private:
  NodePtr text_;
};

// YEAR, MONTH, DAY: 0 for the empty date.
class DatePart : public Node {
 public:
  // `part` indexes the Ymd output: 0 year, 1 month, 2 day, as the YEAR, MONTH and DAY table
  // entries pass.
  DatePart(NodePtr date, int part)
      : Node(ExprType::kNumeric, date->constant()), date_(std::move(date)), part_(part) {}

  double Num(const char* rec) const override {
    int ymd[3];
    // Ymd reports false for the empty date and for day numbers outside the writable range, and
    // both give 0 here.
    if (!date_->Ymd(rec, &ymd[0], &ymd[1], &ymd[2])) return 0;
    return ymd[part_];
  }

 private:
  NodePtr date_;
  int part_;
};

class NumericFunction : public Node {
 public:
  // `fn` is a plain function pointer; the INT and ABS entries pass captureless lambdas, which
  // convert to one.
  NumericFunction(NodePtr arg, double (*fn)(double))
      : Node(ExprType::kNumeric, arg->constant()), arg_(std::move(arg)), fn_(fn) {}

  double Num(const char* rec) const override { return fn_(arg_->Num(rec)); }

 private:
  NodePtr arg_;
  double (*fn_)(double);
};

// EMPTY accepts any type, since its table entry checks none.
class Empty : public Node {
 public:
  explicit Empty(NodePtr arg) : Node(ExprType::kLogical, arg->constant()), arg_(std::move(arg)) {}

  bool Logic(const char* rec) const override {
    switch (arg_->type()) {
      // Text is empty when it has no bytes or only spaces, tabs, CRs and LFs, so "  \t" counts as
      // empty.
      case ExprType::kCharacter: {
        Scratch buf(arg_->view_room());
        for (char c : arg_->View(rec, buf.data())) {
          if (c != ' ' && c != '\t' && c != '\r' && c != '\n') return false;
        }
        return true;
      }
      case ExprType::kLogical:
        // A logical is empty when false.
        return !arg_->Logic(rec);
      default:
        // Numeric, date and datetime are empty at zero, which for a date is the empty date.
        return arg_->Num(rec) == 0;
    }
  }

 private:
  NodePtr arg_;
};

class Iif : public Node {
 public:
  // The result takes the type of the first branch, which BuildIif has made equal to the second's.
  // Width and room are the larger of the two branches, so a buffer sized by room() fits whichever
  // branch Pick chooses for a record.
  Iif(NodePtr cond, NodePtr a, NodePtr b)
      : Node(a->type(), cond->constant() && a->constant() && b->constant(),
             std::max(a->width(), b->width()), std::max(a->room(), b->room())),
        cond_(std::move(cond)),
        a_(std::move(a)),
        b_(std::move(b)) {}

  int Chars(const char* rec, char* out) const override { return Pick(rec).Chars(rec, out); }
  double Num(const char* rec) const override { return Pick(rec).Num(rec); }
  bool Logic(const char* rec) const override { return Pick(rec).Logic(rec); }
  bool Ymd(const char* rec, int* year, int* month, int* day) const override {
    return Pick(rec).Ymd(rec, year, month, day);
  }

 private:
  // The condition is evaluated again on every call, so each record picks its own branch.
  const Node& Pick(const char* rec) const { return cond_->Logic(rec) ? *a_ : *b_; }

  NodePtr cond_, a_, b_;
};

class IsNullField : public Node {
 public:
  // Never constant, because whether a field holds NULL changes from record to record.
  explicit IsNullField(NodePtr field) : Node(ExprType::kLogical, false), field_(std::move(field)) {}

  bool Logic(const char* rec) const override { return field_->IsNull(rec); }

 private:
  NodePtr field_;
};

// NVL(field, other): the field's value, or `other` where the field is NULL.
class Nvl : public Node {
 public:
  // Never constant, for the same reason as IsNullField; width and room cover both sources, as in
  // Iif.
  Nvl(NodePtr field, NodePtr other)
      : Node(field->type(), false, std::max(field->width(), other->width()),
             std::max(field->room(), other->room())),
        field_(std::move(field)),
        other_(std::move(other)) {}

  int Chars(const char* rec, char* out) const override { return Pick(rec).Chars(rec, out); }
  double Num(const char* rec) const override { return Pick(rec).Num(rec); }
  bool Logic(const char* rec) const override { return Pick(rec).Logic(rec); }
  bool Ymd(const char* rec, int* year, int* month, int* day) const override {
    return Pick(rec).Ymd(rec, year, month, day);
  }

 private:
  const Node& Pick(const char* rec) const { return field_->IsNull(rec) ? *other_ : *field_; }

  NodePtr field_, other_;
};

// Argument checks. `fn` is the function's full name.
void Expect(const char* fn, const Node& arg, ExprType type) {
  // The message names the argument's actual type, e.g. "type mismatch: UPPER of numeric".
  if (arg.type() != type) {
    throw ExprError(std::string("type mismatch: ") + fn + " of " + TypeName(arg.type()));
  }
}

void ExpectDate(const char* fn, const Node& arg) {
  if (arg.type() != ExprType::kDate && arg.type() != ExprType::kDateTime) {
    // Reached only for a non-date argument, so Expect always throws here, with the actual type in
    // its message.
    Expect(fn, arg, ExprType::kDate);
  }
}

// A count that fixes the width of the result: it has to be known before any record.
int ConstantCount(const char* fn, const Node& arg, const char* what) {
  // The argument is evaluated once with a null record, which the constant check makes valid
  // because a constant subtree never reads the record.
  Expect(fn, arg, ExprType::kNumeric);
  if (!arg.constant()) {
    throw ExprError(std::string("function ") + fn + ": " + what + " must be a constant");
  }
  // trunc rounds toward zero: 2.9 gives 2, -2.9 gives -2.
  double value = std::trunc(arg.Num(nullptr));
  if (value > kMaxExprWidth) {
    throw ExprError(std::string("function ") + fn + ": " + what + " " +
                    std::to_string(static_cast<long long>(std::min(value, 1e18))) + " too large");
  }
  // Values below -kMaxExprWidth are clamped, so the int cast always receives a value in range.
  // Callers that need a non-negative count apply max(0, ...) themselves.
  return value < -kMaxExprWidth ? -kMaxExprWidth : static_cast<int>(value);
}

NodePtr BuildCase(const char* fn, Args& a, bool upper) {
  Expect(fn, *a[0], ExprType::kCharacter);
  return MakeCaseMap(std::move(a[0]), upper);
}

NodePtr BuildTrim(const char* fn, Args& a, bool leading, bool trailing) {
  Expect(fn, *a[0], ExprType::kCharacter);
  return MakeTrim(std::move(a[0]), leading, trailing);
}

NodePtr BuildLeft(const char* fn, Args& a) {
  Expect(fn, *a[0], ExprType::kCharacter);
  // A negative length becomes 0: LEFT(x, -3) is an empty substring starting at position 1.
  int count = std::max(0, ConstantCount(fn, *a[1], "length"));
  return MakeSubstr(std::move(a[0]), 1, count);
}

NodePtr BuildRight(const char* fn, Args& a) {
  Expect(fn, *a[0], ExprType::kCharacter);
  return MakeRight(std::move(a[0]), ConstantCount(fn, *a[1], "length"));
}

NodePtr BuildSubstr(const char* fn, Args& a) {
  Expect(fn, *a[0], ExprType::kCharacter);
  // Positions are 1-based; SUBSTR(x, 0) and negative starts are rejected.
  int start = ConstantCount(fn, *a[1], "start");
  if (start < 1) {
    throw ExprError(std::string("function ") + fn + ": start " + std::to_string(start));
  }
  // The -1 marks an absent length; a given negative length is raised to 0 and so can never produce
  // -1.
  int count = a.size() > 2 ? std::max(0, ConstantCount(fn, *a[2], "length")) : -1;
  return MakeSubstr(std::move(a[0]), start, count);
}

NodePtr BuildPad(const char* fn, Args& a, PadSide side) {
  Expect(fn, *a[0], ExprType::kCharacter);
  int width = std::max(0, ConstantCount(fn, *a[1], "length"));
  char fill = ' ';
  if (a.size() > 2) {
    Expect(fn, *a[2], ExprType::kCharacter);
    if (!a[2]->constant()) {
      throw ExprError(std::string("function ") + fn + ": fill character must be a constant");
    }
    // Only the fill text's first byte is used: a fill of "*-" pads with '*', and an empty fill
    // keeps the space.
    Scratch buf(a[2]->view_room());
    std::string_view s = a[2]->View(nullptr, buf.data());
    if (!s.empty()) fill = s[0];
  }
  return MakePad(std::move(a[0]), width, fill, side);
}

NodePtr BuildSpace(const char* fn, Args& a) {
  // ConstantCount does the numeric check, so SPACE needs no Expect; SPACE(3) folds straight into
  // the constant "   ".
  int count = std::max(0, ConstantCount(fn, *a[0], "length"));
  return MakeCharConst(std::string(count, ' '));
}

NodePtr BuildReplicate(const char* fn, Args& a) {
  Expect(fn, *a[0], ExprType::kCharacter);
  int times = std::max(0, ConstantCount(fn, *a[1], "count"));
  // The product is taken in long long so a large count cannot wrap around before it is compared
  // with the limit.
  if (static_cast<long long>(a[0]->width()) * times > kMaxExprWidth) {
    throw ExprError(std::string("function ") + fn + ": result too long");
  }
  return MakeReplicate(std::move(a[0]), times);
}

NodePtr BuildStr(const char* fn, Args& a) {
  Expect(fn, *a[0], ExprType::kNumeric);
  // Defaults: length 10 and no decimals; a length below 1 is an error, while negative decimals
  // become 0.
  int length = a.size() > 1 ? ConstantCount(fn, *a[1], "length") : 10;
  if (length < 1) {
    throw ExprError(std::string("function ") + fn + ": length " + std::to_string(length));
  }
  int decimals = a.size() > 2 ? std::max(0, ConstantCount(fn, *a[2], "decimals")) : 0;
  return MakeStr(std::move(a[0]), length, decimals);
}

NodePtr BuildDateText(const char* fn, Args& a, bool dtos) {
  ExpectDate(fn, *a[0]);
  // DTOS and DTOC both take a date or a datetime.
  return dtos ? MakeDtos(std::move(a[0])) : MakeDtoc(std::move(a[0]));
}

NodePtr BuildDatePart(const char* fn, Args& a, int part) {
  ExpectDate(fn, *a[0]);
  return std::make_unique<DatePart>(std::move(a[0]), part);
}

// The text of a constant character argument.
std::string ConstantText(const char* fn, const Node& arg, const char* what) {
  Expect(fn, arg, ExprType::kCharacter);
  if (!arg.constant()) {
    throw ExprError(std::string("function ") + fn + ": " + what + " must be a constant");
  }
  Scratch buf(arg.view_room());
  return std::string(arg.View(nullptr, buf.data()));
}

NodePtr BuildBintoc(const char* fn, Args& a) {
  Expect(fn, *a[0], ExprType::kNumeric);
  // Without a second argument the size is 4.
  int size = 4;
  if (a.size() > 1) {
    // The size may be written as a number or, as Visual FoxPro 9 also takes it, as text.
    std::string spelled;
    if (a[1]->type() == ExprType::kCharacter) {
      spelled = ConstantText(fn, *a[1], "size");
      // Text is accepted only as a single digit: "8" gives 8, while "16" or "" give -1 and fail
      // the size check below.
      size = spelled.size() == 1 && spelled[0] >= '0' && spelled[0] <= '9' ? spelled[0] - '0' : -1;
    } else {
      size = ConstantCount(fn, *a[1], "size");
      // Rebuilt as text so the error message shows the size the same way in both forms.
      spelled = std::to_string(size);
    }
    if (size != 1 && size != 2 && size != 4 && size != 8) {
      throw ExprError(std::string("function ") + fn + ": size " + spelled + " (only 1, 2, 4 or 8)");
    }
  }
  return MakeBintoc(std::move(a[0]), size);
}

NodePtr BuildAt(const char* fn, Args& a) {
  Expect(fn, *a[0], ExprType::kCharacter);
  Expect(fn, *a[1], ExprType::kCharacter);
  // The occurrence may vary per record and stays null when omitted.
  NodePtr occurrence;
  if (a.size() > 2) {
    Expect(fn, *a[2], ExprType::kNumeric);
    occurrence = std::move(a[2]);
  }
  return MakeAt(std::move(a[0]), std::move(a[1]), std::move(occurrence));
}

NodePtr BuildStrtran(const char* fn, Args& a) {
  Expect(fn, *a[0], ExprType::kCharacter);
  Expect(fn, *a[1], ExprType::kCharacter);
  // Each optional argument stays null when omitted; only types are checked here, not constancy.
  NodePtr replacement, first, count;
  if (a.size() > 2) {
    Expect(fn, *a[2], ExprType::kCharacter);
    replacement = std::move(a[2]);
  }
  if (a.size() > 3) {
    Expect(fn, *a[3], ExprType::kNumeric);
    first = std::move(a[3]);
  }
  if (a.size() > 4) {
    Expect(fn, *a[4], ExprType::kNumeric);
    count = std::move(a[4]);
  }
  // A key has one width for every record. A replacement no longer than what it replaces
  // keeps the result within the text's width; a longer one would make keys of any length.
  int shortest_find = 1;  // an empty find replaces nothing
  if (a[1]->constant()) {
    Scratch buf(a[1]->view_room());
    shortest_find = static_cast<int>(a[1]->View(nullptr, buf.data()).size());
  }
  // An absent replacement counts as width 0, so the matches are removed.
  const int longest_replacement = replacement == nullptr ? 0 : replacement->width();
  // E.g. STRTRAN(x, "ab", "xyz"): 3 > 2, rejected; STRTRAN(x, "ab", "x") passes. When the find is
  // not constant, any replacement wider than 1 is rejected. A constant empty find (0) skips the
  // check.
  if (longest_replacement > shortest_find && shortest_find > 0) {
    throw ExprError(std::string("function ") + fn +
                    ": a replacement longer than the text it replaces");
  }
  return MakeStrtran(std::move(a[0]), std::move(a[1]), std::move(replacement), std::move(first),
                     std::move(count));
}

NodePtr BuildTtoc(const char* fn, Args& a) {
  ExpectDate(fn, *a[0]);
  // Without a form argument the result uses kBritish12; forms 1, 2 and 3 choose the others.
  TtocForm form = TtocForm::kBritish12;
  if (a.size() > 1) {
    int which = ConstantCount(fn, *a[1], "form");
    if (which == 1) {
      form = TtocForm::kDigits;
    } else if (which == 2) {
      form = TtocForm::kTime12;
    } else if (which == 3) {
      form = TtocForm::kIso;
    } else {
      throw ExprError(std::string("function ") + fn + ": form " + std::to_string(which) +
                      " (only 1, 2 or 3)");
    }
  }
  return MakeTtoc(std::move(a[0]), form);
}

NodePtr BuildIif(const char* fn, Args& a) {
  Expect(fn, *a[0], ExprType::kLogical);
  // The branches must agree because Iif takes its type from the first one alone.
  if (a[1]->type() != a[2]->type()) {
    throw ExprError(std::string("type mismatch: ") + fn + " of " + TypeName(a[1]->type()) +
                    " and " + TypeName(a[2]->type()));
  }
  return std::make_unique<Iif>(std::move(a[0]), std::move(a[1]), std::move(a[2]));
}

// The first argument of ISNULL and NVL: a field; what an expression over a field makes of
// its NULL is not carried through the other nodes.
void ExpectField(const char* fn, const Node& arg) {
  if (!arg.is_field()) throw ExprError(std::string("function ") + fn + ": only of a field");
}

NodePtr BuildIsNull(const char* fn, Args& a) {
  ExpectField(fn, *a[0]);
  return std::make_unique<IsNullField>(std::move(a[0]));
}

NodePtr BuildNvl(const char* fn, Args& a) {
  ExpectField(fn, *a[0]);
  // Both sides must share a type because Nvl answers with the field's type for either source.
  if (a[0]->type() != a[1]->type()) {
    throw ExprError(std::string("type mismatch: ") + fn + " of " + TypeName(a[0]->type()) +
                    " and " + TypeName(a[1]->type()));
  }
  return std::make_unique<Nvl>(std::move(a[0]), std::move(a[1]));
}

template <ExprType kArg, class T>
NodePtr BuildOne(const char* fn, Args& a) {
  // Used by the one-argument nodes whose constructors need a single typed child: CTOD, VAL, LEN,
  // ASC.
  Expect(fn, *a[0], kArg);
  return std::make_unique<T>(std::move(a[0]));
}

NodePtr BuildNumeric(const char* fn, Args& a, double (*f)(double)) {
  Expect(fn, *a[0], ExprType::kNumeric);
  return std::make_unique<NumericFunction>(std::move(a[0]), f);
}

// `build` receives the entry's full name, so messages name SUBSTR even when the call was written
// SUBS. It may assume the argument count is already within min_args..max_args.
struct Function {
  const char* name;
  int min_args;
  int max_args;
  NodePtr (*build)(const char* fn, Args& args);
};

// Table order matters for abbreviations: Find returns the first entry whose name begins with the
// written prefix. TRIM and RTRIM build the same node.
const Function kFunctions[] = {
    {"UPPER", 1, 1, [](const char* f, Args& a) { return BuildCase(f, a, true); }},
    {"LOWER", 1, 1, [](const char* f, Args& a) { return BuildCase(f, a, false); }},
    {"ALLTRIM", 1, 1, [](const char* f, Args& a) { return BuildTrim(f, a, true, true); }},
    {"LTRIM", 1, 1, [](const char* f, Args& a) { return BuildTrim(f, a, true, false); }},
    {"RTRIM", 1, 1, [](const char* f, Args& a) { return BuildTrim(f, a, false, true); }},
    {"TRIM", 1, 1, [](const char* f, Args& a) { return BuildTrim(f, a, false, true); }},
    {"LEFT", 2, 2, BuildLeft},
    {"RIGHT", 2, 2, BuildRight},
    {"SUBSTR", 2, 3, BuildSubstr},
    {"PADL", 2, 3, [](const char* f, Args& a) { return BuildPad(f, a, PadSide::kLeft); }},
    {"PADR", 2, 3, [](const char* f, Args& a) { return BuildPad(f, a, PadSide::kRight); }},
    {"PADC", 2, 3, [](const char* f, Args& a) { return BuildPad(f, a, PadSide::kCenter); }},
    {"SPACE", 1, 1, BuildSpace},
    {"REPLICATE", 2, 2, BuildReplicate},
    {"STR", 1, 3, BuildStr},
    {"DTOS", 1, 1, [](const char* f, Args& a) { return BuildDateText(f, a, true); }},
    {"DTOC", 1, 1, [](const char* f, Args& a) { return BuildDateText(f, a, false); }},
    {"CTOD", 1, 1, BuildOne<ExprType::kCharacter, Ctod>},
    {"VAL", 1, 1, BuildOne<ExprType::kCharacter, Val>},
    {"LEN", 1, 1, BuildOne<ExprType::kCharacter, Len>},
    {"YEAR", 1, 1, [](const char* f, Args& a) { return BuildDatePart(f, a, 0); }},
    {"MONTH", 1, 1, [](const char* f, Args& a) { return BuildDatePart(f, a, 1); }},
    {"DAY", 1, 1, [](const char* f, Args& a) { return BuildDatePart(f, a, 2); }},
    {"INT", 1, 1,
     [](const char* f, Args& a) {
       // INT truncates toward zero: INT(-2.7) is -2.
       return BuildNumeric(f, a, [](double x) { return std::trunc(x); });
     }},
    {"ABS", 1, 1,
     [](const char* f, Args& a) {
       return BuildNumeric(f, a, [](double x) { return std::fabs(x); });
     }},
    {"IIF", 3, 3, BuildIif},
    {"EMPTY", 1, 1,
     [](const char*, Args& a) -> NodePtr { return std::make_unique<Empty>(std::move(a[0])); }},
    {"DELETED", 0, 0, [](const char*, Args&) { return MakeDeletedNode(); }},
    {"RECNO", 0, 0, [](const char*, Args&) -> NodePtr { return std::make_unique<RecordNumber>(); }},
    {"BINTOC", 1, 2, BuildBintoc},
    {"CHR", 1, 1,
     [](const char* f, Args& a) {
       // CHR only checks that its argument is numeric; MakeChr builds the node.
       Expect(f, *a[0], ExprType::kNumeric);
       return MakeChr(std::move(a[0]));
     }},
    {"ASC", 1, 1, BuildOne<ExprType::kCharacter, Asc>},
    {"AT", 2, 3, BuildAt},
    {"STRTRAN", 2, 5, BuildStrtran},
    {"TTOC", 1, 2, BuildTtoc},
    {"ISNULL", 1, 1, BuildIsNull},
    {"NVL", 2, 2, BuildNvl},
};

const Function* Find(const std::string& upper) {
  for (const Function& f : kFunctions) {
    // The exact pass comes first so that a full name always finds its own entry, even when it also
    // begins an earlier name.
    if (upper == f.name) return &f;
  }
  // Under four letters only exact names match: "STR" is found above, while "SUB" is unknown. A
  // name longer than the function's, such as "SUBSTRX", never matches.
  if (upper.size() < 4) return nullptr;
  for (const Function& f : kFunctions) {
    if (std::string_view(f.name).starts_with(upper)) return &f;
  }
  return nullptr;
}

}  // namespace

NodePtr MakeCall(std::string_view name, std::vector<NodePtr> args) {
  // Case is ignored by comparing the upper-cased name, and the error for an unknown function shows
  // that form.
  const std::string upper = AsciiUppered(name);
  const Function* f = Find(upper);
  if (f == nullptr) throw ExprError("function " + upper);
  int count = static_cast<int>(args.size());
  // E.g. LEFT with one argument throws "function LEFT: 1 argument".
  if (count < f->min_args || count > f->max_args) {
    throw ExprError(std::string("function ") + f->name + ": " + std::to_string(count) +
                    (count == 1 ? " argument" : " arguments"));
  }
  return f->build(f->name, args);
}

}  // namespace importador
