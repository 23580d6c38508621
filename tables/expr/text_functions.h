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

// TTOC's forms: TTOC(t) under the settings the engine runs with (British dates with the
// century, the 12-hour clock that is Visual FoxPro's default): "31/01/2024 01:45:30 PM";
// TTOC(t, 1): "20240131134530", the form made for index keys; TTOC(t, 2): the time alone,
// "01:45:30 PM"; TTOC(t, 3): ISO 8601, "2024-01-31T13:45:30". The empty datetime gives blanks
// of the form's width.
enum class TtocForm { kBritish12, kDigits, kTime12, kIso };
// Date or datetime argument (a date is taken at midnight).
NodePtr MakeTtoc(NodePtr when, TtocForm form);

}  // namespace importador

#endif  // IMPORTADOR_TABLES_EXPR_TEXT_FUNCTIONS_H_
