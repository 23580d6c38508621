// Operator nodes: arithmetic, joining strings, comparisons and the logical connectives.
#ifndef IMPORTADOR_TABLES_EXPR_OPERATORS_H_
#define IMPORTADOR_TABLES_EXPR_OPERATORS_H_

#include <string_view>

#include "tables/expr/node.h"

namespace importador {

enum class BinaryOp {
  kAdd,
  kSub,
  kMul,
  kDiv,
  kEq,       // strings: the right operand is a prefix of the left (SET EXACT OFF)
  kExactEq,  // strings: the same bytes and the same length
  kNe,
  kLt,
  kLe,
  kGt,
  kGe,
  kContains,  // $
  kAnd,
  kOr,
};

// `spelled` is the operator as written, for messages. Throws ExprError on operand types the
// operator does not take.
NodePtr MakeBinary(BinaryOp op, std::string_view spelled, NodePtr a, NodePtr b);
NodePtr MakeNot(std::string_view spelled, NodePtr a);
// Unary minus (negate) or plus.
NodePtr MakeSign(bool negate, NodePtr a);

}  // namespace importador

#endif  // IMPORTADOR_TABLES_EXPR_OPERATORS_H_
