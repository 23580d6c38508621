/*
 * Turns record values into index key bytes and turns stored keys back into readable text.
 * ResolveKeyType checks a tag's header key length against the expression's type and picks the
 * key's form: an 8-byte order-preserving double for numbers, dates and datetimes, a 4-byte
 * sign-flipped integer, the expression's character width, or one logical byte. KeyMaker::Make then
 * writes each record's key in that form. When the tag keeps a NULL marker, the key starts with a
 * marker byte, and the bits from NullBitsRead decide whether the key is NULL. KeyText must be
 * given the same type and integer form that encoding used.
 */
#include "tables/cdx/keys.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "kit/calendar.h"
#include "kit/coding.h"
#include "platform/codepage.h"
#include "tables/cdx/format.h"

namespace importador {
namespace cdx {

namespace {

constexpr uint64_t kSignBit = uint64_t{1} << 63;

bool IsBlank(char c) {
  return c == ' ' || c == '\t';
}

// True when the expression is nothing but an integer (I) field.
bool IsIntegerField(const std::string& text, const TableSchema& schema) {
  // Blanks and tabs are trimmed on both ends, so " salario " still names a field; any longer
  // expression fails FindField.
  size_t begin = 0, end = text.size();
  while (begin < end && IsBlank(text[begin])) begin++;
  while (end > begin && IsBlank(text[end - 1])) end--;
  int f = schema.FindField(std::string_view(text).substr(begin, end - begin));
  return f >= 0 && schema.fields[static_cast<size_t>(f)].type == 'I';
}

}  // namespace

void EncodeNumber(double value, uint8_t* out8) {
  // Without this, -0.0 has its sign bit set and would be inverted to 0x7FFF..., a key just below
  // +0's 0x8000....
  if (value == 0) value = 0;  // -0 sorts with +0
  uint64_t bits = std::bit_cast<uint64_t>(value);
  // For example, 1.0 (0x3FF0...) becomes 0xBFF0..., -1.0 (0xBFF0...) becomes 0x400F..., and -2.0
  // (0xC000...) becomes 0x3FFF..., so big-endian byte order follows the values.
  bits = (bits & kSignBit) ? ~bits : bits | kSignBit;
  PutU64BE(out8, bits);
}

double DecodeNumber(const uint8_t* in8) {
  uint64_t bits = GetU64BE(in8);
  // A set top bit can only come from a non-negative value, so only that bit is flipped back;
  // otherwise every bit is inverted again.
  bits = (bits & kSignBit) ? bits & ~kSignBit : ~bits;
  return std::bit_cast<double>(bits);
}

void EncodeInteger(int32_t value, uint8_t* out4) {
  // For example, -1 becomes 0x7FFFFFFF, 0 becomes 0x80000000, and INT32_MIN becomes 0, so byte
  // comparison of the big-endian result orders the keys numerically.
  uint32_t v = static_cast<uint32_t>(value) ^ 0x80000000u;
  PutU32BE(out4, v);
}

int32_t DecodeInteger(const uint8_t* in4) {
  return static_cast<int32_t>(GetU32BE(in4) ^ 0x80000000u);
}

std::string ResolveKeyType(const Expression& key, const std::string& key_text, uint16_t key_length,
                           bool null_marker, const TableSchema& schema, char* key_type,
                           bool* integer_form) {
  *integer_form = false;
  const int marker = null_marker ? 1 : 0;
  // This default covers numeric, date and datetime keys; character keys take the expression's
  // width instead.
  int expected = kNumberKeyLength;
  switch (key.type()) {
    case ExprType::kCharacter:
      *key_type = 'C';
      expected = key.width();
      break;
    case ExprType::kNumeric:
      *key_type = 'N';
      if (key_length == kIntegerKeyLength + marker && IsIntegerField(key_text, schema)) {
        *integer_form = true;
        expected = kIntegerKeyLength;
      }
      break;
    case ExprType::kDate:
      *key_type = 'D';
      break;
    case ExprType::kDateTime:
      *key_type = 'T';
      break;
    case ExprType::kLogical:
      *key_type = 'L';
      expected = kLogicalKeyLength;
      break;
  }
  static const char* const kNames[] = {"texto", "número", "data", "data e hora", "lógico"};
  // For a C(10) expression with a marker, the header length must be 11.
  if (null_marker && key_length != expected + 1) {
    return "o tamanho da chave, " + std::to_string(key_length) +
           " bytes, não é o da expressão mais o byte que marca NULL (" + std::to_string(expected) +
           " + 1 bytes): a etiqueta não segue o formato de chave "
           "de campo que aceita NULL e não pode ser refeita";
  }
  if (!null_marker && key_length != expected) {
    return "o tamanho da chave, " + std::to_string(key_length) +
           " bytes, não é o da expressão, que dá " + kNames[static_cast<int>(key.type())] + " de " +
           std::to_string(expected) +
           " bytes: a etiqueta não pode ser refeita; recrie o índice no programa que o criou";
  }
  return "";
}

std::vector<NullBit> NullBitsRead(const std::string& text, const TableSchema& schema) {
  std::vector<NullBit> bits;
  if (schema.null_flags_field < 0) return bits;
  const FieldDef& flags = schema.fields[static_cast<size_t>(schema.null_flags_field)];
  for (size_t i = 0; i < schema.fields.size(); i++) {
    const FieldDef& f = schema.fields[i];
    if (f.null_bit < 0) continue;
    // Only the tested field is renamed in the copy; every other field keeps its name.
    std::vector<FieldDef> without = schema.fields;
    without[i].name = "\x01";  // no expression can name it
    try {
      // If the text fails to compile even with all fields named, each nullable field lands here
      // and is counted as read.
      Expression::Compile(text, without);
      continue;  // compiles without the field: does not read it
    } catch (const ExprError&) {
    }
    // For example, null_bit 10 gives the byte at the flags field's offset + 1 with mask 0x04.
    bits.push_back({flags.offset + static_cast<uint32_t>(f.null_bit / 8),
                    static_cast<uint8_t>(1u << (f.null_bit % 8))});
  }
  return bits;
}

KeyMaker::KeyMaker(std::shared_ptr<const Expression> key, char key_type, bool integer_form,
                   uint16_t key_length, bool null_marker, std::vector<NullBit> null_bits)
    : key_(std::move(key)),
      key_type_(key_type),
      integer_form_(integer_form),
      key_length_(key_length),
      null_marker_(null_marker),
      null_bits_(std::move(null_bits)) {}

void KeyMaker::Make(const char* record, uint8_t* out) const {
  if (null_marker_) {
    bool null = false;
    for (const NullBit& b : null_bits_)
      if (static_cast<uint8_t>(record[b.byte]) & b.mask) null = true;
    if (null) {
      // The value's bytes mean nothing: NULL keys are all alike and sort by record number.
      out[0] = kNullMarkerNull;
      // The rest is filled with the type's pad byte, so every NULL key of a tag has identical
      // bytes.
      std::memset(out + 1, PadFor(key_type_), key_length_ - 1u);
      return;
    }
    out[0] = kNullMarkerPresent;
    // From here the value takes the remaining key_length - 1 bytes.
    out++;
  }
  if (key_type_ == 'C') {
    key_->EvaluateCharacter(record, reinterpret_cast<char*>(out));
    return;
  }
  if (key_type_ == 'L') {
    // 'F' (0x46) is below 'T' (0x54), so false keys sort first.
    out[0] = key_->EvaluateLogical(record) ? 'T' : 'F';
    return;
  }
  const double num = key_->EvaluateNumber(record);
  if (integer_form_) {
    // nearbyint uses the current rounding mode, which rounds halves to even by default: 2.5
    // becomes 2.
    double n = std::nearbyint(num);
    // NaN fails every comparison, so it lands on INT32_MIN; together with the next line, this
    // keeps the cast to int32_t within range (3e9 becomes 2147483647).
    if (!(n >= -2147483648.0)) n = -2147483648.0;  // also NaN
    if (n > 2147483647.0) n = 2147483647.0;
    EncodeInteger(static_cast<int32_t>(n), out);
  } else {
    EncodeNumber(num, out);
  }
}

std::string KeyText(const uint8_t* key, uint16_t key_length, char key_type, bool integer_form,
                    bool null_marker) {
  if (null_marker) {
    // With a marker, an empty key also reads as NULL.
    if (key_length == 0 || key[0] == kNullMarkerNull) return ".NULL.";
    key++;
    key_length--;
  }
  char buf[64];
  switch (key_type) {
    case 'C': {
      size_t n = key_length;
      while (n > 0 && key[n - 1] == ' ') n--;
      // A key made of binary bytes (BINTOC, CHR) cannot be shown as text: its control bytes
      // would reach the console and the message boxes as they are. Its bytes in hexadecimal
      // still tell one key from another.
      if (std::any_of(key, key + n, [](uint8_t c) { return c < 0x20 || c == 0x7F; })) {
        // Only the trimmed bytes are shown: bytes 01 41 become "0x0141".
        std::string hex = "0x";
        for (size_t i = 0; i < n; i++) {
          std::snprintf(buf, sizeof buf, "%02X", key[i]);
          hex += buf;
        }
        return hex;
      }
      // Bytes are taken as the ANSI code page and converted to UTF-8.
      return AnsiToUtf8(std::string_view(reinterpret_cast<const char*>(key), n));
    }
    case 'L':
      return key_length > 0 && key[0] == 'T' ? ".T." : ".F.";
    case 'D':
    case 'T': {
      // A key too short to hold a double reads as 0, which shows as an empty date.
      const double value = key_length >= kNumberKeyLength ? DecodeNumber(key) : 0;
      if (value <= 0) return "(data vazia)";
      // The whole part is the Julian day; the fraction is the time of day.
      const long day = static_cast<long>(std::floor(value));
      int y, m, d;
      FromJulianDay(day, &y, &m, &d);
      std::snprintf(buf, sizeof buf, "%02d/%02d/%04d", d, m, y);
      std::string text = buf;
      if (key_type == 'T') {
        // A fraction of 0.5 gives 43200000 ms, shown as 12:00:00; a fraction that rounds to a full
        // day shows 24:00:00.
        long ms = std::lround((value - day) * 86400000.0);
        std::snprintf(buf, sizeof buf, " %02ld:%02ld:%02ld", ms / 3600000, ms / 60000 % 60,
                      ms / 1000 % 60);
        text += buf;
      }
      return text;
    }
    default:
      // A key shorter than 4 bytes falls through to the next check and gives "".
      if (integer_form && key_length >= kIntegerKeyLength)
        return std::to_string(DecodeInteger(key));
      if (key_length < kNumberKeyLength) return "";
      // %.15g keeps 15 significant digits, so 0.1 prints as "0.1".
      std::snprintf(buf, sizeof buf, "%.15g", DecodeNumber(key));
      return buf;
  }
}

}  // namespace cdx
}  // namespace importador
