/*
 * Checks how text becomes the bytes of a table field. PutPadded cuts and pads; StoreFieldText
 * converts by field type, under the decimal separator and current year taken from
 * ConversionSettings; StoreEmptyField writes each type's empty value. Accepted texts are compared
 * byte for byte inside a buffer that has four guard bytes after the field. Refused texts must
 * throw TableError with the exact message, numbers that parse but do not fit return
 * StoreResult::kOutOfBounds, and memo and currency fields throw logic_error.
 */
#include "tables/dbf/field_text.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

#include "kit/error.h"

namespace importador {
namespace {

using namespace std::string_literals;

// The second member is the current year, which supplies the century for years below 100 and the
// year for a date written without one: under 2031, "1/2/05" is 2005, "01/02/099" is 2099 and
// "15/3" falls in 2031.
constexpr ConversionSettings kComma{',', 2031};
constexpr ConversionSettings kPoint{'.', 2031};
// A current year of 1999 puts short years in the 1900s: "1/2/05" becomes 1905, and "29/02/00"
// becomes 1900, which is not a leap year and so is refused.
constexpr ConversionSettings kLastCentury{',', 1999};

FieldDef Def(char type, uint32_t length, uint8_t decimals = 0, std::string name = "CAMPO") {
  FieldDef f;
  f.name = std::move(name);
  f.type = type;
  f.length = length;
  f.decimals = decimals;
  return f;
}

// Stores into a buffer wider than the field, so that a write past the field shows as a
// changed guard byte.
struct Stored {
  StoreResult result;
  std::string bytes;
};

// The four '#' bytes after the field must survive the store; only the field's own bytes are
// returned.
Stored Store(const FieldDef& f, std::string_view text, const ConversionSettings& s) {
  std::string buffer(f.length + 4, '#');
  const StoreResult result = StoreFieldText(f, text, s, buffer.data());
  // The EXPECT fails the calling test, but the result is still returned so that test's own checks
  // run too.
  EXPECT_EQ(buffer.substr(f.length), "####") << "wrote past the field";
  return {result, buffer.substr(0, f.length)};
}

struct AcceptedCase {
  FieldDef field;
  std::string text;
  ConversionSettings settings;
  std::string stored;
};

// Every length of text against every width, each copy moved by a different path: the bytes
// are the text cut to the width and padded with blanks, and nothing past the field changes.
TEST(PutPadded, CutsAndPadsEveryLengthWithinItsField) {
  // Widths and lengths 0 to 40 cover cutting, exact fits, padding and the empty cases; two '#'
  // bytes on each side catch writes outside the field.
  const std::string source = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
  for (uint32_t width = 0; width <= 40; width++) {
    for (size_t length = 0; length <= 40; length++) {
      const std::string text = source.substr(0, length);
      std::string record(2 + width + 2, '#');
      PutPadded(text, width, record.data() + 2);
      std::string want = text.substr(0, width);
      want.resize(width, ' ');
      EXPECT_EQ(record, "##" + want + "##") << "length " << length << " width " << width;
    }
  }
}

TEST(StoreFieldText, StoresAcceptedTexts) {
  const std::vector<AcceptedCase> cases = {
      // Character: bytes unchanged, cut in bytes, blanks kept and padded.
      {Def('C', 5), "abc", kComma, "abc  "},
      {Def('C', 3), "abcdef", kComma, "abc"},
      {Def('C', 4), " a ", kComma, " a  "},
      {Def('C', 2), "\xE7\xE3o", kComma, "\xE7\xE3"},
      {Def('C', 3), "", kComma, "   "},
      // Decimal: the salary texts as the export conversion hands them over.
      {Def('N', 12, 2), "   1500,00", kComma, "     1500.00"},
      {Def('N', 12, 2), "       ,00", kComma, "        0.00"},
      {Def('N', 12, 2), "    150000", kComma, "   150000.00"},
      {Def('N', 8, 2), ",", kComma, "    0.00"},
      {Def('N', 8, 2), " -7 ", kComma, "   -7.00"},
      {Def('N', 8, 2), "+3,5", kComma, "    3.50"},
      {Def('N', 8, 2), "5,", kComma, "    5.00"},
      {Def('N', 8, 2), "-,5", kComma, "   -0.50"},
      {Def('N', 8, 2), "1.5", kPoint, "    1.50"},
      {Def('N', 8, 2), "", kComma, "        "},
      // Rounding is half away from zero on the written digits, not on a double.
      {Def('N', 8, 2), "1,005", kComma, "    1.01"},
      {Def('N', 8, 2), "2,675", kComma, "    2.68"},
      {Def('N', 8, 2), "-2,675", kComma, "   -2.68"},
      {Def('N', 8, 2), "1,00499999", kComma, "    1.00"},
      {Def('N', 8, 2), "9,995", kComma, "   10.00"},
      {Def('N', 8, 2), "-0,004", kComma, "    0.00"},
      {Def('N', 5, 0), "2,5", kComma, "    3"},
      {Def('N', 5, 0), "-2,5", kComma, "   -3"},
      {Def('N', 5, 0), "99999,4", kComma, "99999"},
      {Def('N', 5, 0), "00012", kComma, "   12"},
      {Def('N', 20, 0), "123456789012345678,5", kComma, "  123456789012345679"},
      {Def('N', 10, 4), "0,00005", kComma, "    0.0001"},
      // Exponents move the separator; huge ones only matter when the digits are not zero.
      {Def('N', 8, 2), "1,5E2", kComma, "  150.00"},
      {Def('N', 8, 2), "15e-1", kComma, "    1.50"},
      {Def('N', 8, 2), "125E-5", kComma, "    0.00"},
      {Def('N', 8, 2), "0E99999999999999", kComma, "    0.00"},
      {Def('N', 8, 2), "7E-99999999999999", kComma, "    0.00"},
      {Def('F', 10, 3), "-1,5", kComma, "    -1.500"},
      // Small whole number: N or F without decimals, at most 4 wide.
      {Def('N', 4), "12", kComma, "  12"},
      {Def('N', 4), "  -5", kComma, "  -5"},
      {Def('N', 4), "9999", kComma, "9999"},
      {Def('N', 4), "-0", kComma, "   0"},
      {Def('N', 4), "0009", kComma, "   9"},
      {Def('N', 4), "$1F", kComma, "  31"},
      {Def('N', 4), "x10", kComma, "  16"},
      {Def('N', 4), "0x10", kComma, "  16"},
      {Def('F', 2), "+7", kComma, " 7"},
      {Def('N', 4), "", kComma, "    "},
      // Whole number: 4 bytes little-endian.
      {Def('I', 4), "258", kComma, "\x02\x01\x00\x00"s},
      {Def('I', 4), "-1", kComma, "\xFF\xFF\xFF\xFF"},
      {Def('I', 4), "  2147483647", kComma, "\xFF\xFF\xFF\x7F"},
      {Def('I', 4), "-2147483648", kComma, "\x00\x00\x00\x80"s},
      {Def('I', 4), "-$10", kComma, "\xF0\xFF\xFF\xFF"},
      {Def('I', 4), "0XfF", kComma, "\xFF\x00\x00\x00"s},
      {Def('I', 4), "", kComma, "\x00\x00\x00\x00"s},
      // Date: day/month/year, stored YYYYMMDD.
      {Def('D', 8), "01/02/2024", kComma, "20240201"},
      {Def('D', 8), " 1/ 2/2024", kComma, "20240201"},
      {Def('D', 8), " 5 / 6 / 2024 ", kComma, "20240605"},
      {Def('D', 8), "31/12/1999", kComma, "19991231"},
      {Def('D', 8), "29/02/2024", kComma, "20240229"},
      {Def('D', 8), "29/02/2000", kComma, "20000229"},
      {Def('D', 8), "1/2/24", kComma, "20240201"},
      {Def('D', 8), "1/2/5", kComma, "20050201"},
      {Def('D', 8), "1/2/05", kComma, "20050201"},
      {Def('D', 8), "1/2/05", kLastCentury, "19050201"},
      {Def('D', 8), "15/3", kComma, "20310315"},
      {Def('D', 8), "01/02/0150", kComma, "01500201"},
      {Def('D', 8), "01/02/099", kComma, "20990201"},
      {Def('D', 8), "29/02/0096", kComma, "20960229"},
      {Def('D', 8), "1/2/00024", kComma, "20240201"},
      {Def('D', 8), "31/12/9999", kComma, "99991231"},
      {Def('D', 8), "", kComma, "        "},
      // Logical: any beginning of False or True, any case.
      {Def('L', 1), "f", kComma, "F"},
      {Def('L', 1), "fAlSe", kComma, "F"},
      {Def('L', 1), "TRUE", kComma, "T"},
      {Def('L', 1), "tr", kComma, "T"},
      {Def('L', 1), "", kComma, " "},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(1, c.field.type) + std::to_string(c.field.length) + "." +
                 std::to_string(c.field.decimals) + " '" + c.text + "'");
    // Store also checks the guard bytes, so an accepted text that overran its field fails here.
    const Stored got = Store(c.field, c.text, c.settings);
    EXPECT_EQ(got.result, StoreResult::kStored);
    EXPECT_EQ(got.bytes, c.stored);
  }
}

struct RefusedCase {
  FieldDef field;
  std::string text;
  ConversionSettings settings;
  std::string message;
};

TEST(StoreFieldText, RefusesTextsWithTheKindsMessage) {
  const std::vector<RefusedCase> cases = {
      {Def('N', 12, 2, "SAL_CONT"), "          ", kComma,
       "'          ' is not a valid floating point value for field 'SAL_CONT'"},
      {Def('N', 12, 2, "SAL_CONT"), "1.500,00", kComma,
       "'1.500,00' is not a valid floating point value for field 'SAL_CONT'"},
      {Def('N', 8, 2), "1.5", kComma,
       "'1.5' is not a valid floating point value for field 'CAMPO'"},
      {Def('N', 8, 2), "1,5", kPoint,
       "'1,5' is not a valid floating point value for field 'CAMPO'"},
      {Def('N', 8, 2), "-", kComma, "'-' is not a valid floating point value for field 'CAMPO'"},
      {Def('N', 8, 2), "E5", kComma, "'E5' is not a valid floating point value for field 'CAMPO'"},
      {Def('N', 8, 2), "1E", kComma, "'1E' is not a valid floating point value for field 'CAMPO'"},
      {Def('N', 8, 2), "1E+", kComma,
       "'1E+' is not a valid floating point value for field 'CAMPO'"},
      {Def('N', 8, 2), "1 5", kComma,
       "'1 5' is not a valid floating point value for field 'CAMPO'"},
      {Def('N', 8, 2), "- 1", kComma,
       "'- 1' is not a valid floating point value for field 'CAMPO'"},
      {Def('N', 8, 2), ",,", kComma, "',,' is not a valid floating point value for field 'CAMPO'"},
      {Def('N', 8, 2), "\t1", kComma,
       "'\t1' is not a valid floating point value for field 'CAMPO'"},
      {Def('N', 8, 2), "abc", kComma,
       "'abc' is not a valid floating point value for field 'CAMPO'"},
      // The text and the name are shown decoded from the ANSI code page.
      {Def('N', 8, 2, "PRE\xC7O"), "1\xBD", kComma,
       "'1\xC2\xBD' is not a valid floating point value for field 'PRE\xC3\x87O'"},
      {Def('N', 4, 0, "HORARIO"), "1,5", kComma,
       "'1,5' is not a valid integer value for field 'HORARIO'"},
      {Def('N', 4), "7 ", kComma, "'7 ' is not a valid integer value for field 'CAMPO'"},
      {Def('N', 4), "   ", kComma, "'   ' is not a valid integer value for field 'CAMPO'"},
      {Def('N', 4), "+", kComma, "'+' is not a valid integer value for field 'CAMPO'"},
      {Def('N', 4), "$", kComma, "'$' is not a valid integer value for field 'CAMPO'"},
      {Def('N', 4), "0x", kComma, "'0x' is not a valid integer value for field 'CAMPO'"},
      {Def('N', 4), "$G", kComma, "'$G' is not a valid integer value for field 'CAMPO'"},
      {Def('N', 4), "99999999999", kComma,
       "'99999999999' is not a valid integer value for field 'CAMPO'"},
      {Def('N', 4, 0, "HORARIO"), "40000", kComma,
       "40000 is not a valid value for field 'HORARIO'. The allowed range is -32768 to 32767"},
      {Def('N', 3), "-32769", kComma,
       "-32769 is not a valid value for field 'CAMPO'. The allowed range is -32768 to 32767"},
      {Def('F', 4), "$8000", kComma,
       "32768 is not a valid value for field 'CAMPO'. The allowed range is -32768 to 32767"},
      {Def('I', 4), "2147483648", kComma,
       "'2147483648' is not a valid integer value for field 'CAMPO'"},
      {Def('I', 4), "-2147483649", kComma,
       "'-2147483649' is not a valid integer value for field 'CAMPO'"},
      {Def('I', 4), "$80000000", kComma,
       "'$80000000' is not a valid integer value for field 'CAMPO'"},
      {Def('I', 4), "1e3", kComma, "'1e3' is not a valid integer value for field 'CAMPO'"},
      {Def('I', 4), "- 1", kComma, "'- 1' is not a valid integer value for field 'CAMPO'"},
      {Def('I', 4), "\t1", kComma, "'\t1' is not a valid integer value for field 'CAMPO'"},
      {Def('D', 8), "  /  /    ", kComma, "''  /  /    '' is not a valid date"},
      {Def('D', 8), "00/00/0000", kComma, "''00/00/0000'' is not a valid date"},
      {Def('D', 8), "//", kComma, "''//'' is not a valid date"},
      {Def('D', 8), "29/02/2023", kComma, "''29/02/2023'' is not a valid date"},
      {Def('D', 8), "29/02/1900", kComma, "''29/02/1900'' is not a valid date"},
      {Def('D', 8), "29/02/00", kLastCentury, "''29/02/00'' is not a valid date"},
      {Def('D', 8), "29/02/0099", kComma, "''29/02/0099'' is not a valid date"},
      {Def('D', 8), "31/04/2024", kComma, "''31/04/2024'' is not a valid date"},
      {Def('D', 8), "1/13/2024", kComma, "''1/13/2024'' is not a valid date"},
      {Def('D', 8), "1/2/0000", kComma, "''1/2/0000'' is not a valid date"},
      {Def('D', 8), "1/2/10000", kComma, "''1/2/10000'' is not a valid date"},
      {Def('D', 8), "1/2/", kComma, "''1/2/'' is not a valid date"},
      {Def('D', 8), "1", kComma, "''1'' is not a valid date"},
      {Def('D', 8), "1//2024", kComma, "''1//2024'' is not a valid date"},
      {Def('D', 8), "1/2/2024/", kComma, "''1/2/2024/'' is not a valid date"},
      {Def('D', 8), "1/2/2024x", kComma, "''1/2/2024x'' is not a valid date"},
      {Def('D', 8), "1-2-2024", kComma, "''1-2-2024'' is not a valid date"},
      {Def('L', 1, 0, "ATIVO"), "yes", kComma,
       "'yes' is not a valid boolean value for field 'ATIVO'"},
      {Def('L', 1), " t", kComma, "' t' is not a valid boolean value for field 'CAMPO'"},
      {Def('L', 1), "true ", kComma, "'true ' is not a valid boolean value for field 'CAMPO'"},
      {Def('L', 1), "falsey", kComma, "'falsey' is not a valid boolean value for field 'CAMPO'"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(1, c.field.type) + std::to_string(c.field.length) + " '" + c.text +
                 "'");
    // No guard bytes here, because only the exception is checked; an exception other than
    // TableError escapes and fails the test.
    std::string buffer(c.field.length, '#');
    try {
      StoreFieldText(c.field, c.text, c.settings, buffer.data());
      ADD_FAILURE() << "accepted";
    } catch (const TableError& e) {
      EXPECT_EQ(std::string(e.what()), c.message);
    }
  }
}

// Valid numbers that the field is too narrow for, once rounded.
TEST(StoreFieldText, ReportsNumbersWiderThanTheirField) {
  // Each value is valid but too wide once rounded: "-1000" needs 5 bytes in N4, "99,995" rounds to
  // 100.00, which needs 6 bytes in N5.2, and "32767" is within the small-integer range yet has
  // five digits for a 4-wide field.
  const std::vector<std::pair<FieldDef, std::string>> cases = {
      {Def('N', 5), "123456"}, {Def('N', 4), "32767"},    {Def('N', 4), "-1000"},
      {Def('N', 3), "-100"},   {Def('N', 5, 2), "100"},   {Def('N', 5, 2), "99,995"},
      {Def('N', 5, 2), "-10"}, {Def('N', 12, 2), "1E10"}, {Def('N', 8, 2), "1E99999999999"},
  };
  for (const auto& [field, text] : cases) {
    SCOPED_TRACE(std::string(1, field.type) + std::to_string(field.length) + " '" + text + "'");
    EXPECT_EQ(Store(field, text, kComma).result, StoreResult::kOutOfBounds);
  }
}

TEST(StoreFieldText, MemoAndUnsupportedFieldsTakeNoText) {
  char buffer[10];
  // A memo field takes no text and a Y field has no text reading, so both throw logic_error before
  // any byte is written.
  EXPECT_THROW(StoreFieldText(Def('M', 10), "x", kComma, buffer), std::logic_error);
  EXPECT_THROW(StoreFieldText(Def('Y', 8), "1", kComma, buffer), std::logic_error);
}

// C, N, D, L and a 10-wide M field are blanked; I, Y, T, B, V and a 4-wide M field get zero bytes,
// so an M field's empty value depends on its length.
TEST(StoreEmptyField, UsesBlanksOrZeroBytesByType) {
  const std::vector<std::pair<FieldDef, std::string>> cases = {
      {Def('C', 3), "   "},
      {Def('N', 5, 2), "     "},
      {Def('D', 8), "        "},
      {Def('L', 1), " "},
      {Def('M', 10), "          "},
      {Def('M', 4), std::string(4, '\0')},
      {Def('I', 4), std::string(4, '\0')},
      {Def('Y', 8), std::string(8, '\0')},
      {Def('T', 8), std::string(8, '\0')},
      {Def('B', 8), std::string(8, '\0')},
      {Def('V', 6), std::string(6, '\0')},
  };
  for (const auto& [field, stored] : cases) {
    SCOPED_TRACE(std::string(1, field.type) + std::to_string(field.length));
    std::string buffer(field.length, '#');
    StoreEmptyField(field, buffer.data());
    EXPECT_EQ(buffer, stored);
  }
}

}  // namespace
}  // namespace importador
