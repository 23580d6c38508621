// Nodes that look for one text inside another: AT and STRTRAN.
#ifndef IMPORTADOR_TABLES_EXPR_SEARCH_FUNCTIONS_H_
#define IMPORTADOR_TABLES_EXPR_SEARCH_FUNCTIONS_H_

#include "tables/expr/node.h"

namespace importador {

// AT(needle, haystack [, occurrence]): the 1-based position of the occurrence-th (default
// first) appearance of needle, 0 when there is none or needle is empty. Case counts.
NodePtr MakeAt(NodePtr needle, NodePtr haystack, NodePtr occurrence);

// STRTRAN(text, find [, replacement [, first [, count]]]): text with the appearances of find,
// from the first-th on and at most count of them (all when count is null or negative),
// replaced. A null replacement deletes. REQUIRES: the replacement is never longer than what
// it replaces (replacement->width() <= shortest possible find), so the result fits in the
// width of text.
NodePtr MakeStrtran(NodePtr text, NodePtr find, NodePtr replacement, NodePtr first, NodePtr count);

}  // namespace importador

#endif  // IMPORTADOR_TABLES_EXPR_SEARCH_FUNCTIONS_H_
