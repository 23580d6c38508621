// Splits expression text into tokens.
#ifndef IMPORTADOR_TABLES_EXPR_LEXER_H_
#define IMPORTADOR_TABLES_EXPR_LEXER_H_

#include <string>
#include <string_view>
#include <vector>

namespace importador {

enum class Tok {
  kEnd,
  kIdent,
  kNumber,
  kString,
  kDate,  // {^yyyy-mm-dd} or {}
  kTrue,
  kFalse,
  kAnd,
  kOr,
  kNot,  // .NOT. and !
  kPlus,
  kMinus,
  kStar,
  kSlash,
  kEq,       // =
  kExactEq,  // ==
  kNe,       // <> # !=
  kLt,
  kLe,
  kGt,
  kGe,
  kDollar,
  kLParen,
  kRParen,
  kComma,
  kArrow,  // -> of an alias
};

struct Token {
  Tok kind = Tok::kEnd;
  std::string_view text;  // as written, for messages
  std::string str;        // kString: the bytes between the delimiters
  double num = 0;         // kNumber: the value; kDate: the Julian day (0 = empty)
};

// Throws ExprError for characters and operators the engine does not know, unterminated
// strings and malformed date literals. The last token is always kEnd.
std::vector<Token> Tokenize(std::string_view text);

}  // namespace importador

#endif  // IMPORTADOR_TABLES_EXPR_LEXER_H_
