// Stores arbitrary text in a field of each kind. The first bytes choose the field and the
// settings: [0] type, [1] width, [2] decimals, [3] decimal separator and year; the rest is the
// text. A text may be refused with TableError; anything stored must be the field's stored form
// of that text, written within the field's width.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <string_view>

#include "kit/error.h"
#include "tables/dbf/field_text.h"
#include "kit/decimal.h"

namespace {

using importador::FieldDef;
using importador::FieldKind;
using importador::StoreResult;

void Check(bool ok) {
  if (!ok) std::abort();
}

bool AllOf(std::string_view s, const char* allowed) {
  return s.find_first_not_of(allowed) == std::string_view::npos;
}

// The number a stored N or F field shows, as strtod reads it.
double StoredNumber(std::string_view stored) {
  std::string s(stored);
  return std::strtod(s.c_str(), nullptr);
}

// The input's value when it is a plain decimal number that strtod reads the same way.
bool PlainNumber(std::string_view text, char separator, double* value) {
  std::string s(text);
  for (char& c : s) {
    if (c == separator)
      c = '.';
    else if (c == '.')
      return false;
  }
  if (!AllOf(s, " +-.0123456789eE")) return false;
  char* end = nullptr;
  *value = std::strtod(s.c_str(), &end);
  return end != s.c_str() && AllOf(end, " ") && std::isfinite(*value);
}

bool ValidDate(std::string_view d) {
  if (!AllOf(d, "0123456789")) return false;
  int year = std::stoi(std::string(d.substr(0, 4)));
  int month = std::stoi(std::string(d.substr(4, 2)));
  int day = std::stoi(std::string(d.substr(6, 2)));
  static const int kDays[] = {31, 29, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  if (month < 1 || month > 12 || day < 1 || day > kDays[month - 1]) return false;
  bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
  return month != 2 || day <= 28 || leap;
}

void CheckStored(const FieldDef& f, std::string_view text, char separator, std::string_view got) {
  switch (importador::KindOf(f)) {
    case FieldKind::kCharacter:
      Check(got.substr(0, std::min<size_t>(text.size(), f.length)) ==
                text.substr(0, std::min<size_t>(text.size(), f.length)) &&
            AllOf(got.substr(std::min<size_t>(text.size(), f.length)), " "));
      break;
    case FieldKind::kDecimal: {
      Check(AllOf(got, " -.0123456789") && got.back() != ' ');
      double in;
      if (PlainNumber(text, separator, &in)) {
        double out = StoredNumber(got);
        Check(std::fabs(out - in) <= 0.50001 * std::pow(10.0, -f.decimals) + 1e-9 * std::fabs(in));
      }
      break;
    }
    case FieldKind::kSmallInt:
    case FieldKind::kInteger: {
      int32_t value;
      Check(importador::ParseWholeNumber(text, &value));
      if (f.type == 'I') {
        uint32_t bits = 0;
        for (int i = 3; i >= 0; --i) bits = (bits << 8) | static_cast<unsigned char>(got[i]);
        Check(static_cast<int32_t>(bits) == value);
      } else {
        Check(AllOf(got, " -0123456789") && got.back() != ' ');
        Check(StoredNumber(got) == value);
      }
      break;
    }
    case FieldKind::kDate:
      Check(ValidDate(got));
      break;
    case FieldKind::kLogical:
      Check(got == "T" || got == "F");
      break;
    default:
      break;
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 4) return 0;
  static const char kTypes[] = {'C', 'N', 'F', 'I', 'D', 'L'};
  FieldDef f;
  f.name = "CAMPO";
  f.type = kTypes[data[0] % sizeof(kTypes)];
  switch (f.type) {
    case 'C':
      f.length = data[1] == 0 ? 1 : data[1];
      break;
    case 'N':
    case 'F':
      f.length = data[1] % 40 + 1;
      f.decimals = static_cast<uint8_t>(data[2] % f.length);
      break;
    case 'I':
      f.length = 4;
      break;
    case 'D':
      f.length = 8;
      break;
    case 'L':
      f.length = 1;
      break;
  }
  importador::ConversionSettings settings;
  settings.decimal_separator = (data[3] & 1) ? ',' : '.';
  settings.current_year = 1990 + (data[3] >> 1) % 60;
  std::string_view text(reinterpret_cast<const char*>(data + 4), size - 4);

  // Exactly the field's width on the heap: a byte written past it is caught.
  std::unique_ptr<char[]> dest(new char[f.length]);
  std::memset(dest.get(), '\xAB', f.length);
  try {
    StoreResult r = importador::StoreFieldText(f, text, settings, dest.get());
    std::string_view got(dest.get(), f.length);
    if (r == StoreResult::kOutOfBounds) {
      Check(AllOf(got, "\xAB"));  // nothing written
    } else if (!text.empty()) {
      CheckStored(f, text, settings.decimal_separator, got);
    } else {
      Check(got == std::string(f.length, f.type == 'I' ? '\0' : ' '));
    }
  } catch (const importador::TableError&) {
  }
  return 0;
}
