#include "import/layouts.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace importador {
namespace {

using Values = std::vector<std::pair<std::string, std::optional<std::string>>>;

// What each field of the layout is handed for `text`; nullopt when it is left untouched.
Values Apply(const Layout& layout, const std::string& text) {
  ExportLine line(text);
  std::string scratch;
  Values values;
  for (const LayoutField& f : layout.fields) {
    std::string_view value;
    if (TakeFieldText(line, f, &scratch, &value)) {
      values.emplace_back(f.field, std::string(value));
    } else {
      values.emplace_back(f.field, std::nullopt);
    }
  }
  return values;
}

std::optional<std::string> ValueOf(const Values& values, const std::string& field) {
  for (const auto& [name, value] : values) {
    if (name == field) return value;
  }
  ADD_FAILURE() << "no field " << field;
  return std::nullopt;
}

TEST(TrocaVirgPPtoTest, Cases) {
  struct Case {
    const char* in;
    const char* want;
  };
  const Case cases[] = {
      {"0001500.00", "   1500,00"},
      {"1.234.567", "1,234,567"},
      {"0000000.00", "       ,00"},
      {" 0001500.00", " 0001500,00"},  // a leading blank keeps every zero
      {"0000000000", "          "},
      {"0000150000", "    150000"},
      {"1,5", "1,5"},  // never from comma to point
      {"", ""},
  };
  for (const Case& c : cases) EXPECT_EQ(TrocaVirgPPto(c.in), c.want) << c.in;
}

// The fourth line of the sample employee export (Windows-1252), 184 characters.
const std::string kEmployee =
    "00004M\xC1RCIA CONCEI\xC7\xC3O SOUZA                            A01082010        "
    "10010010010000000000001040002980.00CONCEI\xC7\xC3O DE JESUS SOUZA                 "
    "         1365824098912789065430001  ";

TEST(EmployeeLayoutTest, FullLine) {
  ASSERT_EQ(kEmployee.size(), 184u);
  Values want = {
      {"codigo_fun", "00004"},      {"nome_fun", "M\xC1RCIA CONCEI\xC7\xC3O SOUZA"},
      {"situac_fun", "A"},          {"dt_adm_fun", "01/08/2010"},
      {"dt_dem_fun", std::nullopt}, {"horario", "  1"},
      {"funcao_fun", "001"},        {"secao_fun", "001"},
      {"no_hor_fun", "001"},        {"cartao_fun", "000000000000104"},
      {"sal_cont", "   2980,00"},   {"mae_fun", "CONCEI\xC7\xC3O DE JESUS SOUZA"},
      {"cpf_fun", "13658240989"},   {"no_pis_fun", "12789065430"},
      {"sindic_fun", "001  "},  // unchanged: trailing blanks reach the table
  };
  EXPECT_EQ(Apply(EmployeeLayout(), kEmployee), want);
  // Whatever lies past position 184 is ignored.
  EXPECT_EQ(Apply(EmployeeLayout(), kEmployee + std::string(116, 'Z')), want);
}

TEST(EmployeeLayoutTest, DismissalDate) {
  struct Case {
    const char* dismissal;  // positions 65-72
    std::optional<std::string> want;
  };
  const Case cases[] = {
      {"        ", std::nullopt},  // blank: the field is not touched
      {"  \t     ", std::nullopt},
      {"00000000", "00/00/0000"},  // handed over; the date field refuses it
      {"30062015", "30/06/2015"},
      {" 1 12015", " 1/ 1/2015"},
  };
  for (const Case& c : cases) {
    std::string line = kEmployee.substr(0, 64) + c.dismissal + kEmployee.substr(72);
    EXPECT_EQ(ValueOf(Apply(EmployeeLayout(), line), "dt_dem_fun"), c.want) << c.dismissal;
  }
}

TEST(EmployeeLayoutTest, ShortLines) {
  // 64 characters: the admission date is complete, everything after it is empty.
  Values at64 = Apply(EmployeeLayout(), kEmployee.substr(0, 64));
  EXPECT_EQ(ValueOf(at64, "dt_adm_fun"), "01/08/2010");
  EXPECT_EQ(ValueOf(at64, "dt_dem_fun"), std::nullopt);
  EXPECT_EQ(ValueOf(at64, "horario"), "   ");
  EXPECT_EQ(ValueOf(at64, "sal_cont"), "");
  for (const char* field : {"funcao_fun", "cartao_fun", "mae_fun", "cpf_fun", "sindic_fun"}) {
    EXPECT_EQ(ValueOf(at64, field), "") << field;
  }

  // Ending before position 57: the admission date is just its two slashes.
  Values at56 = Apply(EmployeeLayout(), kEmployee.substr(0, 56));
  EXPECT_EQ(ValueOf(at56, "situac_fun"), "A");
  EXPECT_EQ(ValueOf(at56, "dt_adm_fun"), "//");

  // Ending inside the admission date: its parts are cut short, never padded.
  EXPECT_EQ(ValueOf(Apply(EmployeeLayout(), kEmployee.substr(0, 60)), "dt_adm_fun"), "01/08/");

  // A blank line is a record too: trimmed fields empty, dates of blanks.
  Values blank = Apply(EmployeeLayout(), std::string(184, ' '));
  EXPECT_EQ(ValueOf(blank, "codigo_fun"), "     ");
  EXPECT_EQ(ValueOf(blank, "nome_fun"), "");
  EXPECT_EQ(ValueOf(blank, "dt_adm_fun"), "  /  /    ");
  EXPECT_EQ(ValueOf(blank, "horario"), "  ");
  EXPECT_EQ(ValueOf(blank, "sal_cont"), "          ");
}

TEST(JobFunctionLayoutTest, DescriptionOverlapsOccupationCode) {
  struct Case {
    std::string line;
    std::string desc;
    std::string cbo;
  };
  const Case cases[] = {
      {"001AUXILIAR ADMINISTRATIVO                 4110-10",
       "AUXILIAR ADMINISTRATIVO                 411", "4110-10"},
      {"002OPERADOR                                       ", "OPERADOR", "       "},
      {"003X", "X", ""},
  };
  for (const Case& c : cases) {
    Values values = Apply(JobFunctionLayout(), c.line);
    EXPECT_EQ(ValueOf(values, "cod_func"), c.line.substr(0, 3));
    EXPECT_EQ(ValueOf(values, "desc_func"), c.desc) << c.line;
    EXPECT_EQ(ValueOf(values, "cbo_func"), c.cbo) << c.line;
  }
}

TEST(LayoutsTest, SectionAndUnion) {
  struct Case {
    const Layout* layout;
    std::string line;
    Values want;
  };
  const Case cases[] = {
      {&SectionLayout(),
       " 01  ADMINISTRA\xC7\xC3O   ",
       {{"codigo_sec", " 01"}, {"desc_sec", "ADMINISTRA\xC7\xC3O"}}},
      {&SectionLayout(), "00", {{"codigo_sec", "00"}, {"desc_sec", ""}}},
      {&UnionLayout(),
       "002SINDICATO DOS METAL\xDARGICOS" + std::string(30, ' ') + "XYZ",
       {{"codigo_sid", "002"}, {"desc_sid", "SINDICATO DOS METAL\xDARGICOS"}}},
  };
  for (const Case& c : cases) EXPECT_EQ(Apply(*c.layout, c.line), c.want) << c.line;
}

}  // namespace
}  // namespace importador
