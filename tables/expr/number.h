// Numbers as text: reading the stored N/F form and VAL's argument, writing STR's result.
#ifndef IMPORTADOR_TABLES_EXPR_NUMBER_H_
#define IMPORTADOR_TABLES_EXPR_NUMBER_H_

#include <cstddef>

namespace importador {

// The number at the start of `text` after leading blanks: optional sign, digits, optional
// decimal point and digits; what follows is ignored and no number at all is 0. The
// conversion is correctly rounded. `comma_point` also takes ',' as the decimal point, as
// some writers store it in N fields.
double ParseNumberPrefix(const char* text, size_t length, bool comma_point);

// STR(value, length, decimals): right-aligned in exactly `length` bytes, rounded half away
// from zero at the decimal value the double stands for (1.005 -> "1.01"), filled with '*'
// when it does not fit.
void FormatStr(double value, int length, int decimals, char* out);

}  // namespace importador

#endif  // IMPORTADOR_TABLES_EXPR_NUMBER_H_
