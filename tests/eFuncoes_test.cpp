#include "kit/eFuncoes.h"

#include <gtest/gtest.h>

#include <string>

namespace importador {
namespace {

TEST(TamanhoTest, CountsBytes) {
  EXPECT_EQ(Tamanho(""), 0);
  EXPECT_EQ(Tamanho("Jos\xC9 "), 5);  // one byte a character, trailing blank counted
}

TEST(TiraEspacosTest, Cases) {
  struct Case {
    std::string in;
    std::string want;
  };
  const Case cases[] = {
      {"", ""},
      {"     ", ""},
      {"  JOS\xC9  DA SILVA  ", "JOS\xC9  DA SILVA"},  // inner blanks stay
      {"\t\r\nx\x01\x1F", "x"},                        // every control character counts
      {std::string("\0a\0", 3), "a"},
      {"\xA0x\xA0", "\xA0x\xA0"},  // no-break space (160) is above 32: kept
      {"\xC9", "\xC9"},            // accented letters are not mistaken for control bytes
      // Padding longer than a word: whole words of blanks, then what is left byte by byte.
      {"MARIA" + std::string(45, ' '), "MARIA"},
      {std::string(16, ' '), ""},
      {"X" + std::string(7, ' ') + "\t" + std::string(8, ' '), "X"},
      {"AB\x01" + std::string(8, ' '), "AB"},
      {std::string(9, ' ') + "Y" + std::string(9, ' '), "Y"},
  };
  for (const Case& c : cases) EXPECT_EQ(TiraEspacos(c.in), c.want) << "in=[" << c.in << "]";
}

TEST(ReplicaTest, Cases) {
  EXPECT_EQ(Replica('x', 3), "xxx");
  EXPECT_EQ(Replica(' ', 0), "");
  EXPECT_EQ(Replica(' ', -2), "");
}

TEST(AlinhaDireitaTest, Cases) {
  struct Case {
    std::string in;
    int width;
    std::string want;
  };
  const Case cases[] = {
      {"7", 3, "  7"},
      // The blank counts for the padding, then is trimmed away.
      {" ", 3, "  "},
      {"", 3, "   "},
      {" 7", 3, " 7"},
      // Shorter than the width: the blanks were counted before trimming.
      {"1 ", 3, " 1"},
      {"ab ", 3, "ab"},
      {"12345", 3, "123"},
      {"7", 0, ""},
      {"7", -1, ""},
  };
  std::string out = "left from before";  // one text for every case, as the import keeps it
  for (const Case& c : cases) {
    EXPECT_EQ(AlinhaDireita(c.in, c.width), c.want) << "in=[" << c.in << "] width=" << c.width;
    AlinhaDireita(c.in, c.width, &out);
    EXPECT_EQ(out, c.want) << "in=[" << c.in << "] width=" << c.width;
  }
}

}  // namespace
}  // namespace importador
