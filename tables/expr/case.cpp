#include "tables/expr/case.h"

#include <array>
#include <cstdint>
#include <cstring>

#include "kit/bytes.h"

namespace importador {

namespace {

using CaseTable = std::array<unsigned char, 256>;

// Lower-case byte -> upper-case byte. Not letters of a pair: 0xDF (sharp s, no capital
// in the code page), 0xF7 and 0xD7 (division and multiplication signs).
constexpr bool IsLowerLetter(int c) {
  return (c >= 'a' && c <= 'z') || (c >= 0xE0 && c <= 0xFE && c != 0xF7) || c == 0x9A ||
         c == 0x9C || c == 0x9E || c == 0xFF;
}

constexpr int ToUpper(int c) {
  switch (c) {
    case 0x9A:
      return 0x8A;
    case 0x9C:
      return 0x8C;
    case 0x9E:
      return 0x8E;
    case 0xFF:
      return 0x9F;
    default:
      return c - 0x20;
  }
}

constexpr CaseTable BuildUpper() {
  CaseTable t{};
  for (int c = 0; c < 256; ++c)
    t[c] = static_cast<unsigned char>(IsLowerLetter(c) ? ToUpper(c) : c);
  return t;
}

constexpr CaseTable BuildLower() {
  CaseTable t{};
  for (int c = 0; c < 256; ++c) t[c] = static_cast<unsigned char>(c);
  for (int c = 0; c < 256; ++c) {
    if (IsLowerLetter(c)) t[ToUpper(c)] = static_cast<unsigned char>(c);
  }
  return t;
}

constexpr CaseTable kUpper = BuildUpper();
constexpr CaseTable kLower = BuildLower();

}  // namespace

const unsigned char* UpperTable() {
  return kUpper.data();
}
const unsigned char* LowerTable() {
  return kLower.data();
}

namespace {

// The tables' ASCII halves move only the letters, by 0x20: eight bytes of ASCII then map at
// once, which is what most keys of an index over names are made of.
constexpr bool ShiftsAsciiLetters(const CaseTable& t, int from, int to) {
  for (int c = 0; c < 128; ++c) {
    int want = c >= from && c <= to ? c ^ 0x20 : c;
    if (t[c] != want) return false;
  }
  return true;
}
static_assert(ShiftsAsciiLetters(kUpper, 'a', 'z'));
static_assert(ShiftsAsciiLetters(kLower, 'A', 'Z'));

}  // namespace

void MapBytes(const unsigned char* table, char* text, int length) {
  int i = 0;
  if (table == kUpper.data() || table == kLower.data()) {
    const int from = table == kUpper.data() ? 'a' : 'A';
    for (; i + 8 <= length; i += 8) {
      uint64_t v = LoadWord(text + i);
      if (AnyTopBit(v)) {  // the code page's own letters: the table
        for (int k = i; k < i + 8; ++k)
          text[k] = static_cast<char>(table[static_cast<unsigned char>(text[k])]);
        continue;
      }
      v = FlipBit5InRange(v, static_cast<uint8_t>(from), static_cast<uint8_t>(from + 25));
      std::memcpy(text + i, &v, 8);
    }
  }
  for (; i < length; ++i) {
    text[i] = static_cast<char>(table[static_cast<unsigned char>(text[i])]);
  }
}

}  // namespace importador
