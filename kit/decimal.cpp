#include "kit/decimal.h"

#include <cstring>

#include "kit/text.h"

namespace importador {

namespace {

// Exponents are clamped here: a billion is far beyond any field width yet keeps every
// position computation well inside int64_t.
constexpr int64_t kExponentLimit = 1000000000;

// N and F fields are at most 255 bytes wide (one descriptor byte), so a layout of
// whole digits, carry and decimals always fits this buffer once the width check passed.
constexpr int64_t kMaxDigits = 512;

bool IsDigit(char c) {
  return c >= '0' && c <= '9';
}

int HexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

size_t SkipDigits(std::string_view text, size_t i) {
  while (i < text.size() && IsDigit(text[i])) ++i;
  return i;
}

// The digit at position `i` of <int_digits><frac_digits>, and '0' outside them, so that the
// number can be read at any scale without building it.
char DigitAt(const DecimalText& v, int64_t i) {
  const auto whole = static_cast<int64_t>(v.int_digits.size());
  if (i < 0) return '0';
  if (i < whole) return v.int_digits[i];
  i -= whole;
  if (i < static_cast<int64_t>(v.frac_digits.size())) return v.frac_digits[i];
  return '0';
}

}  // namespace

bool ParseDecimal(std::string_view text, char separator, DecimalText* out) {
  const std::string_view s = TrimBlanks(text);
  if (s.empty()) return false;

  DecimalText v;
  size_t i = 0;
  if (s[i] == '+' || s[i] == '-') {
    v.negative = s[i] == '-';
    ++i;
  }
  size_t digits_end = SkipDigits(s, i);
  v.int_digits = s.substr(i, digits_end - i);
  i = digits_end;
  bool has_separator = false;
  if (i < s.size() && s[i] == separator) {
    has_separator = true;
    digits_end = SkipDigits(s, ++i);
    v.frac_digits = s.substr(i, digits_end - i);
    i = digits_end;
  }
  if (v.int_digits.empty() && v.frac_digits.empty() && !has_separator) return false;

  if (i < s.size() && (s[i] == 'E' || s[i] == 'e')) {
    ++i;
    bool negative_exponent = false;
    if (i < s.size() && (s[i] == '+' || s[i] == '-')) {
      negative_exponent = s[i] == '-';
      ++i;
    }
    if (i == s.size() || !IsDigit(s[i])) return false;
    int64_t exponent = 0;
    for (; i < s.size() && IsDigit(s[i]); ++i) {
      if (exponent < kExponentLimit) exponent = exponent * 10 + (s[i] - '0');
    }
    v.exponent = negative_exponent ? -exponent : exponent;
  }
  if (i != s.size()) return false;
  *out = v;
  return true;
}

bool FormatFixed(const DecimalText& value, uint32_t width, uint32_t decimals, char* dest) {
  const auto digit_count = static_cast<int64_t>(value.int_digits.size() + value.frac_digits.size());
  // Digits at positions below `point` are the whole part.
  const int64_t point = static_cast<int64_t>(value.int_digits.size()) + value.exponent;
  int64_t first_significant = 0;
  while (first_significant < digit_count && DigitAt(value, first_significant) == '0') {
    ++first_significant;
  }
  // The whole part is written from its first significant digit, or as a single 0 (also for
  // a zero with a large exponent, whose digits are all leading zeros).
  const bool is_zero = first_significant == digit_count;
  const int64_t start = !is_zero && first_significant < point ? first_significant : point - 1;
  const int64_t whole_count = point - start;
  const int64_t point_and_decimals = decimals > 0 ? decimals + 1 : 0;
  if (whole_count + point_and_decimals > width || whole_count + decimals >= kMaxDigits) {
    return false;
  }

  // digits[0] takes the carry when rounding turns 9.99 into 10.00.
  char digits[kMaxDigits + 1];
  const int64_t kept = whole_count + decimals;
  digits[0] = '0';
  for (int64_t k = 0; k < kept; ++k) digits[k + 1] = DigitAt(value, start + k);
  if (DigitAt(value, start + kept) >= '5') {
    int64_t k = kept;
    while (digits[k] == '9') digits[k--] = '0';
    ++digits[k];
  }
  const char* shown = digits + 1;
  int64_t shown_whole = whole_count;
  if (digits[0] != '0') {
    shown = digits;
    ++shown_whole;
  }
  bool zero = true;
  for (int64_t k = 0; k < shown_whole + decimals; ++k) zero = zero && shown[k] == '0';
  const bool minus = value.negative && !zero;

  const int64_t total = shown_whole + point_and_decimals + (minus ? 1 : 0);
  if (total > width) return false;
  char* p = dest;
  std::memset(p, ' ', width - total);
  p += width - total;
  if (minus) *p++ = '-';
  std::memcpy(p, shown, shown_whole);
  p += shown_whole;
  if (decimals > 0) {
    *p++ = '.';
    std::memcpy(p, shown + shown_whole, decimals);
  }
  return true;
}

bool ParseWholeNumber(std::string_view text, int32_t* out) {
  size_t i = 0;
  while (i < text.size() && text[i] == ' ') ++i;
  bool negative = false;
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) {
    negative = text[i] == '-';
    ++i;
  }
  int base = 10;
  if (i < text.size() && (text[i] == '$' || text[i] == 'x' || text[i] == 'X')) {
    base = 16;
    i += 1;
  } else if (i + 1 < text.size() && text[i] == '0' && (text[i + 1] == 'x' || text[i + 1] == 'X')) {
    base = 16;
    i += 2;
  }
  if (i == text.size()) return false;

  // The magnitude may reach 2^31 only for a negative number; stopping there also keeps any
  // run of digits from overflowing.
  const int64_t limit = negative ? 2147483648LL : 2147483647LL;
  int64_t magnitude = 0;
  for (; i < text.size(); ++i) {
    const int d = base == 16 ? HexValue(text[i]) : (IsDigit(text[i]) ? text[i] - '0' : -1);
    if (d < 0) return false;
    magnitude = magnitude * base + d;
    if (magnitude > limit) return false;
  }
  *out = static_cast<int32_t>(negative ? -magnitude : magnitude);
  return true;
}

bool FormatWhole(int32_t value, uint32_t width, char* dest) {
  char digits[12];
  int64_t magnitude = value < 0 ? -static_cast<int64_t>(value) : value;
  int n = 0;
  do {
    digits[sizeof(digits) - 1 - n++] = static_cast<char>('0' + magnitude % 10);
    magnitude /= 10;
  } while (magnitude > 0);
  if (value < 0) digits[sizeof(digits) - 1 - n++] = '-';
  if (static_cast<uint32_t>(n) > width) return false;
  std::memset(dest, ' ', width - n);
  std::memcpy(dest + width - n, digits + sizeof(digits) - n, n);
  return true;
}

}  // namespace importador
