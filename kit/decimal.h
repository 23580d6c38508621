// Decimal numbers as text, read and written exactly: the numbers that numeric fields accept,
// and the fixed-point text (rounded half away from zero) that N and F fields store and STR()
// writes. Nothing here allocates: it runs for every numeric field of every record.
#ifndef IMPORTADOR_KIT_DECIMAL_H_
#define IMPORTADOR_KIT_DECIMAL_H_

#include <cstdint>
#include <string_view>

namespace importador {

// A decimal number kept as the digits it was written with, so that rounding it to a field's
// decimals is exact (1.005 rounds to 1.01, which a double would round to 1.00).
// Its value is <int_digits>.<frac_digits> times 10^exponent, negated when `negative`.
struct DecimalText {
  std::string_view int_digits;   // before the separator, leading zeros included
  std::string_view frac_digits;  // after the separator
  int64_t exponent = 0;          // clamped far beyond any field width
  bool negative = false;
};

// Reads blanks, an optional sign, digits, optionally `separator` and digits, optionally an
// exponent ("E" or "e", optional sign, digits), blanks. The digits may be missing on either
// side of the separator but not on both, so "," reads 0 while "-" and "E2" are refused.
// `out` points into `text`.
bool ParseDecimal(std::string_view text, char separator, DecimalText* out);

// Writes `value` rounded half away from zero to `decimals` decimals, "." as point, a "-" when
// the rounded value is not zero, right-aligned in `width` bytes. Returns false and writes
// nothing when that needs more than `width` bytes.
bool FormatFixed(const DecimalText& value, uint32_t width, uint32_t decimals, char* dest);

// Reads a whole number: spaces, an optional sign, then decimal digits or hexadecimal digits
// after "$", "x" or "0x" (either letter case), and nothing after. False when the text is not
// one or its value lies outside -2147483648..2147483647.
bool ParseWholeNumber(std::string_view text, int32_t* out);

// Writes `value` right-aligned in `width` bytes; false and nothing written when it is wider.
bool FormatWhole(int32_t value, uint32_t width, char* dest);

}  // namespace importador

#endif  // IMPORTADOR_KIT_DECIMAL_H_
