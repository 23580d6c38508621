#include "tables/dbf/field_text.h"

#include <cstdint>
#include <cstring>
#include <stdexcept>
#include <string>

#include "kit/ascii.h"
#include "kit/calendar.h"
#include "kit/coding.h"
#include "kit/decimal.h"
#include "kit/error.h"
#include "platform/codepage.h"
#include "tables/dbf/field_text_date.h"

namespace importador {

namespace {

constexpr int32_t kSmallIntMin = -32768;
constexpr int32_t kSmallIntMax = 32767;

// The refusal messages show the text exactly as handed over, blanks included, so that the
// operator can find it in the export file.
[[noreturn]] void RefuseValue(const char* kind, std::string_view text, const FieldDef& f) {
  throw TableError("'" + AnsiToUtf8(text) + "' is not a valid " + kind + " value for field '" +
                   AnsiToUtf8(f.name) + "'");
}

[[noreturn]] void RefuseDate(std::string_view text) {
  throw TableError("''" + AnsiToUtf8(text) + "'' is not a valid date");
}

// The values and the bounds are whole numbers of at most ten digits: they are written as plain
// digits with a leading minus, never with an exponent, a group separator or a decimal part.
[[noreturn]] void RefuseRange(int32_t value, const FieldDef& f) {
  throw TableError(std::to_string(value) + " is not a valid value for field '" +
                   AnsiToUtf8(f.name) + "'. The allowed range is " + std::to_string(kSmallIntMin) +
                   " to " + std::to_string(kSmallIntMax));
}

// A beginning of "False" or "True", any letter case, and nothing else: not even a blank.
bool IsBeginningOf(std::string_view text, std::string_view word) {
  if (text.size() > word.size()) return false;
  for (size_t i = 0; i < text.size(); ++i) {
    if (AsciiLower(text[i]) != word[i]) return false;
  }
  return true;
}

StoreResult StoreDecimal(const FieldDef& f, std::string_view text, const ConversionSettings& s,
                         char* dest) {
  DecimalText value;
  if (!ParseDecimal(text, s.decimal_separator, &value)) RefuseValue("floating point", text, f);
  return FormatFixed(value, f.length, f.decimals, dest) ? StoreResult::kStored
                                                        : StoreResult::kOutOfBounds;
}

StoreResult StoreSmallInt(const FieldDef& f, std::string_view text, char* dest) {
  int32_t value;
  if (!ParseWholeNumber(text, &value)) RefuseValue("integer", text, f);
  if (value < kSmallIntMin || value > kSmallIntMax) RefuseRange(value, f);
  // In range yet too wide for the field (32767 in N4): the table refuses it at Post.
  return FormatWhole(value, f.length, dest) ? StoreResult::kStored : StoreResult::kOutOfBounds;
}

void StoreInteger(const FieldDef& f, std::string_view text, char* dest) {
  int32_t value;
  if (!ParseWholeNumber(text, &value)) RefuseValue("integer", text, f);
  PutU32(dest, static_cast<uint32_t>(value));
}

void StoreDate(const FieldDef& f, std::string_view text, const ConversionSettings& s, char* dest) {
  CivilDate d;
  if (!ParseDate(text, s.current_year, &d)) RefuseDate(text);
  // The engine keeps years below 100 (only written with three or four digits, "0099") in
  // the current era, as 2000 plus the year.
  const int year = d.year < 100 ? 2000 + d.year : d.year;
  char stored[8];
  WriteYyyymmdd(year, d.month, d.day, stored);
  PutPadded(std::string_view(stored, sizeof(stored)), f.length, dest);
}

void StoreLogical(const FieldDef& f, std::string_view text, char* dest) {
  char stored;
  if (IsBeginningOf(text, "false")) {
    stored = 'F';
  } else if (IsBeginningOf(text, "true")) {
    stored = 'T';
  } else {
    RefuseValue("boolean", text, f);
  }
  PutPadded(std::string_view(&stored, 1), f.length, dest);
}

}  // namespace

StoreResult StoreFieldText(const FieldDef& f, std::string_view text, const ConversionSettings& s,
                           char* dest) {
  const FieldKind kind = KindOf(f);
  if (kind == FieldKind::kMemo || kind == FieldKind::kVarchar || kind == FieldKind::kUnsupported) {
    throw std::logic_error("StoreFieldText: field '" + f.name + "' does not take a text");
  }
  if (text.empty()) {
    StoreEmptyField(f, dest);
    return StoreResult::kStored;
  }
  switch (kind) {
    case FieldKind::kCharacter:
      PutPadded(text, f.length, dest);
      break;
    case FieldKind::kDecimal:
      return StoreDecimal(f, text, s, dest);
    case FieldKind::kSmallInt:
      return StoreSmallInt(f, text, dest);
    case FieldKind::kInteger:
      StoreInteger(f, text, dest);
      break;
    case FieldKind::kDate:
      StoreDate(f, text, s, dest);
      break;
    case FieldKind::kLogical:
      StoreLogical(f, text, dest);
      break;
    case FieldKind::kMemo:
    case FieldKind::kVarchar:
    case FieldKind::kUnsupported:
      break;
  }
  return StoreResult::kStored;
}

void StoreEmptyField(const FieldDef& f, char* dest) {
  bool binary;
  switch (f.type) {
    case 'I':
    case 'Y':
    case 'T':
    case 'B':
    // V and Q keep their length in the last byte: zero bytes are the empty value.
    case 'V':
    case 'Q':
    case '0':
      binary = true;
      break;
    case 'M':
    case 'G':
    case 'P':
    case 'W':
      binary = f.length == 4;
      break;
    default:
      binary = false;
      break;
  }
  std::memset(dest, binary ? 0 : ' ', f.length);
}

}  // namespace importador
