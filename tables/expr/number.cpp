/*
 * Reads the number at the start of a stored text into a double and writes a double as STR's
 * fixed-width text. ParseNumberPrefix gathers up to 15 significant digits in an integer and
 * divides once by an exact power of ten. Longer inputs and more than 22 decimals go through
 * SlowConvert instead. FormatStr gets the shortest fixed-notation digits of the magnitude from
 * std::to_chars, splits them at the point and hands them to FormatFixed. It fills the output with
 * '*' when that reports failure or the value is not finite.
 */
#include "tables/expr/number.h"

#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

#include "kit/decimal.h"

namespace importador {

namespace {

// Powers of ten that a double holds exactly.
constexpr double kExactPow10[] = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,
                                  1e8,  1e9,  1e10, 1e11, 1e12, 1e13, 1e14, 1e15,
                                  1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};

bool IsDigit(char c) {
  return c >= '0' && c <= '9';
}

// Receives only the digits and at most one point, after the sign, so converting ',' to '.' is all
// std::from_chars needs; on a failed conversion the value stays 0.
double SlowConvert(const char* begin, const char* end, bool comma_point) {
  std::string text(begin, end);
  if (comma_point) {
    for (char& c : text) {
      if (c == ',') c = '.';
    }
  }
  double value = 0;
  std::from_chars(text.data(), text.data() + text.size(), value);
  return value;
}

}  // namespace

double ParseNumberPrefix(const char* text, size_t length, bool comma_point) {
  size_t i = 0;
  while (i < length && text[i] == ' ') ++i;
  bool negative = false;
  if (i < length && (text[i] == '-' || text[i] == '+')) {
    negative = text[i] == '-';
    ++i;
  }
  const size_t begin = i;
  uint64_t mantissa = 0;
  int significant = 0;
  int decimals = 0;
  bool any_digit = false;
  auto take = [&](char c) {
    any_digit = true;
    // Leading zeros do not count as significant, so "0.001" gives mantissa 1 with 3 decimals: 1 /
    // 1e3.
    if (mantissa == 0 && c == '0') return;
    if (++significant <= 15) mantissa = mantissa * 10 + static_cast<uint64_t>(c - '0');
  };
  for (; i < length && IsDigit(text[i]); ++i) take(text[i]);
  if (i < length && (text[i] == '.' || (comma_point && text[i] == ','))) {
    for (++i; i < length && IsDigit(text[i]); ++i) {
      take(text[i]);
      ++decimals;
    }
  }
  // A bare sign or point, or blanks only, reads as 0.
  if (!any_digit) return 0;
  double value;
  // The decimals bound keeps the index inside kExactPow10's 23 entries.
  if (significant <= 15 && decimals <= 22) {
    // Both operands are exact, so the one division rounds correctly.
    value = static_cast<double>(mantissa) / kExactPow10[decimals];
  } else {
    // The slow path starts after the sign, which is applied below for both paths.
    value = SlowConvert(text + begin, text + i, comma_point);
  }
  return negative ? -value : value;
}

void FormatStr(double value, int length, int decimals, char* out) {
  if (decimals < 0) decimals = 0;
  // The shortest text that reads back as the same double: the decimal the value stands for.
  char repr[400];
  char* repr_end = repr;
  // NaN and infinities leave the text empty and so print as stars; 400 bytes hold the 309 integer
  // digits of the largest finite double.
  if (std::isfinite(value))
    repr_end =
        std::to_chars(repr, repr + sizeof(repr), std::fabs(value), std::chars_format::fixed).ptr;
  const std::string_view text(repr, static_cast<size_t>(repr_end - repr));
  const size_t point = text.find('.');
  DecimalText v;
  v.int_digits = text.substr(0, point);
  v.frac_digits = point == std::string_view::npos ? std::string_view() : text.substr(point + 1);
  // -0.0 compares equal to 0, so it is formatted without a minus sign.
  v.negative = value < 0;
  if (text.empty() ||
      !FormatFixed(v, static_cast<uint32_t>(length), static_cast<uint32_t>(decimals), out))
    std::memset(out, '*', length);
}

}  // namespace importador
