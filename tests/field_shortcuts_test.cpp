// The shortcuts for dates and salaries against the general conversion: wherever a shortcut
// takes a value, the field's bytes are those the general way writes; what it declines goes the
// general way, so a decline is never wrong, only slower.
#include "import/field_shortcuts.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

#include "kit/error.h"

namespace importador {
namespace {

FieldDef Def(char type, uint32_t length, uint8_t decimals) {
  return FieldDef{"F", type, length, decimals};
}

// The general way: the layout's text, then the field's reading of it, over a field of '#'.
// "" when it refuses the value.
std::string General(const ExportLine& line, const LayoutField& f, const FieldDef& def,
                    const ConversionSettings& s) {
  std::string out(def.length, '#');
  std::string scratch;
  std::string_view text;
  if (!TakeFieldText(line, f, &scratch, &text)) return out;  // left alone
  try {
    if (StoreFieldText(def, text, s, out.data()) != StoreResult::kStored) return "";
  } catch (const TableError&) {
    return "";
  }
  return out;
}

struct Case {
  const char* raw;
  bool taken;  // the shortcut should take it, not only may
};

void ExpectSameAsGeneral(const LayoutField& f, const FieldDef& def, const ConversionSettings& s,
                         const std::vector<Case>& cases) {
  for (const Case& c : cases) {
    // The value in the middle of a line, as the export has it.
    std::string text(static_cast<size_t>(f.position - 1), 'x');
    text.append(c.raw).append("yy");
    ExportLine line(text);
    std::string out(def.length, '#');
    bool taken = StoreByShortcut(line, f, def, s, out.data());
    EXPECT_EQ(taken, c.taken) << '"' << c.raw << '"';
    if (!taken) {
      EXPECT_EQ(out, std::string(def.length, '#')) << "declined yet written: " << c.raw;
      continue;
    }
    std::string general = General(line, f, def, s);
    EXPECT_NE(general, "") << "taken, yet the general way refuses " << '"' << c.raw << '"';
    EXPECT_EQ(out, general) << '"' << c.raw << '"';
  }
}

TEST(FieldShortcutsTest, Dates) {
  const std::vector<Case> cases = {
      {"01012020", true},  {"31122026", true},  {"29022024", true},  {"29022000", true},
      {"15071999", true},  {"01011000", true},  {"31129999", true},  {"30042023", true},
      {"29022023", false}, {"29021900", false}, {"31042023", false}, {"00012020", false},
      {"01002020", false}, {"01132020", false}, {"01010099", false}, {"01010000", false},
      {"0101 020", false}, {" 1012020", false}, {"01/01/20", false}, {"0101202", false},
  };
  ConversionSettings s;
  s.current_year = 2026;
  for (Conversion c : {Conversion::kDate, Conversion::kDateUnlessBlank}) {
    ExpectSameAsGeneral({"dt", 57, 8, c}, Def('D', 8, 0), s, cases);
  }
  // No date: refused where one is required, the field left alone where it may be missing.
  ExpectSameAsGeneral({"dt", 57, 8, Conversion::kDate}, Def('D', 8, 0), s,
                      {{"        ", false}, {" \t      ", false}});
  ExpectSameAsGeneral({"dt", 57, 8, Conversion::kDateUnlessBlank}, Def('D', 8, 0), s,
                      {{"        ", true}, {" \t      ", true}, {"      1 ", false}});
  // A character field takes the text as it is written: no shortcut.
  std::string out(10, '#');
  std::string text(56, 'x');
  text.append("01012020");
  EXPECT_FALSE(StoreByShortcut(ExportLine(text), {"dt", 57, 8, Conversion::kDate}, Def('C', 10, 0),
                               s, out.data()));
}

TEST(FieldShortcutsTest, Salaries) {
  const std::vector<Case> common = {
      {"0001500.00", true}, {"0020062.76", true}, {"1234567.89", true}, {"0000000.00", true},
      {"0000000.05", true}, {"0000001.00", true}, {"9999999.99", true}, {"1000000.00", true},
  };
  const std::vector<Case> odd = {
      {"000150.000", false}, {"0001500,00", false}, {" 001500.00", false}, {"-001500.00", false},
      {"0001500.0 ", false}, {"00015000.0", false}, {"          ", false}, {"0001500.0", false},
  };
  ConversionSettings comma;
  comma.decimal_separator = ',';
  for (uint32_t width : {10u, 12u, 15u}) {
    ExpectSameAsGeneral({"sal", 98, 10, Conversion::kSalary}, Def('N', width, 2), comma, common);
    ExpectSameAsGeneral({"sal", 98, 10, Conversion::kSalary}, Def('N', width, 2), comma, odd);
  }
  // Other separators, decimals or widths: the general way decides.
  std::vector<Case> declined;
  for (const Case& c : common) declined.push_back({c.raw, false});
  ConversionSettings point;
  point.decimal_separator = '.';
  ExpectSameAsGeneral({"sal", 98, 10, Conversion::kSalary}, Def('N', 12, 2), point, declined);
  ExpectSameAsGeneral({"sal", 98, 10, Conversion::kSalary}, Def('N', 12, 3), comma, declined);
  ExpectSameAsGeneral({"sal", 98, 10, Conversion::kSalary}, Def('N', 9, 2), comma, declined);
  ExpectSameAsGeneral({"sal", 98, 10, Conversion::kSalary}, Def('C', 12, 0), comma, declined);
}

}  // namespace
}  // namespace importador
