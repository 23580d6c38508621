// Damaged and unusual tables and export files, met the way an operator meets them: each must
// stop its stage with a message that says what is wrong, leave every file as it was with none
// added, and be reported by the check (--verificar) in exactly the words of the import.
#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <string>
#include <vector>

#include "import/import_error.h"
#include "import/import_run.h"
#include "import/verify.h"
#include "tables/file.h"
#include "tables/table.h"
#include "tests/support/test_files.h"

#ifndef _WIN32
#include <sys/stat.h>
#endif

namespace importador {
namespace {

namespace fs = std::filesystem;
using testing::ScratchDir;

std::string U16(uint16_t v) { return {static_cast<char>(v), static_cast<char>(v >> 8)}; }
std::string U32(uint32_t v) { return U16(static_cast<uint16_t>(v)) + U16(v >> 16); }

struct FieldSpec {
  const char* name;
  char type;
  uint8_t length;
};

// An empty table as other programs write one: `version` byte, header flags byte 28, the
// fields in order. Visual FoxPro tables get their field offsets and the 263-byte back-link
// area.
std::string MakeTable(uint8_t version, uint8_t flags, const std::vector<FieldSpec>& fields) {
  const bool vfp = version == 0x30 || version == 0x31 || version == 0x32;
  uint16_t record = 1;
  for (const FieldSpec& f : fields) record = static_cast<uint16_t>(record + f.length);
  const uint16_t header = static_cast<uint16_t>(32 + 32 * fields.size() + 1 + (vfp ? 263 : 0));
  std::string h(32, '\0');
  h[0] = static_cast<char>(version);
  h[1] = 124;
  h[2] = 1;
  h[3] = 1;
  h.replace(8, 2, U16(header));
  h.replace(10, 2, U16(record));
  h[28] = static_cast<char>(flags);
  h[29] = 3;
  uint32_t offset = 1;
  for (const FieldSpec& f : fields) {
    std::string d(32, '\0');
    d.replace(0, std::string(f.name).size(), f.name);
    d[11] = f.type;
    if (vfp) d.replace(12, 4, U32(offset));
    d[16] = static_cast<char>(f.length);
    h += d;
    offset += f.length;
  }
  h += '\r';
  h.resize(header, '\0');
  return h + '\x1a';
}

std::map<std::string, std::string> Snapshot(const fs::path& dir) {
  std::map<std::string, std::string> files;
  for (const auto& e : fs::recursive_directory_iterator(dir))
    if (e.is_regular_file()) files[fs::relative(e.path(), dir).generic_string()] = testing::ReadFile(e.path());
  return files;
}

void Patch(const fs::path& file, size_t at, const std::string& bytes) {
  std::string all = testing::ReadFile(file);
  all.replace(at, bytes.size(), bytes);
  testing::WriteFile(file, all);
}

void Cut(const fs::path& file, size_t size) {
  std::string all = testing::ReadFile(file);
  all.resize(size);
  testing::WriteFile(file, all);
}

constexpr int kEmployees = 0, kUnions = 3;

struct Case {
  const char* what;
  int stage;
  // Damages the copies of the loaded tables in `dir`, beside the export file `export_path`.
  std::function<void(const fs::path& dir, const fs::path& export_path)> damage;
  bool table_refused;  // the message begins "Unable to open table: " and the table's path
  std::string reason;  // words the message must hold
};

// Offset of byte `at` of field descriptor `field` in a .dbf header.
size_t Descriptor(int field, int at) { return static_cast<size_t>(32 + 32 * field + at); }

const std::vector<Case>& Cases() {
  static const std::vector<Case> cases = {
      {"not a table", kUnions,
       [](const fs::path& d, const fs::path&) {
         testing::WriteFile(d / "sindicat.dbf", "CODIGO;DESCRICAO\r\n001;COMERCIO\r\n");
       },
       true, "(not a table file: unknown version byte)"},
      {"memo field in a dBASE III table", kUnions,
       [](const fs::path& d, const fs::path&) {
         fs::remove(d / "sindicat.cdx");
         testing::WriteFile(d / "sindicat.dbf",
                            MakeTable(0x03, 0, {{"CODIGO_SID", 'C', 3}, {"DESC_SID", 'M', 10}}));
       },
       true,
       "(field DESC_SID is a memo field, but the header of the table announces no memo file)"},
      {"memo field in a Visual FoxPro table without its memo flag", kUnions,
       [](const fs::path& d, const fs::path&) {
         fs::remove(d / "sindicat.cdx");
         testing::WriteFile(d / "sindicat.dbf",
                            MakeTable(0x30, 0, {{"CODIGO_SID", 'C', 3}, {"DESC_SID", 'M', 4}}));
         testing::WriteFile(d / "sindicat.fpt", std::string(512, '\0'));  // not announced
       },
       true, "(field DESC_SID is a memo field"},
      {"header cut short", kUnions, [](const fs::path& d, const fs::path&) { Cut(d / "sindicat.dbf", 40); },
       true, "(header longer than the file)"},
      {"record count beyond the file", kUnions,
       [](const fs::path& d, const fs::path&) { Patch(d / "sindicat.dbf", 4, U32(9)); }, true,
       "(fewer records in the file than its header counts)"},
      {"field descriptors beyond the record length", kUnions,
       [](const fs::path& d, const fs::path&) { Patch(d / "sindicat.dbf", 10, U16(20)); }, true,
       "(record length does not match the fields)"},
      {"field of width zero", kUnions,
       [](const fs::path& d, const fs::path&) {
         Patch(d / "sindicat.dbf", Descriptor(0, 16), std::string(1, '\0'));
       },
       true, "(field CODIGO_SID has no width)"},
      {"index page outside the file", kUnions,
       [](const fs::path& d, const fs::path&) { Patch(d / "sindicat.cdx", 0, U32(0x7F000000)); },
       true, "lies beyond the end of the file"},
      {"index missing", kUnions, [](const fs::path& d, const fs::path&) { fs::remove(d / "sindicat.cdx"); },
       true, "sindicat.cdx: does not exist)"},
      {"memo file shorter than its header", kEmployees,
       [](const fs::path& d, const fs::path&) { Cut(d / "funciona.fpt", 100); }, true,
       "funciona.fpt (shorter than its header says))"},
      {"memo file missing", kEmployees,
       [](const fs::path& d, const fs::path&) { fs::remove(d / "funciona.fpt"); }, true,
       "funciona.fpt: does not exist)"},
      {"table missing", kUnions,
       [](const fs::path& d, const fs::path&) {
         for (const char* f : {"sindicat.dbf", "sindicat.cdx"}) fs::remove(d / f);
       },
       false, "Table, file or directory does not exist.\rFile: "},
      {"export file missing", kUnions,
       [](const fs::path&, const fs::path& e) { fs::remove(e); }, false,
       "The specified file was not found"},
      {"export file is a folder", kUnions,
       [](const fs::path&, const fs::path& e) {
         fs::remove(e);
         fs::create_directory(e);
       },
       false, "This is not a file that can be read as an export file"},
#ifndef _WIN32
      {"export file is a pipe", kUnions,
       [](const fs::path&, const fs::path& e) {
         fs::remove(e);
         ASSERT_EQ(mkfifo(e.string().c_str(), 0600), 0);
       },
       false, "This is not a file that can be read as an export file"},
#endif
  };
  return cases;
}

class ImportDamageTest : public ::testing::Test {
 protected:
  void SetUp() override {
    testing::CopyFixture("ponto-loaded", root());
    settings_.data_dir = (root() / "FOLHA/FIRMA1").string();
    settings_.engine.decimal_separator = ',';
  }
  fs::path root() const { return dir_.path() / "ponto"; }
  fs::path export_dir() const { return root() / "export"; }

  // The stage's failure, or an empty message when it loaded.
  ImportError Load(int stage, const std::string& path) {
    try {
      LoadStage(Stages()[stage], path, settings_, nullptr);
    } catch (const ImportError& e) {
      return e;
    }
    return ImportError("", "", 0, "");
  }

  std::vector<ImportError> Verify(int stage, const std::string& path) {
    std::vector<ImportError> problems;
    VerifyExportFile(
        Stages()[stage], path, settings_, [&](const ImportError& e) { problems.push_back(e); },
        nullptr);
    return problems;
  }

  ScratchDir dir_;
  ImportSettings settings_;
};

TEST_F(ImportDamageTest, RefusedAlikeByImportAndCheckWithFilesUntouched) {
  const std::string first_employee =
      testing::ReadFile(testing::FixtureDir() / "ponto-export/funcionarios.txt").substr(0, 186);
  for (const Case& c : Cases()) {
    SCOPED_TRACE(c.what);
    fs::remove_all(root());
    testing::CopyFixture("ponto-loaded", root());
    const fs::path export_path = export_dir() / "linhas.txt";
    testing::WriteFile(export_path, c.stage == kEmployees ? first_employee : "001X\n");
    c.damage(export_dir(), export_path);
    const auto before = Snapshot(root());
    const std::string table =
        AbsolutePath((export_dir() / Stages()[c.stage].table_file).string());

    ImportError failure = Load(c.stage, export_path.string());
    std::string message = failure.what();
    if (c.table_refused) {
      EXPECT_TRUE(message.starts_with("Unable to open table: " + table + " (")) << message;
    }
    EXPECT_NE(message.find(c.reason), std::string::npos) << message;
    EXPECT_EQ(failure.line(), 0u) << message;
    EXPECT_EQ(failure.field(), "") << message;
    EXPECT_TRUE(Snapshot(root()) == before) << "files changed, appeared or went";

    std::vector<ImportError> problems = Verify(c.stage, export_path.string());
    ASSERT_EQ(problems.size(), 1u);
    EXPECT_EQ(std::string(problems[0].what()), message);
    EXPECT_EQ(problems[0].file(), failure.file());
    EXPECT_EQ(problems[0].line(), 0u);
    EXPECT_EQ(problems[0].field(), "");
    EXPECT_TRUE(Snapshot(root()) == before) << "the check changed files";
  }
}

TEST_F(ImportDamageTest, TableInUseIsNamedAsSuch) {
  const fs::path export_path = export_dir() / "linhas.txt";
  testing::WriteFile(export_path, "001X\n");
  Table other("outro", nullptr, {});
  other.TableName = (export_dir() / "sindicat.dbf").string();
  other.Exclusive = true;
  other.Open();
  const auto before = Snapshot(root());

  ImportError failure = Load(kUnions, export_path.string());
  EXPECT_EQ(std::string(failure.what()),
            "Unable to open table: " + AbsolutePath(other.TableName) +
                " (it is in use by another program)");
  std::vector<ImportError> problems = Verify(kUnions, export_path.string());
  ASSERT_EQ(problems.size(), 1u);
  EXPECT_EQ(std::string(problems[0].what()), failure.what());
  EXPECT_TRUE(Snapshot(root()) == before);
}

}  // namespace
}  // namespace importador
