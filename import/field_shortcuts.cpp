#include "import/field_shortcuts.h"

#include <cstring>

#include "kit/calendar.h"
#include "kit/eFuncoes.h"

namespace importador {

namespace {

bool AllDigits(const char* p, size_t n) {
  for (size_t i = 0; i < n; i++)
    if (p[i] < '0' || p[i] > '9') return false;
  return true;
}

int Number(const char* p, size_t n) {
  int v = 0;
  for (size_t i = 0; i < n; i++) v = v * 10 + (p[i] - '0');
  return v;
}

// ddmmyyyy with a four-digit year from 1000 on, into a date field: stored as yyyymmdd.
// Earlier years (written with leading zeros) move to the current era: left to the general way.
bool StoreDdmmyyyy(std::string_view raw, const FieldDef& def, char* dest) {
  if (raw.size() != 8 || def.length != 8 || !AllDigits(raw.data(), 8) || raw[4] == '0')
    return false;
  const int day = Number(raw.data(), 2), month = Number(raw.data() + 2, 2);
  const int year = Number(raw.data() + 4, 4);
  if (!IsValidDate(year, month, day)) return false;
  std::memcpy(dest, raw.data() + 4, 4);
  std::memcpy(dest + 4, raw.data() + 2, 2);
  std::memcpy(dest + 6, raw.data(), 2);
  return true;
}

// ddddddd.dd, read with "," as the decimal separator once its point has become a comma, into
// a numeric field of two decimals wide enough for it: the whole part without leading zeros
// (a single 0 when there is none), the point, the two decimals, right-aligned.
bool StoreSalary(std::string_view raw, const FieldDef& def, const ConversionSettings& s,
                 char* dest) {
  if (s.decimal_separator != ',' || KindOf(def) != FieldKind::kDecimal || def.decimals != 2 ||
      def.length < 10 || raw.size() != 10 || raw[7] != '.' || !AllDigits(raw.data(), 7) ||
      !AllDigits(raw.data() + 8, 2))
    return false;
  size_t first = 0;
  while (first < 6 && raw[first] == '0') first++;  // the last whole digit always stays
  const size_t shown = 7 - first + 3;
  std::memset(dest, ' ', def.length - shown);
  std::memcpy(dest + def.length - shown, raw.data() + first, shown);
  return true;
}

}  // namespace

bool StoreByShortcut(const ExportLine& line, const LayoutField& f, const FieldDef& def,
                     const ConversionSettings& settings, char* dest) {
  switch (f.conversion) {
    case Conversion::kDateUnlessBlank:
      // Most have left no dismissal date: the field is left alone, as the general way does.
      if (TiraEspacos(line.Field(f.position, f.length)).empty()) return true;
      [[fallthrough]];
    case Conversion::kDate:
      return def.type == 'D' && StoreDdmmyyyy(line.Field(f.position, 8), def, dest);
    case Conversion::kSalary:
      return StoreSalary(line.Field(f.position, f.length), def, settings, dest);
    default:
      return false;
  }
}

}  // namespace importador
