// The word-at-a-time byte tricks against the plain loops over the bytes that they replace: a
// table of texts around the word's edges (lengths 0 to 17, the byte looked for at each place,
// bytes with the top bit set, zero bytes), every result compared with the loop's.
#include "kit/bytes.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

namespace importador {
namespace {

size_t PlainDropTrailingWordsOf(const std::string& s, uint8_t b) {
  size_t n = s.size();
  while (n >= 8 && s.compare(n - 8, 8, std::string(8, static_cast<char>(b))) == 0) n -= 8;
  return n;
}

size_t PlainSameLeadingBytes(const std::string& a, const std::string& b, size_t limit) {
  size_t n = 0;
  while (n < limit && a[n] == b[n]) n++;
  return n;
}

// Texts of every length to 17 made of `fill`, each with one other byte at one place, and the
// plain text; with fill and other byte the pairs the callers meet (blanks around letters,
// zero pads around digits, a code page letter among blanks).
std::vector<std::string> Texts() {
  const char fills[] = {' ', '\0', '0'};
  const char others[] = {'A', ' ', '\0', '\xC9', '\x80', '\x7F', '\x1F'};
  std::vector<std::string> texts;
  for (char fill : fills) {
    for (size_t n = 0; n <= 17; n++) {
      texts.push_back(std::string(n, fill));
      for (char other : others) {
        if (other == fill) continue;
        for (size_t at = 0; at < n; at++) {
          std::string s(n, fill);
          s[at] = other;
          texts.push_back(s);
        }
      }
    }
  }
  return texts;
}

TEST(BytesTest, DropTrailingWordsOfIsThePlainLoop) {
  for (const std::string& s : Texts()) {
    for (uint8_t b : {uint8_t{' '}, uint8_t{0}, uint8_t{'0'}}) {
      EXPECT_EQ(DropTrailingWordsOf(s.data(), s.size(), b), PlainDropTrailingWordsOf(s, b))
          << "text of " << s.size() << " bytes, byte " << int{b};
    }
  }
}

TEST(BytesTest, SameLeadingBytesIsThePlainLoop) {
  const std::vector<std::string> texts = Texts();
  // Each text against the same-length texts of its own fill: the difference at each place,
  // under every limit, including limits that end inside and past a word.
  for (const std::string& a : texts) {
    for (const std::string& b : texts) {
      if (a.size() != b.size() || a.empty() || a.front() != b.front()) continue;
      for (size_t limit = 0; limit <= a.size(); limit++) {
        ASSERT_EQ(SameLeadingBytes(a.data(), b.data(), limit), PlainSameLeadingBytes(a, b, limit))
            << "length " << a.size() << " limit " << limit;
      }
    }
  }
}

TEST(BytesTest, FirstDifferentByteIsTheFirstInMemoryOrder) {
  for (int at = 0; at < 8; at++) {
    for (int later = at; later < 8; later++) {
      std::string a(8, 'x'), b(8, 'x');
      b[at] = 'y';
      b[later] = 'z';
      EXPECT_EQ(FirstDifferentByte(LoadWord(a.data()), LoadWord(b.data())), at);
    }
  }
}

TEST(BytesTest, ZeroBytesAreThePlainLoops) {
  for (int at = 0; at < 8; at++) {
    for (int c : {0x01, 0x7F, 0x80, 0xFF}) {
      const uint64_t v = uint64_t(c) << (8 * at);
      EXPECT_EQ(LowZeroBytes(v), at);
      EXPECT_EQ(HighZeroBytes(v), 7 - at);
    }
  }
  EXPECT_EQ(LowZeroBytes(0), 8);
  EXPECT_EQ(HighZeroBytes(0), 8);
}

// Every length to 40, each copied into the middle of a buffer: the bytes are the source's and
// nothing either side changes.
TEST(BytesTest, CopyFewBytesIsMemcpy) {
  const std::string source = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
  for (size_t n = 0; n <= 40; n++) {
    std::string out(n + 4, '#');
    CopyFewBytes(out.data() + 2, source.data(), n);
    EXPECT_EQ(out, "##" + source.substr(0, n) + "##") << n << " bytes";
  }
}

}  // namespace
}  // namespace importador
