// Word-at-a-time byte tricks: eight bytes of a text taken as one 64-bit number, so that one
// comparison does the work of eight. Each function gives exactly what the plain
// loop over the bytes named beside it gives (tests/bytes_test.cpp holds them to those loops);
// they live here, not in the helpers that use them, so that each is proven once.
#ifndef IMPORTADOR_KIT_BYTES_H_
#define IMPORTADOR_KIT_BYTES_H_

#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>

namespace importador {

// 0x01 in every byte: times a byte value, that value in every byte. A byte is below 256, so
// the product of each lane stays in its lane.
inline constexpr uint64_t kEveryByteOne = 0x0101010101010101ull;

// The eight bytes at `p` in the machine's byte order. Through memcpy: `p` needs no alignment
// and the compilers make it one load.
inline uint64_t LoadWord(const void* p) {
  uint64_t v;
  std::memcpy(&v, p, 8);
  return v;
}

// A word whose eight bytes are all `b`.
constexpr uint64_t EveryByte(uint8_t b) {
  return kEveryByteOne * b;
}

// How many of the bytes of `v`, from the least significant up, are zero before the first
// that is not; 8 when `v` is 0. Plain loop: while the low byte is 0, shift it out. The zero
// bits below the lowest set bit, in whole bytes: a byte is zero when all its 8 bits are.
constexpr int LowZeroBytes(uint64_t v) {
  return std::countr_zero(v) / 8;
}
// The same from the most significant byte.
constexpr int HighZeroBytes(uint64_t v) {
  return std::countl_zero(v) / 8;
}

// Where, in memory order, two words read by LoadWord first differ. Their exclusive or is zero
// in the bytes they share; memory's first byte is the least significant on a little-endian
// machine and the most significant on a big-endian one.
// REQUIRES: a != b.
constexpr int FirstDifferentByte(uint64_t a, uint64_t b) {
  return std::endian::native == std::endian::little ? LowZeroBytes(a ^ b) : HighZeroBytes(a ^ b);
}

// The length of p[0, n) without the whole words of `b` at its end: n less 8 for each
// 8 bytes from the end that are all `b`, stopping at the first word that is not (or when
// fewer than 8 bytes are left). The caller drops what is left of the run byte by byte.
inline size_t DropTrailingWordsOf(const void* p, size_t n, uint8_t b) {
  const uint64_t all_b = EveryByte(b);
  const unsigned char* s = static_cast<const unsigned char*>(p);
  while (n >= 8 && LoadWord(s + n - 8) == all_b) n -= 8;
  return n;
}

// How many leading bytes a[0, limit) and b[0, limit) have in common. Plain loop: count while
// a[i] == b[i].
inline size_t SameLeadingBytes(const void* a, const void* b, size_t limit) {
  const unsigned char* x = static_cast<const unsigned char*>(a);
  const unsigned char* y = static_cast<const unsigned char*>(b);
  size_t n = 0;
  for (; n + 8 <= limit; n += 8) {
    const uint64_t u = LoadWord(x + n), v = LoadWord(y + n);
    if (u != v) return n + static_cast<size_t>(FirstDifferentByte(u, v));
  }
  while (n < limit && x[n] == y[n]) n++;
  return n;
}

// Copies n bytes that do not overlap, as memcpy does. Texts of 4 to 16 bytes, most of those a
// record is made of, go as two overlapping loads and stores of a word (or half a word): the
// first and the last 8 (or 4) bytes, which between them cover all n. No library call.
inline void CopyFewBytes(char* dest, const char* src, size_t n) {
  if (n >= 8 && n <= 16) {
    const uint64_t head = LoadWord(src), tail = LoadWord(src + n - 8);
    std::memcpy(dest, &head, 8);
    std::memcpy(dest + n - 8, &tail, 8);
  } else if (n >= 4 && n < 8) {
    uint32_t head, tail;
    std::memcpy(&head, src, 4);
    std::memcpy(&tail, src + n - 4, 4);
    std::memcpy(dest, &head, 4);
    std::memcpy(dest + n - 4, &tail, 4);
  } else if (n < 4) {
    for (size_t i = 0; i < n; i++) dest[i] = src[i];
  } else {
    std::memcpy(dest, src, n);
  }
}

}  // namespace importador

#endif  // IMPORTADOR_KIT_BYTES_H_
