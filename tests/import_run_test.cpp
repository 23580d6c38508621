// The import run against copies of the time-keeping system's tables: what the operator is
// asked and shown, what reaches the tables, and that a failed stage leaves its table as it was.
#include "import/import_run.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <string>
#include <vector>

#include "import/import_error.h"
#include "import/verify.h"
#include "platform/file.h"
#include "tables/cdx/cdx.h"
#include "tables/table/table_reader.h"
#include "tests/support/cdx_check.h"
#include "tests/support/fixed_clock.h"
#include "tests/support/ponto_folders.h"
#include "tests/support/table_expect.h"
#include "tests/support/test_files.h"

namespace importador {
namespace {

namespace fs = std::filesystem;
using testing::ScratchDir;

// Answers the file questions from a list (empty: cancel) and writes down everything.
class FakeUi : public ImportUi {
 public:
  explicit FakeUi(std::vector<std::string> answers) : answers_(std::move(answers)) {}

  bool ChooseExportFile(const Stage& stage, std::string* path) override {
    log.push_back(std::string("ask") + stage.title);
    std::string answer = next_ < answers_.size() ? answers_[next_] : "";
    next_++;
    if (answer.empty()) return false;
    *path = answer;
    return true;
  }
  bool LoadDespiteLook(const Stage& stage, const std::string& path,
                       const WrongFileSign& sign) override {
    log.push_back(std::string("looks wrong ") + stage.table_file + " " +
                  std::to_string(static_cast<int>(sign.kind)) + " " + sign.other->table_file);
    (void)path;
    return load_despite_look;
  }
  void ShowWait(const std::string& text) override { log.push_back("wait " + text); }
  void HideWait() override { log.push_back("hide"); }
  void ShowMessage(const std::string& text) override { log.push_back("message " + text); }

  std::vector<std::string> log;
  bool load_despite_look = true;

 private:
  std::vector<std::string> answers_;
  size_t next_ = 0;
};

const char kAskEmployees[] = "ask Selecione o arquivo de Funcionário a ser importado ";
const char kAskSections[] = "ask Selecione o arquivo de Seção a ser importado ";
const char kAskFunctions[] = "ask Selecione o arquivo de Função a ser importado ";
const char kAskUnions[] = "ask Selecione o arquivo de Sindicato a ser importado ";
const char kWait[] = "wait Realizando Importações";
const char kSuccess[] = "message Importação Realizada com Sucesso!";

using testing::ExpectRecordsOf;
using testing::ExpectTagsOf;
using testing::RecordCount;
using testing::Snapshot;

class ImportRunTest : public ::testing::Test {
 protected:
  void SetUp() override { testing::LayPontoFolders(root(), "ponto", &settings_); }

  fs::path root() const { return dir_.path() / "ponto"; }
  // An export file beside funciona.dbf and sindicat.dbf, as the operator keeps them.
  std::string Export(const std::string& name, const std::string& bytes) {
    return testing::WriteExport(root(), name, bytes);
  }
  std::string SampleExport(const std::string& name) {
    return Export(name, testing::SampleExport(name));
  }
  // The reference tables in place of the empty ones, so that a failure has contents to keep.
  void StartLoaded() {
    fs::remove_all(root());
    testing::LayPontoFolders(root(), "ponto-loaded", &settings_);
  }
  // After a run: every file of `before` that belongs to none of the `loaded` tables (paths
  // ending in ".dbf", below root()) is as it was, and each loaded table holds records.
  void ExpectOnlyLoadedChanged(const std::map<std::string, std::string>& before,
                               const std::vector<std::string>& loaded, const std::string& name) {
    auto after = Snapshot(root());
    for (const auto& [file, bytes] : before) {
      bool changes = false;
      for (const std::string& t : loaded) changes |= file.rfind(t.substr(0, t.size() - 3), 0) == 0;
      if (!changes) {
        EXPECT_EQ(after[file], bytes) << name << ": " << file << " changed";
      }
    }
    for (const std::string& t : loaded) EXPECT_GT(RecordCount(root() / t), 0u) << name;
  }

  ScratchDir dir_;
  ImportSettings settings_;
};

TEST_F(ImportRunTest, SampleExportGivesTheReferenceTables) {
  FakeUi ui({SampleExport("funcionarios.txt"), SampleExport("secoes.txt"),
             SampleExport("funcoes.txt"), SampleExport("sindicatos.txt")});
  RunImport(settings_, &ui);

  std::vector<std::string> want = {kAskEmployees, kWait,  kAskSections, kAskFunctions,
                                   kAskUnions,    "hide", kSuccess};
  EXPECT_EQ(ui.log, want);
  fs::path loaded = testing::FixtureDir() / "ponto-loaded";
  for (const char* table :
       {"export/funciona", "FOLHA/FIRMA1/secao", "FOLHA/FIRMA1/FUNCAO", "export/sindicat"}) {
    ExpectRecordsOf(root() / (std::string(table) + ".dbf"),
                    loaded / (std::string(table) + ".json"));
    ExpectTagsOf(root() / (std::string(table) + ".dbf"), loaded / (std::string(table) + ".json"));
  }
}

// Past the first batch of lines the records are built on two threads: every copy of the
// sample must still come out as the reference record, byte for byte.
TEST_F(ImportRunTest, LargeFileGivesTheSampleRecordsAgain) {
  std::string sample = testing::SampleExport("funcionarios.txt");
  std::string big;
  const int kCopies = 1500;  // 15000 lines, several batches
  for (int i = 0; i < kCopies; i++) big += sample;
  LoadStage(Stages()[0], Export("funcionarios.txt", big), settings_, nullptr);

  TableReader loaded((root() / "export/funciona.dbf").string());
  TableReader reference((testing::FixtureDir() / "ponto-loaded/export/funciona.dbf").string());
  ASSERT_EQ(loaded.record_count(), reference.record_count() * kCopies);
  for (uint32_t recno = 1; recno <= loaded.record_count(); recno++) {
    uint32_t same = (recno - 1) % reference.record_count() + 1;
    ASSERT_EQ(loaded.Record(recno), reference.Record(same)) << "record " << recno;
  }
  std::string cdx = testing::ReadFile(root() / "export/funciona.cdx");
  EXPECT_EQ(testing::CheckCdx(cdx), std::vector<std::string>());
}

// The files an employee import writes, with the clock fixed, are exactly those of the
// reference: a faster way of writing records and index may change nothing of them. The export
// (4500 lines, codes in no key order, some dismissal dates) spans more than one batch.
TEST_F(ImportRunTest, EmployeeImportWritesTheReferenceFilesByteForByte) {
  FixedClock clock({.year = 2026, .month = 12, .day = 12});
  settings_.tables.clock = &clock;
  fs::path fixture = testing::FixtureDir() / "employee-bytes";
  LoadStage(Stages()[0],
            Export("funcionarios.txt", testing::ReadFile(fixture / "funcionarios.txt")), settings_,
            nullptr);

  for (const char* ext : {"dbf", "fpt", "cdx"}) {
    std::string got = testing::ReadFile(root() / (std::string("export/funciona.") + ext));
    std::string want = testing::ReadFile(fixture / (std::string("funciona.") + ext));
    ASSERT_EQ(got.size(), want.size()) << ext;
    size_t first = std::mismatch(got.begin(), got.end(), want.begin()).first - got.begin();
    EXPECT_EQ(first, got.size()) << ext << " differs first at byte " << first;
  }
}

TEST_F(ImportRunTest, CancelledStages) {
  struct Case {
    const char* name;
    std::vector<std::string> answers;  // by stage, "" cancels
    std::vector<std::string> want_log;
    std::vector<std::string> loaded;  // tables that change
  };
  const std::string sections = SampleExport("secoes.txt");
  const std::string functions = SampleExport("funcoes.txt");
  const std::string unions = SampleExport("sindicatos.txt");
  const Case cases[] = {
      {"all cancelled",
       {"", "", "", ""},
       {kAskEmployees, kAskSections, kAskFunctions, kAskUnions, kSuccess},
       {}},
      {"employees cancelled: no wait message",
       {"", sections, functions, unions},
       {kAskEmployees, kAskSections, kAskFunctions, kAskUnions, kSuccess},
       {"FOLHA/FIRMA1/secao.dbf", "FOLHA/FIRMA1/FUNCAO.dbf", "export/sindicat.dbf"}},
  };
  for (const Case& c : cases) {
    SetUp();
    auto before = Snapshot(root());
    FakeUi ui(c.answers);
    RunImport(settings_, &ui);
    EXPECT_EQ(ui.log, c.want_log) << c.name;
    ExpectOnlyLoadedChanged(before, c.loaded, c.name);
  }
}

// A file that looks like another stage's is asked about before its stage begins; No skips the
// stage as a cancelled dialog does, Yes loads it.
TEST_F(ImportRunTest, WrongLookingFileIsAskedAbout) {
  struct Case {
    const char* name;
    std::vector<std::string> answers;  // by stage, "" cancels
    bool load;                         // the answer to the question
    std::vector<std::string> want_log;
    std::vector<std::string> loaded;  // tables that change
  };
  const std::string employees = SampleExport("funcionarios.txt");
  const std::string sections = SampleExport("secoes.txt");
  const char kSameAsEmployees[] = "looks wrong secao.dbf 1 funciona.dbf";
  const char kSectionsAsEmployees[] = "looks wrong funciona.dbf 2 secao.dbf";
  const Case cases[] = {
      {"the employee file again for the sections, No",
       {employees, employees, "", ""},
       false,
       {kAskEmployees, kWait, kAskSections, kSameAsEmployees, kAskFunctions, kAskUnions, "hide",
        kSuccess},
       {"export/funciona.dbf"}},
      {"the employee file again for the sections, Yes",
       {employees, employees, "", ""},
       true,
       {kAskEmployees, kWait, kAskSections, kSameAsEmployees, kAskFunctions, kAskUnions, "hide",
        kSuccess},
       {"export/funciona.dbf", "FOLHA/FIRMA1/secao.dbf"}},
      {"the sections file for the employees, No: no wait message",
       {sections, "", "", ""},
       false,
       {kAskEmployees, kSectionsAsEmployees, kAskSections, kAskFunctions, kAskUnions, kSuccess},
       {}},
      {"each file in its place: nothing asked",
       {employees, sections, "", ""},
       false,
       {kAskEmployees, kWait, kAskSections, kAskFunctions, kAskUnions, "hide", kSuccess},
       {"export/funciona.dbf", "FOLHA/FIRMA1/secao.dbf"}},
  };
  for (const Case& c : cases) {
    SetUp();
    auto before = Snapshot(root());
    FakeUi ui(c.answers);
    ui.load_despite_look = c.load;
    RunImport(settings_, &ui);
    EXPECT_EQ(ui.log, c.want_log) << c.name;
    ExpectOnlyLoadedChanged(before, c.loaded, c.name);
  }
}

TEST_F(ImportRunTest, EmptyFilesEmptyTheTable) {
  StartLoaded();
  struct Case {
    const char* bytes;
    uint32_t want_records;
  };
  const Case cases[] = {
      {"", 0},
      {"\r\n\n\r\n", 0},
      {"\x1A"
       "001ADMINISTRACAO\r\n",
       0},
      {"   \r\n", 1},               // a line of blanks is a record
      {"\r\n001X\r\n\r\n002Y", 2},  // the last line needs no line end
  };
  for (const Case& c : cases) {
    FakeUi ui({"", Export("secoes.txt", c.bytes)});
    RunImport(settings_, &ui);
    EXPECT_EQ(RecordCount(root() / "FOLHA/FIRMA1/secao.dbf"), c.want_records) << c.bytes;
  }
}

// A refused value anywhere leaves the table's files exactly as they were, with no stray files
// beside them, and names the export file, the line and the field.
TEST_F(ImportRunTest, RefusedValueLeavesTheTableAsItWas) {
  StartLoaded();
  const std::string good = testing::SampleExport("funcionarios.txt");
  const std::string line = good.substr(0, 186);  // one employee, CR LF included
  auto with = [&](size_t at, size_t n, const std::string& text) {
    std::string bad = line;
    return bad.replace(at - 1, n, text);
  };
  std::string many;
  for (int i = 0; i < 20000; i++) many += line;
  const std::string sections = SampleExport("secoes.txt");
  struct Case {
    const char* name;
    std::string bytes;
    char separator;
    std::string message;
    uint64_t line;
    std::string field;
  };
  const Case cases[] = {
      {"bad admission date on the last of many lines", many + with(57, 8, "00000000"), ',',
       "''00/00/0000'' is not a valid date", 20001, "dt_adm_fun"},
      {"dismissal date of zeros", line + with(65, 8, "00000000"), ',',
       "''00/00/0000'' is not a valid date", 2, "dt_dem_fun"},
      {"salary of ten zeros", with(98, 10, "0000000000"), ',',
       "'          ' is not a valid floating point value for field 'SAL_CONT'", 1, "sal_cont"},
      {"salary where the separator is a point", line, '.',
       "'   3250,00' is not a valid floating point value for field 'SAL_CONT'", 1, "sal_cont"},
      // (Not 50 characters: lines as long as the job functions' are asked about first.)
      {"line ending before the admission date", "\r\n" + line.substr(0, 52) + "\r\n", ',',
       "''//'' is not a valid date", 2, "dt_adm_fun"},
  };
  for (const Case& c : cases) {
    settings_.tables.decimal_separator = c.separator;
    std::string path = Export("funcionarios.txt", c.bytes);
    auto before = Snapshot(root());
    FakeUi ui({path, sections});
    try {
      RunImport(settings_, &ui);
      ADD_FAILURE() << c.name << ": no failure";
    } catch (const ImportError& e) {
      EXPECT_EQ(e.what(), c.message) << c.name;
      EXPECT_EQ(e.file(), path) << c.name;
      EXPECT_EQ(e.line(), c.line) << c.name;
      EXPECT_EQ(e.field(), c.field) << c.name;
    }
    // Later stages are not offered; the wait message stays up as the system leaves it.
    std::vector<std::string> want_log = {kAskEmployees, kWait};
    EXPECT_EQ(ui.log, want_log) << c.name;
    EXPECT_TRUE(Snapshot(root()) == before) << c.name << ": the tables' folder changed";
  }
}

TEST_F(ImportRunTest, FailuresBeforeTheTableIsTouched) {
  StartLoaded();
  fs::create_directories(dir_.path() / "elsewhere");
  std::string elsewhere = (dir_.path() / "elsewhere/funcionarios.txt").string();
  testing::WriteFile(elsewhere, "x\r\n");
  std::string missing = (root() / "export/nao-existe.txt").string();
  std::string sections = SampleExport("secoes.txt");
  struct Case {
    const char* name;
    std::vector<std::string> answers;
    std::string message;
    std::vector<std::string> want_log;
  };
  const Case cases[] = {
      {"employee file beside no funciona.dbf",
       {elsewhere},
       "Table, file or directory does not exist.\rFile: " +
           AbsolutePath((dir_.path() / "elsewhere/funciona.dbf").string()),
       {kAskEmployees, kWait}},
      {"typed name of a missing file",
       {missing},
       "The specified file was not found",
       {kAskEmployees, kWait}},
      {"missing file in a later stage",
       {"", sections, missing},
       "The specified file was not found",
       {kAskEmployees, kAskSections, kAskFunctions}},
  };
  for (const Case& c : cases) {
    auto before = Snapshot(root());
    FakeUi ui(c.answers);
    try {
      RunImport(settings_, &ui);
      ADD_FAILURE() << c.name << ": no failure";
    } catch (const ImportError& e) {
      EXPECT_EQ(e.what(), c.message) << c.name;
      EXPECT_EQ(e.line(), 0u) << c.name;
    }
    EXPECT_EQ(ui.log, c.want_log) << c.name;
    auto after = Snapshot(root());
    // Only the sections of the third case were loaded, from the same records as before (the
    // files they replaced kept beside them as the table's previous generation).
    std::erase_if(after, [](const auto& file) {
      return file.first.find(".anterior") != std::string::npos ||
             file.first.find(".desfazer") != std::string::npos;
    });
    EXPECT_EQ(after.size(), before.size()) << c.name;
    EXPECT_EQ(after["export/funciona.dbf"], before["export/funciona.dbf"]) << c.name;
    EXPECT_EQ(after["FOLHA/FIRMA1/FUNCAO.dbf"], before["FOLHA/FIRMA1/FUNCAO.dbf"]) << c.name;
  }
}

TEST_F(ImportRunTest, TableLackingAFieldFailsOnlyWhenALineNeedsIt) {
  // A table of another shape where the employees belong.
  fs::path table = root() / "export/funciona";
  for (const char* ext : {".dbf", ".cdx", ".fpt"}) fs::remove(table.string() + ext);
  testing::CopyFixture("format/dbase3.dbf", table.string() + ".dbf");

  FakeUi empty_ui({Export("vazio.txt", "\r\n")});
  RunImport(settings_, &empty_ui);  // no line, no field asked for

  FakeUi ui({SampleExport("funcionarios.txt")});
  try {
    RunImport(settings_, &ui);
    ADD_FAILURE() << "no failure";
  } catch (const ImportError& e) {
    EXPECT_EQ(std::string(e.what()), "ibdFunciona: Field 'codigo_fun' not found");
    EXPECT_EQ(e.line(), 1u);
    EXPECT_EQ(e.field(), "codigo_fun");
  }
}

TEST_F(ImportRunTest, VerifyListsEveryBadLineAndChangesNothing) {
  StartLoaded();
  std::string good = testing::SampleExport("funcionarios.txt");
  std::string line = good.substr(0, 186);
  std::string bad_date = line, bad_both = line;
  bad_date.replace(56, 8, "31022001");
  bad_both.replace(56, 8, "        ");
  bad_both.replace(97, 10, "0000000000");
  std::string path = Export("funcionarios.txt", line + bad_date + "\r\n" + line + bad_both);
  auto before = Snapshot(root());

  std::vector<std::string> problems;
  uint64_t bad = VerifyExportFile(
      Stages()[0], path, settings_,
      [&](const ImportError& e) {
        problems.push_back(std::to_string(e.line()) + " " + e.field() + " " + e.what());
      },
      nullptr);
  EXPECT_EQ(bad, 2u);
  std::vector<std::string> want = {
      "2 dt_adm_fun ''31/02/2001'' is not a valid date",
      "5 dt_adm_fun ''  /  /    '' is not a valid date",
      "5 sal_cont '          ' is not a valid floating point value for field 'SAL_CONT'",
  };
  EXPECT_EQ(problems, want);
  EXPECT_TRUE(Snapshot(root()) == before);

  // The sample file passes.
  problems.clear();
  EXPECT_EQ(VerifyExportFile(
                Stages()[0], SampleExport("funcionarios.txt"), settings_,
                [&](const ImportError& e) { problems.push_back(e.what()); }, nullptr),
            0u);
  EXPECT_TRUE(problems.empty());
}

}  // namespace
}  // namespace importador
