/*
 * Splits expression text into tokens in one left-to-right pass. Run skips blanks, then Next looks
 * at the character at pos_ and either makes a token directly or hands over to a scanner for
 * identifiers, numbers, dotted words, strings or date literals. Each scanner measures a length and
 * Make cuts the token's text from the input and advances pos_. Token text is a view into the
 * caller's string, so that string must outlive the tokens. Unknown characters and malformed
 * literals throw ExprError.
 */
#include "tables/expr/lexer.h"

#include <cstdio>

#include "kit/ascii.h"
#include "kit/text.h"
#include "tables/expr/calendar.h"
#include "tables/expr/expr.h"
#include "tables/expr/number.h"

namespace importador {

namespace {

bool IsDigit(char c) {
  return c >= '0' && c <= '9';
}
// The underscore counts as a letter, so identifiers may begin with it.
bool IsAlpha(char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_';
}
std::string Shown(char c) {
  // char may be signed, so bytes from 0x80 up are negative and fail the first test. They are shown
  // in hex, e.g. "0xE9", as are control characters.
  if (c > ' ' && c < 0x7F) return std::string(1, c);
  char hex[8];
  std::snprintf(hex, sizeof(hex), "0x%02X", static_cast<unsigned char>(c));
  return hex;
}

class Lexer {
 public:
  explicit Lexer(std::string_view text) : text_(text) {}

  std::vector<Token> Run() {
    std::vector<Token> tokens;
    for (;;) {
      while (pos_ < text_.size() && IsBlank(text_[pos_])) ++pos_;
      Token t = Next();
      bool end = t.kind == Tok::kEnd;
      tokens.push_back(std::move(t));
      if (end) return tokens;
    }
  }

 private:
  static bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

  // Reading past the end gives '\0', which is neither digit nor letter, so lookahead needs no
  // bounds checks.
  char Peek(size_t ahead = 0) const {
    return pos_ + ahead < text_.size() ? text_[pos_ + ahead] : '\0';
  }

  Token Make(Tok kind, size_t length) {
    Token t;
    t.kind = kind;
    t.text = text_.substr(pos_, length);
    pos_ += length;
    return t;
  }

  Token Next() {
    if (pos_ >= text_.size()) return Make(Tok::kEnd, 0);
    char c = text_[pos_];
    if (IsAlpha(c)) return Identifier();
    // A dot followed by a digit starts a number (".5"); any other dot starts a dotted word such as
    // .T. or .AND.
    if (IsDigit(c) || (c == '.' && IsDigit(Peek(1)))) return Number();
    switch (c) {
      case '.':
        return DotWord();
      case '"':
      case '\'':
        return String(c);
      case '[':
        // A bracketed string ends at ']', not at '['.
        return String(']');
      case '{':
        return DateLiteral();
      case '+':
        return Make(Tok::kPlus, 1);
      case '-':
        // "->" is the alias arrow; a lone '-' is minus.
        return Peek(1) == '>' ? Make(Tok::kArrow, 2) : Make(Tok::kMinus, 1);
      case '*':
        if (Peek(1) == '*') throw ExprError("operator **");
        return Make(Tok::kStar, 1);
      case '/':
        return Make(Tok::kSlash, 1);
      case '$':
        return Make(Tok::kDollar, 1);
      case '(':
        return Make(Tok::kLParen, 1);
      case ')':
        return Make(Tok::kRParen, 1);
      case ',':
        return Make(Tok::kComma, 1);
      case '#':
        return Make(Tok::kNe, 1);
      case '=':
        // "==" is exact equality, a single '=' plain equality.
        return Peek(1) == '=' ? Make(Tok::kExactEq, 2) : Make(Tok::kEq, 1);
      case '!':
        return Peek(1) == '=' ? Make(Tok::kNe, 2) : Make(Tok::kNot, 1);
      case '<':
        if (Peek(1) == '>') return Make(Tok::kNe, 2);
        return Peek(1) == '=' ? Make(Tok::kLe, 2) : Make(Tok::kLt, 1);
      case '>':
        return Peek(1) == '=' ? Make(Tok::kGe, 2) : Make(Tok::kGt, 1);
      case ':':
        if (Peek(1) == '=') throw ExprError("operator :=");
        throw ExprError("operator :");
      case '^':
      case '%':
      case '@':
      case '&':
      case '|':
      case '~':
      case '?':
      case '\\':
      case ';':
        throw ExprError("operator " + std::string(1, c));
      default:
        throw ExprError("syntax: unexpected character " + Shown(c));
    }
  }

  Token Identifier() {
    size_t n = 1;
    while (IsAlpha(Peek(n)) || IsDigit(Peek(n))) ++n;
    return Make(Tok::kIdent, n);
  }

  Token Number() {
    // Starts at 0 so that a number opening with '.' goes straight to the fraction test.
    size_t n = 0;
    while (IsDigit(Peek(n))) ++n;
    // A fraction needs a digit after the dot: "12.5" is one token. For "1." the lexer makes "1"
    // and then fails on the dot, because DotWord finds no closing dot.
    if (Peek(n) == '.' && IsDigit(Peek(n + 1))) {
      for (++n; IsDigit(Peek(n));) ++n;
    }
    // A letter right after the digits rejects the whole run: "1e5" and "12abc" are bad numbers, so
    // exponents are not read.
    if (IsAlpha(Peek(n))) {
      size_t end = n;
      while (IsAlpha(Peek(end)) || IsDigit(Peek(end))) ++end;
      throw ExprError("syntax: bad number " + std::string(text_.substr(pos_, end)));
    }
    Token t = Make(Tok::kNumber, n);
    t.num = ParseNumberPrefix(t.text.data(), t.text.size(), false);
    return t;
  }

  // .T. .F. .Y. .N. .AND. .OR. .NOT.
  Token DotWord() {
    // `n` counts the opening dot plus the letters, so the token, closing dot included, is n + 1
    // long.
    size_t n = 1;
    while (IsAlpha(Peek(n))) ++n;
    // ".x" without a closing dot and ".." are both syntax errors.
    if (n == 1 || Peek(n) != '.') throw ExprError("syntax: unexpected .");
    std::string_view word = text_.substr(pos_ + 1, n - 1);
    static constexpr struct {
      const char* word;
      Tok kind;
    } kWords[] = {{"T", Tok::kTrue},  {"Y", Tok::kTrue}, {"F", Tok::kFalse}, {"N", Tok::kFalse},
                  {"AND", Tok::kAnd}, {"OR", Tok::kOr},  {"NOT", Tok::kNot}};
    for (const auto& w : kWords) {
      // Case is ignored: ".and." and ".t." are accepted.
      if (EqualsIgnoringAsciiCase(word, w.word)) return Make(w.kind, n + 1);
    }
    // An unknown dotted word such as .XOR. is reported as an operator.
    throw ExprError("operator " + std::string(text_.substr(pos_, n + 1)));
  }

  Token String(char close) {
    // There is no escape: the string ends at the first closing delimiter, so a string cannot
    // contain its own delimiter.
    size_t end = text_.find(close, pos_ + 1);
    if (end == std::string_view::npos) {
      throw ExprError("syntax: unterminated string " + std::string(text_.substr(pos_)));
    }
    Token t = Make(Tok::kString, end + 1 - pos_);
    t.str = std::string(t.text.substr(1, t.text.size() - 2));
    return t;
  }

  // {} is the empty date; {^yyyy-mm-dd} a date whatever the date format.
  Token DateLiteral() {
    // Braces do not nest; the literal ends at the first '}'.
    size_t end = text_.find('}', pos_);
    if (end == std::string_view::npos) {
      throw ExprError("syntax: unterminated date " + std::string(text_.substr(pos_)));
    }
    Token t = Make(Tok::kDate, end + 1 - pos_);
    const std::string_view inside = TrimBlanks(t.text.substr(1, t.text.size() - 2));
    // Blank or empty braces make the empty date, with num left at 0.
    if (inside.empty()) return t;
    int parts[3] = {0, 0, 0};
    // Starts at 1 to step over the '^'; a literal without it fails and is reported as a bad date.
    size_t i = 1;
    bool ok = inside[0] == '^';
    for (int k = 0; ok && k < 3; ++k) {
      if (k > 0) {
        // Year, month and day must be separated by '-', '/' or '.'.
        ok = i < inside.size() && (inside[i] == '-' || inside[i] == '/' || inside[i] == '.');
        ++i;
      }
      size_t start = i;
      // Each part takes one to four digits; a fifth digit is left over where the next separator is
      // expected, so the literal fails.
      while (ok && i < inside.size() && IsDigit(inside[i]) && i - start < 4) {
        parts[k] = parts[k] * 10 + (inside[i++] - '0');
      }
      ok = ok && i > start;
    }
    if (ok && i < inside.size()) {
      char c = inside[i];
      // A time after the date (space, comma or T) gets its own message; any other leftover text is
      // a bad date.
      if (c == ' ' || c == ',' || c == 'T' || c == 't') {
        throw ExprError("datetime literal " + std::string(t.text));
      }
      ok = false;
    }
    // IsValidDate rejects a month or day out of range even when the digits parse.
    if (!ok || !IsValidDate(parts[0], parts[1], parts[2])) {
      throw ExprError("syntax: bad date " + std::string(t.text));
    }
    t.num = static_cast<double>(JulianDay(parts[0], parts[1], parts[2]));
    return t;
  }

  std::string_view text_;
  size_t pos_ = 0;
};

}  // namespace

std::vector<Token> Tokenize(std::string_view text) {
  return Lexer(text).Run();
}

}  // namespace importador
