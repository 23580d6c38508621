// Nodes that turn numbers into bytes: BINTOC, which Visual FoxPro tags use to keep integer
// keys short, and CHR.
#ifndef IMPORTADOR_TABLES_EXPR_BINARY_TEXT_H_
#define IMPORTADOR_TABLES_EXPR_BINARY_TEXT_H_

#include "tables/expr/node.h"

namespace importador {

// BINTOC(number, size), size 1, 2, 4 or 8. Sizes 1 to 4: the value rounded to an integer
// (halves away from zero) and held to the size's range, its sign bit flipped, most significant byte
// first, so that the bytes sort like the values. Size 8: the value as a double, most significant
// byte first, the sign bit flipped for values >= 0 and every bit inverted for negative ones (the
// order of the bytes again that of the values).
NodePtr MakeBintoc(NodePtr number, int size);

// CHR(code): one byte, the code taken modulo 256.
NodePtr MakeChr(NodePtr code);

}  // namespace importador

#endif  // IMPORTADOR_TABLES_EXPR_BINARY_TEXT_H_
