// Index keys of numbers and dates: bytes that sort like the values, and back.
#include <gtest/gtest.h>

#include <climits>
#include <cstdint>
#include <string>

#include "tables/cdx/keys.h"

namespace importador {
namespace {

// Each expected key is spelled out byte by byte, and 0 and -0.0 expect the same key.
TEST(CdxKeys, NumbersBecomeBytesThatSortLikeTheValues) {
  struct Case {
    double value;
    const char* bytes;
  } cases[] = {
      {7, "\xC0\x1C\x00\x00\x00\x00\x00\x00"},       {30, "\xC0\x3E\x00\x00\x00\x00\x00\x00"},
      {42, "\xC0\x45\x00\x00\x00\x00\x00\x00"},      {-100, "\x3F\xA6\xFF\xFF\xFF\xFF\xFF\xFF"},
      {-1.5, "\x40\x07\xFF\xFF\xFF\xFF\xFF\xFF"},    {123.45, "\xC0\x5E\xDC\xCC\xCC\xCC\xCC\xCD"},
      {0, "\x80\x00\x00\x00\x00\x00\x00\x00"},       {-0.0, "\x80\x00\x00\x00\x00\x00\x00\x00"},
      {2451545, "\xC1\x42\xB4\x2C\x80\x00\x00\x00"},  // 2000-01-01
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.value);
    uint8_t key[8];
    cdx::EncodeNumber(c.value, key);
    // Both strings are built with an explicit length, because the keys hold zero bytes that would
    // end a plain C string early.
    EXPECT_EQ(std::string(reinterpret_cast<char*>(key), 8), std::string(c.bytes, 8));
    // Decoding must give the value back. For -0.0 this passes because EXPECT_EQ compares doubles
    // with ==, and 0.0 == -0.0.
    EXPECT_EQ(cdx::DecodeNumber(key), c.value);
  }
  // The smallest and largest int32 expect the all-zero and all-0xFF keys, so byte order follows
  // numeric order across the sign.
  struct IntCase {
    int32_t value;
    const char* bytes;
  } ints[] = {{-100, "\x7F\xFF\xFF\x9C"},
              {5, "\x80\x00\x00\x05"},
              {INT32_MIN, "\x00\x00\x00\x00"},
              {INT32_MAX, "\xFF\xFF\xFF\xFF"}};
  for (const IntCase& c : ints) {
    SCOPED_TRACE(c.value);
    uint8_t key[4];
    cdx::EncodeInteger(c.value, key);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(key), 4), std::string(c.bytes, 4));
    EXPECT_EQ(cdx::DecodeInteger(key), c.value);
  }
}

}  // namespace
}  // namespace importador
