/*
 * Converts date texts to Julian day numbers, returning 0 on any failure: ParseStoredDate reads a
 * fixed eight-digit YYYYMMDD, ParseBritishDate a typed day, month and year.
 */
#include "tables/expr/calendar.h"

namespace importador {

long ParseStoredDate(const char* p) {
  int v[8];
  for (int i = 0; i < 8; ++i) {
    // Exactly eight bytes are read, so the caller must supply all eight.
    if (p[i] < '0' || p[i] > '9') return 0;
    v[i] = p[i] - '0';
  }
  int year = v[0] * 1000 + v[1] * 100 + v[2] * 10 + v[3];
  int month = v[4] * 10 + v[5];
  int day = v[6] * 10 + v[7];
  return IsValidDate(year, month, day) ? JulianDay(year, month, day) : 0;
}

long ParseBritishDate(std::string_view text) {
  size_t i = 0;
  auto skip_blanks = [&] {
    while (i < text.size() && text[i] == ' ') ++i;
  };
  int parts[3] = {0, 0, 0};
  skip_blanks();
  for (int k = 0; k < 3; ++k) {
    if (k > 0) {
      // The separator is one non-digit byte. A digit here means the part before it had more than
      // four digits, so "12345/1/2024" gives 0, as does text ending before the third part.
      if (i >= text.size() || (text[i] >= '0' && text[i] <= '9')) return 0;
      ++i;  // the separator
    }
    size_t start = i;
    while (i < text.size() && text[i] >= '0' && text[i] <= '9' && i - start < 4) {
      parts[k] = parts[k] * 10 + (text[i] - '0');
      ++i;
    }
    if (i == start) return 0;
  }
  skip_blanks();
  if (i != text.size()) return 0;
  // No century is added: "1/2/24" is year 24, while "01/02/2024" is 1 February 2024.
  int day = parts[0], month = parts[1], year = parts[2];
  return IsValidDate(year, month, day) ? JulianDay(year, month, day) : 0;
}

}  // namespace importador
