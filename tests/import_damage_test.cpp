// Damaged and unusual tables and export files, met the way an operator meets them: each must
// stop its stage with a message that says what is wrong, leave every file as it was with none
// added, and be reported by the check (--verificar) in exactly the words of the import.
#include <gtest/gtest.h>

#include <fstream>
#include <functional>
#include <map>
#include <new>
#include <string>
#include <vector>

#include "import/import_error.h"
#include "import/import_run.h"
#include "import/line_failure.h"
#include "import/verify.h"
#include "kit/error.h"
#include "platform/file.h"
#include "tables/table/table.h"
#include "tests/support/ponto_folders.h"
#include "tests/support/table_expect.h"
#include "tests/support/table_maker.h"
#include "tests/support/test_files.h"

#ifndef _WIN32
#include <sys/stat.h>
#endif

namespace importador {
namespace {

namespace fs = std::filesystem;
using testing::MakeTable;
using testing::ScratchDir;
using testing::Snapshot;
using testing::U16;
using testing::U32;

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

// Batches and progress reports close together, so that a test can place a line in a batch
// and a report between batches with a few dozen lines.
constexpr LoadSchedule kSmallBatches = {
    .first_batch_lines = 10, .batch_lines = 10, .progress_every_lines = 25};

struct Case {
  const char* what;
  int stage;
  // Damages the copies of the loaded tables in `dir`, beside the export file `export_path`.
  std::function<void(const fs::path& dir, const fs::path& export_path)> damage;
  bool table_refused;  // the message begins "Unable to open table: " and the table's path
  std::string reason;  // words the message must hold
};

// Offset of byte `at` of field descriptor `field` in a .dbf header.
size_t Descriptor(int field, int at) {
  return static_cast<size_t>(32 + 32 * field + at);
}

const std::vector<Case>& Cases() {
  static const std::vector<Case> cases = {
      {"not a table", kUnions,
       [](const fs::path& d, const fs::path&) {
         testing::WriteFile(d / "sindicat.dbf", "CODIGO;DESCRICAO\r\n001;COMERCIO\r\n");
       },
       true,
       "(não é um arquivo de tabela: o primeiro byte não é o de nenhum tipo de tabela conhecido; "
       "confira o arquivo ou restaure a tabela de uma cópia de segurança)"},
      {"memo field in a dBASE III table", kUnions,
       [](const fs::path& d, const fs::path&) {
         fs::remove(d / "sindicat.cdx");
         testing::WriteFile(d / "sindicat.dbf",
                            MakeTable(0x03, 0, {{"CODIGO_SID", 'C', 3}, {"DESC_SID", 'M', 10}}));
       },
       true,
       "(o campo DESC_SID é um campo memo, mas o cabeçalho da tabela não indica arquivo de "
       "memo)"},
      {"memo field in a Visual FoxPro table without its memo flag", kUnions,
       [](const fs::path& d, const fs::path&) {
         fs::remove(d / "sindicat.cdx");
         testing::WriteFile(d / "sindicat.dbf",
                            MakeTable(0x30, 0, {{"CODIGO_SID", 'C', 3}, {"DESC_SID", 'M', 4}}));
         testing::WriteFile(d / "sindicat.fpt", std::string(512, '\0'));  // not announced
       },
       true, "(o campo DESC_SID é um campo memo"},
      {"header cut short", kUnions,
       [](const fs::path& d, const fs::path&) { Cut(d / "sindicat.dbf", 40); }, true,
       "(o cabeçalho diz ter mais bytes do que o arquivo tem: tabela cortada; restaure-a de "
       "uma cópia de segurança)"},
      {"record count beyond the file", kUnions,
       [](const fs::path& d, const fs::path&) { Patch(d / "sindicat.dbf", 4, U32(9)); }, true,
       "(o arquivo tem menos registros do que o cabeçalho conta: tabela cortada; restaure-a de "
       "uma cópia de segurança)"},
      {"field descriptors beyond the record length", kUnions,
       [](const fs::path& d, const fs::path&) { Patch(d / "sindicat.dbf", 10, U16(20)); }, true,
       "(o tamanho do registro no cabeçalho não é a soma das larguras dos campos: cabeçalho "
       "danificado; restaure a tabela de uma cópia de segurança)"},
      {"field of width zero", kUnions,
       [](const fs::path& d, const fs::path&) {
         Patch(d / "sindicat.dbf", Descriptor(0, 16), std::string(1, '\0'));
       },
       true,
       "(o campo CODIGO_SID tem largura 0: cabeçalho danificado; restaure a tabela de uma "
       "cópia de segurança)"},
      {"index page outside the file", kUnions,
       [](const fs::path& d, const fs::path&) { Patch(d / "sindicat.cdx", 0, U32(0x7F000000)); },
       true, "fica além do fim do arquivo"},
      {"index missing", kUnions,
       [](const fs::path& d, const fs::path&) { fs::remove(d / "sindicat.cdx"); }, true,
       "sindicat.cdx não existe)"},
      {"memo file shorter than its header", kEmployees,
       [](const fs::path& d, const fs::path&) { Cut(d / "funciona.fpt", 100); }, true,
       "funciona.fpt (mais curto do que o cabeçalho diz))"},
      {"memo file missing", kEmployees,
       [](const fs::path& d, const fs::path&) { fs::remove(d / "funciona.fpt"); }, true,
       "funciona.fpt não existe)"},
      {"table missing", kUnions,
       [](const fs::path& d, const fs::path&) {
         for (const char* f : {"sindicat.dbf", "sindicat.cdx"}) fs::remove(d / f);
       },
       false, "Table, file or directory does not exist.\rFile: "},
      {"export file missing", kUnions, [](const fs::path&, const fs::path& e) { fs::remove(e); },
       false, "The specified file was not found"},
      {"export file is a folder", kUnions,
       [](const fs::path&, const fs::path& e) {
         fs::remove(e);
         fs::create_directory(e);
       },
       false, "Isto não é um arquivo que possa ser lido como arquivo de exportação"},
#ifndef _WIN32
      {"export file is a pipe", kUnions,
       [](const fs::path&, const fs::path& e) {
         fs::remove(e);
         ASSERT_EQ(mkfifo(e.string().c_str(), 0600), 0);
       },
       false, "Isto não é um arquivo que possa ser lido como arquivo de exportação"},
#endif
  };
  return cases;
}

class ImportDamageTest : public ::testing::Test {
 protected:
  void SetUp() override { testing::LayPontoFolders(root(), "ponto-loaded", &settings_); }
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
  const std::string first_employee = testing::SampleExport("funcionarios.txt").substr(0, 186);
  for (const Case& c : Cases()) {
    SCOPED_TRACE(c.what);
    fs::remove_all(root());
    testing::LayPontoFolders(root(), "ponto-loaded", &settings_);
    const fs::path export_path = export_dir() / "linhas.txt";
    testing::WriteFile(export_path, c.stage == kEmployees ? first_employee : "001X\n");
    c.damage(export_dir(), export_path);
    const auto before = Snapshot(root());
    const std::string table = AbsolutePath((export_dir() / Stages()[c.stage].table_file).string());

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
  // Read before the other program takes the table: Windows lets nobody read it then.
  const auto before = Snapshot(root());
  Table other("outro", {});
  other.TableName = (export_dir() / "sindicat.dbf").string();
  other.Open({.Exclusive = true});

  ImportError failure = Load(kUnions, export_path.string());
  EXPECT_EQ(std::string(failure.what()),
            "Unable to open table: " + AbsolutePath(other.TableName) +
                " (está em uso por outro programa; feche esse programa e tente de novo)");
  std::vector<ImportError> problems = Verify(kUnions, export_path.string());
  ASSERT_EQ(problems.size(), 1u);
  EXPECT_EQ(std::string(problems[0].what()), failure.what());
  other.Close();
  EXPECT_TRUE(Snapshot(root()) == before);
}

// A refused line: the import stops with the first refusal, the check lists it in the same
// words; a salary shows what the file held, and the separator that would have read it.
TEST_F(ImportDamageTest, RefusedLineReportedAlike) {
  const std::string sample = testing::SampleExport("funcionarios.txt").substr(0, 186);
  struct LineCase {
    const char* what;
    int stage;
    std::string line;
    char separator;
    std::string message;
    std::string field;
    std::string file_text;
    char other_separator;
  };
  std::string salary_point = sample, nul_in_date = sample;
  nul_in_date.replace(56, 8,
                      std::string("1\0"
                                  "031998",
                                  8));
  salary_point.replace(97, 10, "0001500.00");
  std::string salary_zeros = sample;
  salary_zeros.replace(97, 10, "0000000000");
  const LineCase cases[] = {
      {"salary with the other separator", kEmployees, salary_point, '.',
       "'   1500,00' is not a valid floating point value for field 'SAL_CONT'", "sal_cont",
       "0001500.00", ','},
      {"salary refused with either separator", kEmployees, salary_zeros, ',',
       "'          ' is not a valid floating point value for field 'SAL_CONT'", "sal_cont",
       "0000000000", 0},
      {"NUL byte in a date", kEmployees, nul_in_date, ',', "''1\\0/03/1998'' is not a valid date",
       "dt_adm_fun", "", 0},
  };
  for (const LineCase& c : cases) {
    SCOPED_TRACE(c.what);
    settings_.tables.decimal_separator = c.separator;
    const fs::path export_path = export_dir() / "linhas.txt";
    testing::WriteFile(export_path, c.line);
    const auto before = Snapshot(root());
    ImportError failure = Load(c.stage, export_path.string());
    std::vector<ImportError> problems = Verify(c.stage, export_path.string());
    EXPECT_TRUE(Snapshot(root()) == before);
    EXPECT_EQ(std::string(failure.what()), c.message);
    EXPECT_EQ(failure.line(), 1u);
    EXPECT_EQ(failure.field(), c.field);
    EXPECT_EQ(failure.file_text(), c.file_text);
    EXPECT_EQ(failure.other_separator(), c.other_separator);
    ASSERT_EQ(problems.size(), 1u);
    EXPECT_EQ(std::string(problems[0].what()), c.message);
    EXPECT_EQ(problems[0].line(), 1u);
    EXPECT_EQ(problems[0].field(), c.field);
    EXPECT_EQ(problems[0].file_text(), c.file_text);
    EXPECT_EQ(problems[0].other_separator(), c.other_separator);
  }
}

TEST(LineFailureTest, MessagesKeepEveryByteAndSystemFailuresNameNoLine) {
  // A NUL byte handed to a date field: the message goes on past it.
  TableError refused(std::string("''1\0/01/2000'' is not a valid date", 34));
  EXPECT_STREQ(refused.what(), "''1\\0/01/2000'' is not a valid date");
  ImportError wrapped(std::string("a\0b", 3), "f.txt", 3, "campo");
  EXPECT_STREQ(wrapped.what(), "a\\0b");

  Table closed("ibdSindicat", {});
  ImportError disk = LineFailure(IoError("Error writing t.dbf: No space left on device"), "f.txt",
                                 12, "001X", UnionLayout(), "desc_sid", closed);
  EXPECT_EQ(disk.line(), 0u);
  EXPECT_EQ(disk.field(), "");
  ImportError memory =
      LineFailure(std::bad_alloc(), "f.txt", 12, "001X", UnionLayout(), "desc_sid", closed);
  EXPECT_EQ(memory.line(), 0u);
  EXPECT_EQ(std::string(memory.what()),
            SystemMessage(OutOfMemoryError()) +
                " (faltou memória para importar esta tabela, que ficou como estava; feche outros "
                "programas e importe de novo)");
  ImportError field =
      LineFailure(TableError("refused"), "f.txt", 12, "001X", UnionLayout(), "desc_sid", closed);
  EXPECT_EQ(field.line(), 12u);
  EXPECT_EQ(field.field(), "desc_sid");
}

TEST_F(ImportDamageTest, ExportFileChangedDuringTheStageLeavesTheTable) {
  settings_.schedule = kSmallBatches;
  std::string lines;
  for (int i = 0; i < 200; i++) lines += "001SINDICATO " + std::to_string(i) + "\r\n";
  const fs::path export_path = export_dir() / "sindicatos.txt";
  testing::WriteFile(export_path, lines);
  const auto before = Snapshot(root());
  bool changed = false;
  try {
    LoadStage(Stages()[kUnions], export_path.string(), settings_, [&](const StageProgress&) {
      if (changed) return;
      changed = true;
#ifndef _WIN32
      fs::resize_file(export_path, lines.size() / 2);  // another program cuts it short
#else
      std::ofstream out(export_path, std::ios::binary | std::ios::app);
      EXPECT_FALSE(out.is_open()) << "the export file could be written while it was read";
#endif
    });
#ifndef _WIN32
    ADD_FAILURE() << "loaded a file that changed";
#endif
  } catch (const ImportError& e) {
    EXPECT_TRUE(std::string(e.what()).starts_with("O arquivo mudou enquanto era lido")) << e.what();
    EXPECT_EQ(e.line(), 0u);
    testing::WriteFile(export_path, lines);
    auto after = Snapshot(root());
    EXPECT_TRUE(after == before) << "the table changed";
  }
  EXPECT_TRUE(changed);
}

// Lines are read one batch ahead of those being posted. A line refused in a batch is still
// the failure reported when the file turns out changed while the next batch was read: the
// operator hears of the first thing wrong in the file's order, as line by line.
TEST_F(ImportDamageTest, RefusedLineIsToldBeforeAChangeFoundLater) {
  const std::string sample = testing::SampleExport("funcionarios.txt");
  const std::string line = sample.substr(0, sample.find('\n') + 1);
  std::string bad = line;
  bad.replace(56, 8, "31022020");  // admission on 31 February
  settings_.schedule = kSmallBatches;
  std::string lines;
  // Batches of 10 lines: the first progress (line 25) cuts the file, and the reader finds the
  // change at the file's end, reading on after line 40 while lines 31 to 40 are converted.
  for (int i = 1; i <= 40; i++) lines += i == 35 ? bad : line;
  const fs::path export_path = export_dir() / "funcionarios.txt";
  testing::WriteFile(export_path, lines);
  bool changed = false;
  try {
    LoadStage(Stages()[kEmployees], export_path.string(), settings_, [&](const StageProgress&) {
      if (changed) return;
      changed = true;
#ifndef _WIN32
      fs::resize_file(export_path, lines.size() / 2);  // read past already: found at the end
#endif
    });
    ADD_FAILURE() << "loaded a refused line";
  } catch (const ImportError& e) {
    EXPECT_EQ(e.line(), 35u) << e.what();
    EXPECT_FALSE(std::string(e.what()).starts_with("O arquivo mudou")) << e.what();
  }
  EXPECT_TRUE(changed);
}

// What makes a file look like the wrong kind of file: warned of by the check, which still
// passes the file when every line fits.
TEST_F(ImportDamageTest, CheckWarnsOfFilesThatLookWrong) {
  using Kind = FileWarning::Kind;
  const std::string union_line = "001" + std::string(50, 'U') + "\r\n";    // 53 characters
  const std::string section_line = "001" + std::string(53, 'S') + "\r\n";  // 56: a section's
  struct WarnCase {
    const char* what;
    const char* name;
    std::string bytes;
    std::vector<std::pair<Kind, uint64_t>> want;  // kind and first line
  };
  const WarnCase cases[] = {
      {"sample file", "sindicatos.txt", testing::SampleExport("sindicatos.txt"), {}},
      {"accents written as UTF-8",
       "u.txt",
       union_line + "002SINDICATO DOS METAL\xC3\x9aRGICOS\r\n",
       {{Kind::kUtf8, 2}}},
      // The mark's three bytes also make the line as long as a section's.
      {"UTF-8 mark",
       "u.txt",
       "\xEF\xBB\xBF" + union_line,
       {{Kind::kUtf8, 1}, {Kind::kOtherLayout, 1}}},
      {"one-byte accents are no warning", "u.txt", "002METAL\xDARGICOS\r\n", {}},
      {"lines of another stage", "u.txt", section_line + section_line, {{Kind::kOtherLayout, 1}}},
      {"last line cut short",
       "u.txt",
       union_line + union_line + "003SIND",
       {{Kind::kLastLineShort, 3}}},
      {"a table given as export file",
       "sindicat-copia.dbf",
       testing::ReadFile(export_dir() / "sindicat.dbf"),
       {{Kind::kTableFile, 0}}},
  };
  for (const WarnCase& c : cases) {
    SCOPED_TRACE(c.what);
    const fs::path path = export_dir() / c.name;
    testing::WriteFile(path, c.bytes);
    std::vector<FileWarning> warnings;
    uint64_t bad = VerifyExportFile(
        Stages()[kUnions], path.string(), settings_, [](const ImportError&) {}, nullptr, nullptr,
        [&](const FileWarning& w) { warnings.push_back(w); });
    EXPECT_EQ(bad, 0u) << "a warning is no problem";
    std::vector<std::pair<Kind, uint64_t>> got;
    for (const FileWarning& w : warnings) {
      EXPECT_EQ(w.path, path.string());
      got.push_back({w.kind, w.line});
      if (w.kind == Kind::kOtherLayout) {
        EXPECT_EQ(w.other, &Stages()[1]);
      }
    }
    EXPECT_EQ(got, c.want);
  }
}

}  // namespace
}  // namespace importador
