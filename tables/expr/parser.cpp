/*
 * Recursive descent over the tokens of Tokenize, with one method for each precedence level calling
 * the next tighter one. Each binary level loops, so operators of equal precedence associate to the
 * left. Each operator and function call passes through Fold as soon as it is built, so constant
 * subtrees become literals before an enclosing node takes them. Peek reads tokens_ without a bound
 * check, so parsing relies on the list ending in a kEnd token, where every level stops.
 * Identifiers resolve to the given fields by name, ignoring ASCII case.
 */
#include "tables/expr/parser.h"

#include <string>
#include <utility>

#include "kit/ascii.h"
#include "tables/expr/fields.h"
#include "tables/expr/functions.h"
#include "tables/expr/lexer.h"
#include "tables/expr/operators.h"

namespace importador {

namespace {

// Precedence, loosest first: .OR., .AND., .NOT., comparisons, + -, * /, unary sign.
class Parser {
 public:
  Parser(std::vector<Token> tokens, const std::vector<FieldDef>& fields)
      : tokens_(std::move(tokens)), fields_(fields) {}

  NodePtr Run() {
    // An expression of no tokens is refused before any level runs.
    if (Peek().kind == Tok::kEnd) throw ExprError("syntax: empty expression");
    NodePtr node = Or();
    // Tokens left over after a whole expression, as in "A B", are reported at the first of them.
    if (Peek().kind != Tok::kEnd) Unexpected();
    return node;
  }

 private:
  const Token& Peek() const { return tokens_[pos_]; }
  const Token& Take() { return tokens_[pos_++]; }

  [[noreturn]] void Unexpected() const {
    const Token& t = Peek();
    if (t.kind == Tok::kEnd) throw ExprError("syntax: unexpected end of expression");
    throw ExprError("syntax: unexpected " + std::string(t.text));
  }

  void Expect(Tok kind) {
    if (Peek().kind != kind) Unexpected();
    ++pos_;
  }

  // Nesting is bounded so that hostile text cannot exhaust the stack.
  class Depth {
   public:
    // The counter rises in Or, in chains of .NOT. and in chains of signs, the levels that can
    // recurse. With 200 nested parentheses the 201st entry throws. The destructor lowers the
    // counter again, also while an exception unwinds.
    explicit Depth(Parser* p) : p_(p) {
      if (++p_->depth_ > kMaxDepth) throw ExprError("syntax: nested too deeply");
    }
    ~Depth() { --p_->depth_; }

   private:
    static constexpr int kMaxDepth = 200;
    Parser* p_;
  };

  NodePtr Or() {
    Depth depth(this);
    NodePtr node = And();
    while (Peek().kind == Tok::kOr) {
      std::string_view op = Take().text;
      node = Fold(MakeBinary(BinaryOp::kOr, op, std::move(node), And()));
    }
    return node;
  }

  NodePtr And() {
    NodePtr node = Not();
    while (Peek().kind == Tok::kAnd) {
      std::string_view op = Take().text;
      node = Fold(MakeBinary(BinaryOp::kAnd, op, std::move(node), Not()));
    }
    return node;
  }

  NodePtr Not() {
    if (Peek().kind == Tok::kNot) {
      Depth depth(this);
      std::string_view op = Take().text;
      return Fold(MakeNot(op, Not()));
    }
    return Comparison();
  }

  NodePtr Comparison() {
    NodePtr node = Sum();
    // The loop lets comparisons chain, as in a = b = c; MakeBinary then checks the logical result
    // against the next operand.
    for (;;) {
      BinaryOp op;
      switch (Peek().kind) {
        case Tok::kEq:
          op = BinaryOp::kEq;
          break;
        case Tok::kExactEq:
          op = BinaryOp::kExactEq;
          break;
        case Tok::kNe:
          op = BinaryOp::kNe;
          break;
        case Tok::kLt:
          op = BinaryOp::kLt;
          break;
        case Tok::kLe:
          op = BinaryOp::kLe;
          break;
        case Tok::kGt:
          op = BinaryOp::kGt;
          break;
        case Tok::kGe:
          op = BinaryOp::kGe;
          break;
        case Tok::kDollar:
          op = BinaryOp::kContains;
          break;
        default:
          return node;
      }
      std::string_view spelled = Take().text;
      node = Fold(MakeBinary(op, spelled, std::move(node), Sum()));
    }
  }

  NodePtr Sum() {
    NodePtr node = Product();
    while (Peek().kind == Tok::kPlus || Peek().kind == Tok::kMinus) {
      const Token& t = Take();
      BinaryOp op = t.kind == Tok::kPlus ? BinaryOp::kAdd : BinaryOp::kSub;
      node = Fold(MakeBinary(op, t.text, std::move(node), Product()));
    }
    return node;
  }

  NodePtr Product() {
    NodePtr node = Sign();
    while (Peek().kind == Tok::kStar || Peek().kind == Tok::kSlash) {
      const Token& t = Take();
      BinaryOp op = t.kind == Tok::kStar ? BinaryOp::kMul : BinaryOp::kDiv;
      node = Fold(MakeBinary(op, t.text, std::move(node), Sign()));
    }
    return node;
  }

  NodePtr Sign() {
    if (Peek().kind == Tok::kMinus || Peek().kind == Tok::kPlus) {
      Depth depth(this);
      bool negate = Take().kind == Tok::kMinus;
      return Fold(MakeSign(negate, Sign()));
    }
    return Primary();
  }

  NodePtr Primary() {
    const Token& t = Take();
    switch (t.kind) {
      case Tok::kNumber:
        return MakeNumConst(t.num);
      case Tok::kString:
        return MakeCharConst(t.str);
      case Tok::kDate:
        return MakeDateConst(t.num);
      case Tok::kTrue:
        return MakeLogicalConst(true);
      case Tok::kFalse:
        return MakeLogicalConst(false);
      case Tok::kLParen: {
        NodePtr node = Or();
        Expect(Tok::kRParen);
        return node;
      }
      case Tok::kIdent:
        return Name(t.text);
      default:
        // Stepping back makes Unexpected name the offending token: "* 2" reports "unexpected *".
        --pos_;
        Unexpected();
    }
  }

  // A field, ALIAS->field, or a function call.
  NodePtr Name(std::string_view name) {
    if (Peek().kind == Tok::kLParen) {
      ++pos_;
      return Fold(MakeCall(name, Arguments()));
    }
    // The alias is not checked: the name after -> is looked up among this table's fields, whatever
    // alias came before it.
    if (Peek().kind == Tok::kArrow) {
      ++pos_;
      // M-> and MEMVAR-> name memory variables, which are refused with the name of the variable.
      if (EqualsIgnoringAsciiCase(name, "M") || EqualsIgnoringAsciiCase(name, "MEMVAR")) {
        throw ExprError("memory variable " + AsciiUppered(name) + "->" + std::string(Peek().text));
      }
      if (Peek().kind != Tok::kIdent) Unexpected();
      name = Take().text;
    }
    for (const FieldDef& f : fields_) {
      // The first field whose name matches wins; the null-flags field is looked up again for each
      // field reference.
      if (EqualsIgnoringAsciiCase(f.name, name)) return MakeFieldNode(f, NullFlagsField());
    }
    throw ExprError("field " + AsciiUppered(name));
  }

  // The table's _NullFlags field, as the header reader takes it: the last field of type 0.
  const FieldDef* NullFlagsField() const {
    // Stays null when no field has type '0'; a later match replaces an earlier one.
    const FieldDef* found = nullptr;
    for (const FieldDef& f : fields_)
      if (f.type == '0') found = &f;
    return found;
  }

  std::vector<NodePtr> Arguments() {
    std::vector<NodePtr> args;
    // "()" gives an empty argument list.
    if (Peek().kind == Tok::kRParen) {
      ++pos_;
      return args;
    }
    for (;;) {
      args.push_back(Or());
      if (Peek().kind == Tok::kRParen) {
        ++pos_;
        return args;
      }
      // After a comma another argument is required, so "F(a,)" reports "unexpected )".
      Expect(Tok::kComma);
    }
  }

  std::vector<Token> tokens_;
  const std::vector<FieldDef>& fields_;
  size_t pos_ = 0;
  int depth_ = 0;
};

}  // namespace

NodePtr ParseExpression(std::string_view text, const std::vector<FieldDef>& fields) {
  return Parser(Tokenize(text), fields).Run();
}

}  // namespace importador
