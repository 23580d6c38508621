// The limits of the format: a stage whose new .dbf, memo or index file would pass what the
// table's kind allows is refused before anything is replaced, at the line that passes it, and
// the keys of an index too large for memory are sorted in runs on disk with the same result.
// The limits are made small here, so the tests stay small; one test meets the real one on a
// sparse file.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "import/import_error.h"
#include "import/import_run.h"
#include "import/verify.h"
#include "kit/coding.h"
#include "kit/error.h"
#include "platform/file.h"
#include "platform/file_faults.h"
#include "tables/dbf/file_limit.h"
#include "tables/dbf/memo_file.h"
#include "tables/table/table.h"
#include "tests/support/fixed_clock.h"
#include "tests/support/ponto_folders.h"
#include "tests/support/table_expect.h"
#include "tests/support/test_files.h"

namespace importador {
namespace {

namespace fs = std::filesystem;

struct FaultGuard {
  ~FaultGuard() { ClearFileFaultHook(); }
};

// The employee export of 4500 lines whose files, with the clock fixed, the reference holds
// byte for byte (tests/fixtures/employee-bytes), loaded over the tables of a loaded system.
class LimitsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    testing::LayPontoFolders(root(), "ponto-loaded", &settings_);
    settings_.tables.clock = &clock_;
    export_path_ = (root() / "export/funcionarios.txt").string();
    testing::WriteFile(export_path_, testing::ReadFile(reference() / "funcionarios.txt"));
  }

  fs::path root() const { return dir_.path() / "ponto"; }
  fs::path reference() const { return testing::FixtureDir() / "employee-bytes"; }
  fs::path table(const char* ext) const { return root() / (std::string("export/funciona.") + ext); }

  // Loads the export; the failure, or nullopt.
  std::optional<ImportError> Load() {
    try {
      LoadStage(Stages()[0], export_path_, settings_, nullptr);
      return std::nullopt;
    } catch (const ImportError& e) {
      return e;
    }
  }

  void ExpectReferenceFiles(const std::string& what) {
    for (const char* ext : {"dbf", "fpt", "cdx"}) {
      EXPECT_TRUE(testing::ReadFile(table(ext)) ==
                  testing::ReadFile(reference() / (std::string("funciona.") + ext)))
          << what << ": funciona." << ext << " is not the reference";
    }
  }

  FixedClock clock_{{.year = 2026, .month = 12, .day = 12}};
  testing::ScratchDir dir_;
  ImportSettings settings_;
  std::string export_path_;
};

uint64_t FileSize(const fs::path& path) {
  return fs::file_size(path);
}

TEST_F(LimitsTest, FileThatWouldPassItsLimitIsRefusedAtItsLineWithNothingChanged) {
  const std::string dbf = testing::ReadFile(reference() / "funciona.dbf");
  const uint64_t header = GetU16(reinterpret_cast<const uint8_t*>(dbf.data()) + 8);
  const uint64_t record = GetU16(reinterpret_cast<const uint8_t*>(dbf.data()) + 10);
  const uint64_t dbf_size = dbf.size();
  const uint64_t cdx_size = FileSize(reference() / "funciona.cdx");
  ASSERT_EQ(dbf_size, header + 4500 * record + 1);
  struct Case {
    const char* name;
    TableSettings::FileLimits limits;
    uint64_t key_memory;
    // The refusal: the file named, the size it would reach, the line; "" for none.
    const char* file;
    uint64_t size;
    std::string when;
    uint64_t line;
  };
  const uint64_t all = kMaxTableFileSize;
  const uint64_t in_memory = kIndexKeyMemory, in_runs = 16 << 10;
  const Case cases[] = {
      {"table passes its limit with the 1001st line",
       {.table = header + 1000 * record + 1, .memo = all, .index = all},
       in_memory,
       "dbf",
       header + 1001 * record + 1,
       "com o registro 1.001,",
       1001},
      {"table one byte short of the whole file",
       {.table = dbf_size - 1, .memo = all, .index = all},
       in_memory,
       "dbf",
       dbf_size,
       "com o registro 4.500,",
       4500},
      {"table exactly as large as allowed",
       {.table = dbf_size, .memo = all, .index = all},
       in_memory,
       "",
       0,
       "",
       0},
      {"index one byte past its limit",
       {.table = all, .memo = all, .index = cdx_size - 1},
       in_memory,
       "cdx",
       cdx_size,
       "com os 4.500 registros da importação,",
       0},
      {"index of keys sorted in runs one byte past its limit",
       {.table = all, .memo = all, .index = cdx_size - 1},
       in_runs,
       "cdx",
       cdx_size,
       "com os 4.500 registros da importação,",
       0},
      {"index exactly as large as allowed",
       {.table = all, .memo = all, .index = cdx_size},
       in_memory,
       "",
       0,
       "",
       0},
      {"index of keys sorted in runs exactly as large as allowed",
       {.table = all, .memo = all, .index = cdx_size},
       in_runs,
       "",
       0,
       "",
       0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    fs::remove_all(root());
    SetUp();
    settings_.tables.max_size = c.limits;
    settings_.tables.index_key_memory = c.key_memory;
    const auto before = testing::Snapshot(root());
    std::optional<ImportError> failure = Load();
    if (*c.file == '\0') {
      EXPECT_FALSE(failure.has_value()) << failure->what();
      ExpectReferenceFiles(c.name);
      continue;
    }
    ASSERT_TRUE(failure.has_value());
    const std::string message = failure->what();
    const uint64_t limit = std::string(c.file) == "dbf" ? c.limits.table : c.limits.index;
    EXPECT_NE(message.find(AbsolutePath(table(c.file).string())), std::string::npos) << message;
    EXPECT_NE(message.find(" chegaria a " + GroupedNumber(c.size) + " bytes " + c.when),
              std::string::npos)
        << message;
    EXPECT_NE(message.find("mais do que os " + GroupedNumber(limit) + " bytes"), std::string::npos)
        << message;
    EXPECT_EQ(failure->line(), c.line);
    EXPECT_TRUE(testing::Snapshot(root()) == before) << "the tables' folder changed";
    // A check of the file tells the table's limit in the import's words; the index's size is
    // known only once it is built, which a check does not do.
    std::vector<std::string> problems;
    VerifyExportFile(
        Stages()[0], export_path_, settings_,
        [&](const ImportError& e) {
          problems.push_back(std::to_string(e.line()) + " " + e.what());
        },
        nullptr);
    std::vector<std::string> want;
    if (c.line != 0) want.push_back(std::to_string(c.line) + " " + message);
    EXPECT_EQ(problems, want);
    EXPECT_TRUE(testing::Snapshot(root()) == before) << "the check changed the tables' folder";
  }
}

// The memo file has its own limit: a text that would carry it past is refused when the record
// is posted, and the table keeps its files.
TEST(MemoLimitTest, TextThatWouldPassTheMemoLimitIsRefused) {
  testing::ScratchDir dir;
  for (const char* ext : {".dbf", ".fpt", ".cdx"})
    testing::CopyFixture(std::string("format/fox2memo") + ext, dir.path());
  const std::string fpt = (dir.path() / "fox2memo.fpt").string();
  const auto before = testing::Snapshot(dir.path());
  const std::string text(3000, 'x');
  for (uint64_t texts_that_fit : {0, 1, 4}) {
    SCOPED_TRACE(texts_that_fit);
    Table table("ibdTeste", {});
    table.TableName = (dir.path() / "fox2memo.dbf").string();
    // The limit from the block size of the file: each text takes whole blocks after the header.
    const std::string head = testing::ReadFile(fpt);
    const uint64_t block = GetU16BE(reinterpret_cast<const uint8_t*>(head.data()) + 6);
    const uint64_t first = (512 + block - 1) / block;  // the data blocks start past the header
    const uint64_t per_text = (8 + text.size() + block - 1) / block;
    TableSettings settings{.Exclusive = true};
    settings.max_size.memo = (first + texts_that_fit * per_text) * block;
    table.Open(settings);
    table.StartReplace();
    for (uint64_t i = 0; i < texts_that_fit; i++) {
      table.Append();
      table.FieldByName("OBS").AsString(text);
      table.Post();
    }
    table.Append();
    table.FieldByName("OBS").AsString(text);
    try {
      table.Post();
      ADD_FAILURE() << "no refusal";
    } catch (const TableError& e) {
      const std::string message = e.what();
      EXPECT_NE(message.find(AbsolutePath(fpt)), std::string::npos) << message;
      const uint64_t size = (first + (texts_that_fit + 1) * per_text) * block;
      EXPECT_NE(message.find(" chegaria a " + GroupedNumber(size) + " bytes com o registro " +
                             std::to_string(texts_that_fit + 1) + ","),
                std::string::npos)
          << message;
    }
    table.Close();
    EXPECT_TRUE(testing::Snapshot(dir.path()) == before) << "the table's folder changed";
  }
}

// At the real limit: a memo file whose next free block lies just below 2 GB, as a sparse file,
// takes one more text that ends within the limit and refuses the next.
TEST(MemoLimitTest, RealLimitOnASparseFile) {
  testing::ScratchDir dir;
  const std::string path = dir / "grande.fpt";
  const uint32_t block = 64;
  const uint64_t next_free = kMaxTableFileSize / block - 1;  // one block below the limit
  {
    FileStatus status;
    std::unique_ptr<File> f = File::Open(path, File::Mode::kCreateExclusive, &status);
    ASSERT_NE(f, nullptr);
    std::string head(512, '\0');
    PutU32BE(reinterpret_cast<uint8_t*>(head.data()), static_cast<uint32_t>(next_free));
    PutU16BE(reinterpret_cast<uint8_t*>(head.data()) + 6, block);
    f->WriteAt(0, head.data(), head.size());
    const auto space = fs::space(dir.path());
    if (space.available < (uint64_t{3} << 30))
      GTEST_SKIP() << "less than 3 GB free: a file system without sparse files could fill up";
    f->Truncate(next_free * block);
    if (fs::space(dir.path()).available + (uint64_t{1} << 30) < space.available) {
      f.reset();
      fs::remove(path);
      GTEST_SKIP() << "this file system has no sparse files: the 2 GB file took its space";
    }
  }
  FileStatus status;
  std::unique_ptr<File> f = File::Open(path, File::Mode::kReadWrite, &status);
  ASSERT_NE(f, nullptr);
  MemoFile memo(std::move(f), /*fpt=*/true);
  const std::string fits(block - 8, 'a');  // one block with its 8-byte item header
  EXPECT_EQ(memo.SizeAfter(fits), (next_free + 1) * block);
  EXPECT_LE(memo.SizeAfter(fits), kMaxTableFileSize);
  EXPECT_EQ(memo.Append(fits), next_free);
  EXPECT_EQ(memo.file().Size(), (next_free + 1) * block);
  EXPECT_GT(memo.SizeAfter("a"), kMaxTableFileSize);
  EXPECT_EQ(memo.SizeAfter("a"), uint64_t{1} << 31);
}

// With little memory for keys the index is sorted in runs on disk: the stage writes the same
// files as the sort in memory, and the file of runs is gone after success and after failure.
TEST_F(LimitsTest, KeysSortedInRunsOnDiskGiveTheSameFilesAndLeaveNothing) {
  const std::string runs = table("cdx").string() + ".chaves";
  struct Case {
    const char* name;
    uint64_t key_memory;
    bool fail_writing_runs;
  };
  const Case cases[] = {
      {"a few runs", 256 << 10, false},
      {"many small runs", 8 << 10, false},
      {"the file of runs cannot be written", 64 << 10, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    fs::remove_all(root());
    SetUp();
    settings_.tables.index_key_memory = c.key_memory;
    const auto before = testing::Snapshot(root());
    std::mutex mu;
    int runs_written = 0;
    FaultGuard guard;
    SetFileFaultHook([&](FileOp op, const std::string& path) {
      if (op != FileOp::kWrite || !path.ends_with("funciona.cdx.chaves")) return false;
      std::lock_guard<std::mutex> lock(mu);
      runs_written++;
      return c.fail_writing_runs;
    });
    std::optional<ImportError> failure = Load();
    ClearFileFaultHook();
    EXPECT_GE(runs_written, c.fail_writing_runs ? 1 : 2) << "the keys were not sorted in runs";
    EXPECT_FALSE(fs::exists(runs));
    if (c.fail_writing_runs) {
      EXPECT_TRUE(failure.has_value());
      EXPECT_TRUE(testing::Snapshot(root()) == before) << "the tables' folder changed";
    } else {
      EXPECT_FALSE(failure.has_value()) << failure->what();
      ExpectReferenceFiles(c.name);
    }
  }
}

// A file of runs left by an import that was killed goes with the next import's open.
TEST_F(LimitsTest, RunsLeftByAKilledImportAreRemoved) {
  const fs::path runs = table("cdx").string() + ".chaves";
  testing::WriteFile(runs, std::string(1000, 'k'));
  EXPECT_FALSE(Load().has_value());
  EXPECT_FALSE(fs::exists(runs));
  ExpectReferenceFiles("after the leftover");
}

}  // namespace
}  // namespace importador
