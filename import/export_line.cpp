/*
 * Turns a ddmmyyyy field of a line into dd/mm/yyyy; the out-parameter overload lets the caller
 * reuse one string's storage.
 */
#include "import/export_line.h"

#include <algorithm>

namespace importador {

std::string_view ExportLine::Date(int p, std::string* out) const {
  std::string_view day = Field(p, 2), month = Field(p + 2, 2), year = Field(p + 4, 4);
  // Short fields shrink the result: a line that ends right after the day gives "dd//", 2 + 0 + 0 +
  // 2 = 4 bytes.
  out->resize(day.size() + month.size() + year.size() + 2);
  char* o = std::copy(day.begin(), day.end(), out->data());
  *o++ = '/';
  o = std::copy(month.begin(), month.end(), o);
  *o++ = '/';
  std::copy(year.begin(), year.end(), o);
  return *out;
}

std::string ExportLine::Date(int p) const {
  std::string out;
  Date(p, &out);
  return out;
}

}  // namespace importador
