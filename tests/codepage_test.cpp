#include "platform/codepage.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

namespace importador {
namespace {

TEST(Cp1252ToUtf8, DecodesEveryRangeOfTheCodePage) {
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"", ""},
      {"Jos\xE9 da Concei\xE7\xE3o", "Jos\xC3\xA9 da Concei\xC3\xA7\xC3\xA3o"},
      {"\x80", "\xE2\x82\xAC"},  // euro sign
      {"\x99", "\xE2\x84\xA2"},  // trade mark
      {"\x9F", "\xC5\xB8"},      // Y with diaeresis
      {"\xA0", "\xC2\xA0"},      // from here on Latin-1
      {"\xC1", "\xC3\x81"},
      {"\xFF", "\xC3\xBF"},
      // The unassigned bytes decode to the C1 controls of the same value.
      {"\x81\x8D\x8F\x90\x9D", "\xC2\x81\xC2\x8D\xC2\x8F\xC2\x90\xC2\x9D"},
  };
  for (const auto& [bytes, utf8] : cases) EXPECT_EQ(Cp1252ToUtf8(bytes), utf8);
}

#ifndef _WIN32
TEST(AnsiToUtf8, IsWindows1252OutsideWindows) {
  EXPECT_EQ(AnsiToUtf8("\x80\xC1\xE7\x81"), "\xE2\x82\xAC\xC3\x81\xC3\xA7\xC2\x81");
}
#endif

}  // namespace
}  // namespace importador
