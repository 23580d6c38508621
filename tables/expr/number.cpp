#include "tables/expr/number.h"

#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <string>

namespace importador {

namespace {

// Powers of ten that a double holds exactly.
constexpr double kExactPow10[] = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,
                                  1e8,  1e9,  1e10, 1e11, 1e12, 1e13, 1e14, 1e15,
                                  1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};

bool IsDigit(char c) {
  return c >= '0' && c <= '9';
}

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
  if (!any_digit) return 0;
  double value;
  if (significant <= 15 && decimals <= 22) {
    // Both operands are exact, so the one division rounds correctly.
    value = static_cast<double>(mantissa) / kExactPow10[decimals];
  } else {
    value = SlowConvert(text + begin, text + i, comma_point);
  }
  return negative ? -value : value;
}

void FormatStr(double value, int length, int decimals, char* out) {
  if (decimals < 0) decimals = 0;
  if (!std::isfinite(value)) {
    std::memset(out, '*', length);
    return;
  }
  // The shortest text that reads back as the same double: the decimal the value stands for.
  char repr[400];
  char* repr_end =
      std::to_chars(repr, repr + sizeof(repr), std::fabs(value), std::chars_format::fixed).ptr;
  char* point = static_cast<char*>(std::memchr(repr, '.', repr_end - repr));
  const char* frac = point ? point + 1 : repr_end;
  int int_len = static_cast<int>((point ? point : repr_end) - repr);
  int frac_len = static_cast<int>(repr_end - frac);

  // digits[0] is room for a carry out of the integer part.
  char digits[sizeof(repr) + 1];
  digits[0] = '0';
  std::memcpy(digits + 1, repr, int_len);
  int kept = frac_len < decimals ? frac_len : decimals;
  std::memcpy(digits + 1 + int_len, frac, kept);
  int count = 1 + int_len + kept;
  if (frac_len > decimals && frac[decimals] >= '5') {
    int k = count - 1;
    while (digits[k] == '9') digits[k--] = '0';
    ++digits[k];
  }
  int int_begin = 0;
  int int_end = 1 + int_len;
  while (int_begin < int_end - 1 && digits[int_begin] == '0') ++int_begin;
  bool zero = true;
  for (int k = int_begin; k < count; ++k) {
    if (digits[k] != '0') zero = false;
  }
  bool minus = value < 0 && !zero;

  int int_digits = int_end - int_begin;
  long total = (minus ? 1 : 0) + int_digits + (decimals > 0 ? 1 + decimals : 0);
  if (total > length) {
    std::memset(out, '*', length);
    return;
  }
  char* p = out;
  std::memset(p, ' ', length - total);
  p += length - total;
  if (minus) *p++ = '-';
  std::memcpy(p, digits + int_begin, int_digits);
  p += int_digits;
  if (decimals > 0) {
    *p++ = '.';
    std::memcpy(p, digits + int_end, kept);
    std::memset(p + kept, '0', decimals - kept);
  }
}

}  // namespace importador
