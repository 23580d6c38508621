// Nodes of the functions that yield character values. Arguments arrive checked (types,
// constant counts in range); each node keeps its value within its width.
#ifndef IMPORTADOR_TABLES_EXPR_TEXT_FUNCTIONS_H_
#define IMPORTADOR_TABLES_EXPR_TEXT_FUNCTIONS_H_

#include "tables/expr/node.h"

namespace importador {

NodePtr MakeCaseMap(NodePtr text, bool upper);
NodePtr MakeTrim(NodePtr text, bool leading, bool trailing);
// `count` bytes from `start` (1-based, at least 1); count < 0: up to the end.
NodePtr MakeSubstr(NodePtr text, int start, int count);
NodePtr MakeRight(NodePtr text, int count);

enum class PadSide { kLeft, kRight, kCenter };
// PADL/PADR/PADC: exactly `width` bytes; longer text keeps its first `width` bytes.
NodePtr MakePad(NodePtr text, int width, char fill, PadSide side);

NodePtr MakeReplicate(NodePtr text, int times);
NodePtr MakeStr(NodePtr number, int length, int decimals);
// Date or datetime argument.
NodePtr MakeDtos(NodePtr date);
NodePtr MakeDtoc(NodePtr date);

}  // namespace importador

#endif  // IMPORTADOR_TABLES_EXPR_TEXT_FUNCTIONS_H_
