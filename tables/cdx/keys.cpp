#include "tables/cdx/keys.h"

#include <bit>
#include <cmath>
#include <cstring>

#include "kit/coding.h"

namespace importador {
namespace cdx {

namespace {

constexpr uint64_t kSignBit = uint64_t{1} << 63;

bool IsBlank(char c) {
  return c == ' ' || c == '\t';
}

// True when the expression is nothing but an integer (I) field.
bool IsIntegerField(const std::string& text, const TableSchema& schema) {
  size_t begin = 0, end = text.size();
  while (begin < end && IsBlank(text[begin])) begin++;
  while (end > begin && IsBlank(text[end - 1])) end--;
  int f = schema.FindField(std::string_view(text).substr(begin, end - begin));
  return f >= 0 && schema.fields[static_cast<size_t>(f)].type == 'I';
}

}  // namespace

void EncodeNumber(double value, uint8_t* out8) {
  if (value == 0) value = 0;  // -0 sorts with +0
  uint64_t bits = std::bit_cast<uint64_t>(value);
  bits = (bits & kSignBit) ? ~bits : bits | kSignBit;
  PutU64BE(out8, bits);
}

double DecodeNumber(const uint8_t* in8) {
  uint64_t bits = GetU64BE(in8);
  bits = (bits & kSignBit) ? bits & ~kSignBit : ~bits;
  return std::bit_cast<double>(bits);
}

void EncodeInteger(int32_t value, uint8_t* out4) {
  uint32_t v = static_cast<uint32_t>(value) ^ 0x80000000u;
  PutU32BE(out4, v);
}

int32_t DecodeInteger(const uint8_t* in4) {
  return static_cast<int32_t>(GetU32BE(in4) ^ 0x80000000u);
}

std::string ResolveKeyType(const Expression& key, const std::string& key_text, uint16_t key_length,
                           const TableSchema& schema, char* key_type, bool* integer_form) {
  *integer_form = false;
  int expected = 8;
  switch (key.type()) {
    case ExprType::kCharacter:
      *key_type = 'C';
      expected = key.width();
      break;
    case ExprType::kNumeric:
      *key_type = 'N';
      if (key_length == 4 && IsIntegerField(key_text, schema)) {
        *integer_form = true;
        expected = 4;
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
      expected = 1;
      break;
  }
  if (key_length != expected) {
    static const char* const kNames[] = {"character", "numeric", "date", "datetime", "logical"};
    return "key length " + std::to_string(key_length) + " does not match its " +
           kNames[static_cast<int>(key.type())] + " expression (" + std::to_string(expected) +
           " bytes)";
  }
  return "";
}

KeyMaker::KeyMaker(std::shared_ptr<const Expression> key, char key_type, bool integer_form,
                   uint16_t key_length)
    : key_(std::move(key)),
      key_type_(key_type),
      integer_form_(integer_form),
      key_length_(key_length) {}

void KeyMaker::Make(const char* record, uint8_t* out) const {
  if (key_type_ == 'C') {
    key_->EvaluateCharacter(record, reinterpret_cast<char*>(out));
    return;
  }
  if (key_type_ == 'L') {
    out[0] = key_->EvaluateLogical(record) ? 'T' : 'F';
    return;
  }
  const double num = key_->EvaluateNumber(record);
  if (integer_form_) {
    double n = std::nearbyint(num);
    if (!(n >= -2147483648.0)) n = -2147483648.0;  // also NaN
    if (n > 2147483647.0) n = 2147483647.0;
    EncodeInteger(static_cast<int32_t>(n), out);
  } else {
    EncodeNumber(num, out);
  }
}

}  // namespace cdx
}  // namespace importador
