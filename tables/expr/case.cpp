#include "tables/expr/case.h"

#include <array>
#include <cstdint>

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

// One table lookup a byte. Eight bytes of ASCII letters at a time (flipping their 0x20 bit in
// one word) measured nothing at 1,000,000 employee lines, whose 50-byte names all go through
// UPPER() for their tag: between 5% less and 4% more CPU time in four runs, load 7 to 10.
void MapBytes(const unsigned char* table, char* text, int length) {
  for (int i = 0; i < length; ++i) {
    text[i] = static_cast<char>(table[static_cast<unsigned char>(text[i])]);
  }
}

}  // namespace importador
