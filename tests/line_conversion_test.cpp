// One table of employee lines, good and bad, through every driver of the one conversion:
// the import (LoadStage), its batch path (BatchConverter), its one-line path (LineLoader) and
// the check (VerifyExportFile). They must store the same bytes and stop at the same field
// with the same words, and each case must come out as it says.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "import/batch_converter.h"
#include "import/import_error.h"
#include "import/import_run.h"
#include "import/line_converter.h"
#include "import/line_loader.h"
#include "import/stages.h"
#include "import/verify.h"
#include "kit/error.h"
#include "platform/clock.h"
#include "tables/table/table_reader.h"
#include "tests/support/fixed_clock.h"
#include "tests/support/table_maker.h"
#include "tests/support/test_files.h"

namespace importador {
namespace {

namespace fs = std::filesystem;
using testing::FieldSpec;

// funciona.dbf as the time-keeping system has it, and the memo field it keeps besides.
const std::vector<FieldSpec>& EmployeeFields() {
  static const std::vector<FieldSpec> fields = {
      {"CODIGO_FUN", 'C', 5},  {"NOME_FUN", 'C', 50},    {"SITUAC_FUN", 'C', 1},
      {"DT_ADM_FUN", 'D', 8},  {"DT_DEM_FUN", 'D', 8},   {"HORARIO", 'C', 3},
      {"FUNCAO_FUN", 'C', 3},  {"SECAO_FUN", 'C', 3},    {"NO_HOR_FUN", 'C', 3},
      {"CARTAO_FUN", 'C', 15}, {"SAL_CONT", 'N', 12, 2}, {"MAE_FUN", 'C', 50},
      {"CPF_FUN", 'C', 11},    {"NO_PIS_FUN", 'C', 11},  {"SINDIC_FUN", 'C', 5},
      {"OBS_FUN", 'M', 10},
  };
  return fields;
}

// A good employee line, by layout field.
const std::map<std::string, std::string>& GoodValues() {
  static const std::map<std::string, std::string> values = {
      {"codigo_fun", "00001"},    {"nome_fun", "JOSE DA SILVA"},
      {"situac_fun", "A"},        {"dt_adm_fun", "01022003"},
      {"dt_dem_fun", "        "}, {"horario", "7"},
      {"funcao_fun", "001"},      {"secao_fun", "002"},
      {"no_hor_fun", "003"},      {"cartao_fun", "000000000012345"},
      {"sal_cont", "0001500.00"}, {"mae_fun", "MARIA DA SILVA"},
      {"cpf_fun", "12345678901"}, {"no_pis_fun", "10987654321"},
      {"sindic_fun", "00001"},
  };
  return values;
}

struct Case {
  const char* what;
  // The line: the good values with these changed, cut to `cut` characters when not 0.
  std::map<std::string, std::string> values = {};
  // The table: the employee fields with these changed by name; type 0 removes the field.
  std::vector<FieldSpec> fields = {};
  size_t cut = 0;
  // What the import does: loads, storing `stored` in `column` (read back as TableReader
  // shows a value), or stops at layout field `field` with `message`.
  const char* column = nullptr;
  std::string stored = {};
  std::string field = {};
  std::string message = {};
  // The fields the check lists for the line, when more than the import's one.
  std::vector<std::string> checked_fields = {};
};

std::vector<Case> Cases() {
  const std::string blank_date = "        ";
  const std::string out_of_bounds = "Translate error. Value out of bounds";
  const std::string not_a_date = "''  /  /    '' is not a valid date";
  // clang-format off
  return {
      // Loaded, by every conversion of the layout and every kind of field.
      {.what = "the usual line", .column = "SAL_CONT", .stored = "1500.00"},
      {.what = "an unchanged code", .column = "CODIGO_FUN", .stored = "00001"},
      {.what = "a trimmed name", .values = {{"nome_fun", "  JOSE  "}},
       .column = "NOME_FUN", .stored = "JOSE" + std::string(46, ' ')},
      {.what = "a date of eight digits", .column = "DT_ADM_FUN", .stored = "20030201"},
      {.what = "a date with a blank for a zero", .values = {{"dt_adm_fun", " 1022003"}},
       .column = "DT_ADM_FUN", .stored = "20030201"},
      {.what = "a year below 1000", .values = {{"dt_adm_fun", "01010099"}},
       .column = "DT_ADM_FUN", .stored = "20990101"},
      {.what = "a dismissal date", .values = {{"dt_dem_fun", "15062010"}},
       .column = "DT_DEM_FUN", .stored = "20100615"},
      {.what = "a blank dismissal date leaves the field alone",
       .column = "DT_DEM_FUN", .stored = ""},
      {.what = "the schedule right-aligned", .column = "HORARIO", .stored = "  7"},
      {.what = "a salary of another shape", .values = {{"sal_cont", "0001500.5 "}},
       .column = "SAL_CONT", .stored = "1500.50"},
      {.what = "a salary without a point", .values = {{"sal_cont", "0000150000"}},
       .column = "SAL_CONT", .stored = "150000.00"},
      {.what = "a salary of zeros and a point", .values = {{"sal_cont", "0000000.00"}},
       .column = "SAL_CONT", .stored = "0.00"},
      {.what = "a salary into a small whole number", .values = {{"sal_cont", "0000001234"}},
       .fields = {{"SAL_CONT", 'N', 4}}, .column = "SAL_CONT", .stored = "1234"},
      {.what = "a salary into an integer field", .values = {{"sal_cont", "0000001234"}},
       .fields = {{"SAL_CONT", 'I', 4}}, .column = "SAL_CONT", .stored = "1234"},
      {.what = "a code into a number field", .fields = {{"CODIGO_FUN", 'N', 5}},
       .column = "CODIGO_FUN", .stored = "1"},
      {.what = "a code cut to a narrow field", .fields = {{"CODIGO_FUN", 'C', 3}},
       .column = "CODIGO_FUN", .stored = "000"},
      {.what = "a logical field", .values = {{"situac_fun", "t"}},
       .fields = {{"SITUAC_FUN", 'L', 1}}, .column = "SITUAC_FUN", .stored = "T"},
      {.what = "a name into a memo field", .fields = {{"NOME_FUN", 'M', 10}},
       .column = "NOME_FUN", .stored = "JOSE DA SILVA"},
      {.what = "a table without a dismissal date, none given",
       .fields = {{"DT_DEM_FUN", 0, 0}}, .column = "DT_ADM_FUN", .stored = "20030201"},
      {.what = "a line of 64 characters", .cut = 64, .column = "HORARIO", .stored = "   "},
      {.what = "a line of 64 characters, its salary empty", .cut = 64,
       .column = "SAL_CONT", .stored = ""},
      {.what = "a line of 80 characters", .cut = 80, .column = "FUNCAO_FUN", .stored = "001"},

      // Refused, in the table's words, named as the layout names the field.
      {.what = "a blank admission date", .values = {{"dt_adm_fun", blank_date}},
       .field = "dt_adm_fun", .message = not_a_date},
      {.what = "a day the month does not have", .values = {{"dt_adm_fun", "31022001"}},
       .field = "dt_adm_fun", .message = "''31/02/2001'' is not a valid date"},
      {.what = "a dismissal date of zeros", .values = {{"dt_dem_fun", "00000000"}},
       .field = "dt_dem_fun", .message = "''00/00/0000'' is not a valid date"},
      {.what = "a salary of ten zeros", .values = {{"sal_cont", "0000000000"}},
       .field = "sal_cont",
       .message = "'          ' is not a valid floating point value for field 'SAL_CONT'"},
      {.what = "a small whole number out of range", .values = {{"sal_cont", "0000040000"}},
       .fields = {{"SAL_CONT", 'N', 4}}, .field = "sal_cont",
       .message = "40000 is not a valid value for field 'SAL_CONT'. "
                  "The allowed range is -32768 to 32767"},
      {.what = "a decimal salary into an integer field", .fields = {{"SAL_CONT", 'I', 4}},
       .field = "sal_cont",
       .message = "'   1500,00' is not a valid integer value for field 'SAL_CONT'"},
      {.what = "a logical field given another letter", .fields = {{"SITUAC_FUN", 'L', 1}},
       .field = "situac_fun",
       .message = "'A' is not a valid boolean value for field 'SITUAC_FUN'"},
      {.what = "a code too wide for its field", .values = {{"codigo_fun", "32767"}},
       .fields = {{"CODIGO_FUN", 'N', 4}}, .field = "codigo_fun", .message = out_of_bounds},
      {.what = "a salary too wide for its field", .values = {{"sal_cont", "9999999999"}},
       .field = "sal_cont", .message = out_of_bounds},
      {.what = "a value too wide, then a refused one",
       .values = {{"codigo_fun", "32767"}, {"dt_adm_fun", blank_date}},
       .fields = {{"CODIGO_FUN", 'N', 4}}, .field = "dt_adm_fun", .message = not_a_date},
      {.what = "two refused values",
       .values = {{"dt_adm_fun", blank_date}, {"sal_cont", "0000000000"}},
       .field = "dt_adm_fun", .message = not_a_date,
       .checked_fields = {"dt_adm_fun", "sal_cont"}},
      {.what = "a table without the name", .fields = {{"NOME_FUN", 0, 0}},
       .field = "nome_fun", .message = "ibdFunciona: Field 'nome_fun' not found"},
      {.what = "a table without a dismissal date, one given",
       .values = {{"dt_dem_fun", "15062010"}}, .fields = {{"DT_DEM_FUN", 0, 0}},
       .field = "dt_dem_fun", .message = "ibdFunciona: Field 'dt_dem_fun' not found"},
      {.what = "a refused value before a missing field", .values = {{"dt_adm_fun", blank_date}},
       .fields = {{"MAE_FUN", 0, 0}}, .field = "dt_adm_fun", .message = not_a_date,
       .checked_fields = {"dt_adm_fun", "mae_fun"}},
      {.what = "a field that cannot be set from text", .fields = {{"SAL_CONT", 'Y', 8}},
       .field = "sal_cont",
       .message = "ibdFunciona: Field 'SAL_CONT' is of type Y, which cannot be set from text"},
      {.what = "a line that ends before the admission date", .cut = 40,
       .field = "dt_adm_fun", .message = "''//'' is not a valid date"},
  };
  // clang-format on
}

std::string LineOf(const Case& c) {
  std::map<std::string, std::string> values = GoodValues();
  for (const auto& [name, value] : c.values) values[name] = value;
  std::string line;
  for (const LayoutField& f : EmployeeLayout().fields) {
    std::string value = values.at(f.field);
    value.resize(static_cast<size_t>(f.length), ' ');
    line.resize(static_cast<size_t>(f.position - 1), ' ');
    line += value;
  }
  if (c.cut != 0) line.resize(c.cut);
  return line;
}

std::vector<FieldSpec> FieldsOf(const Case& c) {
  std::vector<FieldSpec> fields;
  for (FieldSpec f : EmployeeFields()) {
    for (const FieldSpec& change : c.fields)
      if (std::string(change.name) == f.name) f = change;
    if (f.type != 0) fields.push_back(f);
  }
  return fields;
}

// Where a driver stopped: the layout field and the message; empty when the line loaded.
struct Stop {
  std::string field = {};
  std::string message = {};
  bool operator==(const Stop&) const = default;
};

std::ostream& operator<<(std::ostream& os, const Stop& s) {
  return os << "[" << s.field << "] " << s.message;
}

class LineConversionTest : public ::testing::Test {
 protected:
  void SetUp() override {
    settings_.data_dir = dir_.path().string();
    settings_.tables.decimal_separator = ',';
    settings_.tables.clock = &clock_;
  }

  // A fresh table for `c` beside a fresh export file holding its line twice (so that each
  // thread of the batch path converts one); returns the export file's path.
  std::string Prepare(const Case& c) {
    fs::remove_all(dir());
    fs::create_directories(dir());
    testing::WriteFile(dir() / "funciona.dbf", testing::MakeTable(0xF5, 0, FieldsOf(c)));
    testing::WriteFile(dir() / "funciona.fpt", testing::MakeEmptyFpt());
    const std::string line = LineOf(c);
    testing::WriteFile(dir() / "funcionarios.txt", line + "\r\n" + line + "\r\n");
    return (dir() / "funcionarios.txt").string();
  }

  fs::path dir() const { return dir_.path() / "export"; }
  std::string table_path() const { return (dir() / "funciona.dbf").string(); }

  // The record the table holds first, and the memo texts it points at, by field.
  std::pair<std::string, std::map<std::string, std::string>> FirstRecord() {
    TableReader reader(table_path());
    EXPECT_GE(reader.record_count(), 1u);
    if (reader.record_count() == 0) return {};
    std::string record = reader.Record(1);
    std::map<std::string, std::string> values;
    for (const FieldDef& f : reader.schema().fields)
      values[f.name] = reader.Value(record, f).value_or("(null)");
    return {record, values};
  }

  FixedClock clock_{{.year = 2026, .month = 12, .day = 12}};
  testing::ScratchDir dir_;
  ImportSettings settings_;
};

TEST_F(LineConversionTest, EveryDriverConvertsALineAlike) {
  const Stage& stage = Stages()[0];
  for (const Case& c : Cases()) {
    SCOPED_TRACE(c.what);
    const bool loads = c.message.empty();
    const Stop want = {c.field, c.message};
    const bool has_memo = [&] {
      for (const FieldSpec& f : FieldsOf(c))
        if (f.type == 'M' && std::string(f.name) != "OBS_FUN") return true;
      return false;
    }();

    // The import.
    std::string path = Prepare(c);
    Stop imported;
    try {
      LoadStage(stage, path, settings_, nullptr);
    } catch (const ImportError& e) {
      imported = {e.field(), e.what()};
      EXPECT_EQ(e.line(), 1u);
    }
    EXPECT_EQ(imported, (loads ? Stop{} : want));
    std::string record;
    if (loads) {
      auto [bytes, values] = FirstRecord();
      record = bytes;
      EXPECT_EQ(TableReader(table_path()).record_count(), 2u);
      if (c.column != nullptr) {
        EXPECT_EQ(values[c.column], c.stored);
      }
    }

    // The check: the import's failure first, in the same words, or nothing at all.
    path = Prepare(c);
    std::vector<ImportError> problems;
    VerifyExportFile(
        stage, path, settings_, [&](const ImportError& e) { problems.push_back(e); }, nullptr);
    std::vector<std::string> checked;
    for (const ImportError& e : problems) {
      if (e.line() == 1) checked.push_back(e.field());
    }
    if (loads) {
      EXPECT_TRUE(problems.empty()) << problems.front().field() << " " << problems.front().what();
    } else {
      ASSERT_FALSE(problems.empty());
      EXPECT_EQ((Stop{problems.front().field(), problems.front().what()}), want);
      EXPECT_EQ(problems.front().line(), 1u);
      EXPECT_EQ(checked,
                c.checked_fields.empty() ? std::vector<std::string>{c.field} : c.checked_fields);
    }

    // The batch path takes the line exactly when it loads without a memo text, and stores the
    // import's bytes.
    {
      Prepare(c);
      StageTable stage_table(stage, path, settings_);
      Table& table = stage_table.table();
      table.Open(settings_.tables);
      const LineConverter converter(*stage.layout, table);
      BatchConverter batch(converter);
      const std::string line = LineOf(c);
      std::vector<std::string_view> lines = {line, line};
      std::string records(2 * converter.record_length(), '\0');
      uint8_t ok[2] = {9, 9};
      batch.ConvertLines(lines, records.data(), ok);
      for (int i = 0; i < 2; i++) {
        EXPECT_EQ(ok[i], loads && !has_memo ? 1 : 0) << i;
        if (ok[i] == 1) {
          EXPECT_EQ(records.substr(i * converter.record_length(), converter.record_length()),
                    record);
        }
      }
    }

    // The one-line path: the import's failure, or the import's record.
    {
      Prepare(c);
      StageTable stage_table(stage, path, settings_);
      Table& table = stage_table.table();
      TableSettings exclusive = settings_.tables;
      exclusive.Exclusive = true;
      table.Open(exclusive);
      table.StartReplace();
      const LineConverter converter(*stage.layout, table);
      LineLoader loader(converter, &table);
      Stop one_line;
      const char* field = nullptr;
      try {
        loader.Load(LineOf(c), &field);
        table.CommitReplace(/*keep_open=*/false);
      } catch (const TableError& e) {
        one_line = {field != nullptr ? field : "(none)", e.what()};
      }
      EXPECT_EQ(one_line, (loads ? Stop{} : want));
      if (loads) {
        auto [bytes, values] = FirstRecord();
        EXPECT_EQ(bytes, record);
        if (c.column != nullptr) {
          EXPECT_EQ(values[c.column], c.stored);
        }
      }
    }
  }
}

}  // namespace
}  // namespace importador
