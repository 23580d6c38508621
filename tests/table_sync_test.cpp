// What the table's safety rests on besides the swap's order: a folder that cannot be synced
// is a failed write, and a table changed by another program is told from one that was only
// copied, moved or restored, by its time of change and its whole contents.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "import/import_error.h"
#include "import/import_run.h"
#include "platform/file_faults.h"
#include "tables/table/generation.h"
#include "tables/table/table.h"
#include "tests/support/ponto_folders.h"
#include "tests/support/table_expect.h"
#include "tests/support/test_files.h"

namespace importador {
namespace {

namespace fs = std::filesystem;

const char* kTableFiles[] = {"funciona.dbf", "funciona.fpt", "funciona.cdx"};

class TableSyncTest : public ::testing::Test {
 protected:
  void SetUp() override { testing::LayPontoFolders(root(), "ponto", &settings_); }

  fs::path root() const { return dir_.path() / "ponto"; }
  fs::path table_dir() const { return root() / "export"; }
  fs::path dbf() const { return table_dir() / "funciona.dbf"; }

  std::map<std::string, std::string> TableBytes(const fs::path& dir) const {
    std::map<std::string, std::string> bytes;
    for (const char* name : kTableFiles) bytes[name] = testing::ReadFile(dir / name);
    return bytes;
  }

  std::vector<std::string> Leftovers() const {
    std::vector<std::string> found;
    for (const auto& e : fs::directory_iterator(table_dir())) {
      std::string name = e.path().filename().string();
      if (name.find(".novo") != std::string::npos || name.find(".troca") != std::string::npos ||
          name.back() == '~')
        found.push_back(name);
    }
    return found;
  }

  // Loads an export of `lines` lines into funciona.dbf; the failure's message, or "".
  std::string Load(int lines) {
    std::string path = (table_dir() / "funcionarios.txt").string();
    testing::WriteFile(path, testing::EmployeeExport(lines));
    try {
      LoadStage(Stages()[0], path, settings_, nullptr);
      return "";
    } catch (const ImportError& e) {
      return e.what();
    }
  }

  std::string OpenExclusive(const fs::path& dbf_path) {
    Table table("ibdFunciona", {});
    table.TableName = dbf_path.string();
    table.Open({.Exclusive = true});
    return table.swap_note();
  }

  // Undoes the last import of the table at `dbf_path`; the refusal, or "" when done.
  std::string Undo(const fs::path& dbf_path, bool force) {
    Table table("ibdFunciona", {});
    table.TableName = dbf_path.string();
    try {
      table.Open({.Exclusive = true});
      table.UndoLastImport(force);
      return "";
    } catch (const TableError& e) {
      return e.what();
    }
  }

  testing::ScratchDir dir_;
  ImportSettings settings_;
};

TEST_F(TableSyncTest, FolderThatCannotBeSyncedFailsTheSwapAndSaysWhatIsTrue) {
  // A swap syncs the folder once its journal is in place (the decision), once its files are,
  // and once more after the journal is gone (a lost removal of which costs nothing).
  const struct {
    int call;
    const char* message;  // what the failure says; "" for none
    bool table_new;       // the table as the system shows it right after
  } kCases[] = {
      {1, "não foi alterada", false},
      {2, "já tem o conteúdo novo", true},
      {3, "", true},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE("folder sync " + std::to_string(c.call) + " failing");
    fs::remove_all(root());
    SetUp();
    ASSERT_EQ(Load(10), "");
    const auto before = TableBytes(table_dir());
    std::atomic<int> calls{0};
    std::string message;
    SetFileFaultHook([&](FileOp op, const std::string&) {
      return op == FileOp::kSyncDirectory && ++calls == c.call;
    });
    message = Load(4);
    ClearFileFaultHook();
    ASSERT_GE(calls.load(), c.call) << "fewer folder syncs than expected";
    if (*c.message == '\0') {
      EXPECT_EQ(message, "");
    } else {
      EXPECT_NE(message.find(c.message), std::string::npos) << message;
      EXPECT_NE(message.find("Erro ao gravar"), std::string::npos) << message;
    }
    EXPECT_EQ(testing::RecordCount(dbf()), c.table_new ? 4u : 10u);
    if (!c.table_new) {
      EXPECT_TRUE(TableBytes(table_dir()) == before);
    }
    // The next open finishes or confirms what is left; nothing stays beside the table.
    OpenExclusive(dbf());
    EXPECT_EQ(testing::RecordCount(dbf()), c.table_new ? 4u : 10u);
    EXPECT_EQ(Leftovers(), std::vector<std::string>());
    ASSERT_EQ(Undo(dbf(), false), "");
    EXPECT_EQ(testing::RecordCount(dbf()), c.table_new ? 10u : 0u);
  }
}

// A byte in the middle of a file, away from the pages the fingerprint reads, changed with the
// file's time of last change set back, as a program that hides its writes would.
void EditMiddleKeepingTime(const fs::path& path) {
  // Another program comes later than the swap: past the tick of the file system's clock (a
  // few milliseconds) in which the undo record got its time of change, which the time of
  // change of an edit made within that same tick could not be told apart from.
  std::this_thread::sleep_for(std::chrono::milliseconds(50));
  const auto time = fs::last_write_time(path);
  std::string bytes = testing::ReadFile(path);
  ASSERT_GT(bytes.size(), 3 * 8192u) << path;
  size_t at = bytes.size() / 2;
  while (bytes[at] == ' ' || bytes[at] == 'Z') ++at;
  bytes[at] = 'Z';
  testing::WriteFile(path, bytes);
  fs::last_write_time(path, time);
}

TEST_F(TableSyncTest, EditInTheMiddleWithItsTimeSetBackIsSeen) {
  const struct {
    const char* file;
    const char* refusal;
    bool force_undoes;
  } kCases[] = {
      {"funciona.dbf", "foi alterada por outro programa depois da importação", true},
      {"funciona.dbf.anterior", "não está inteiro", false},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.file);
    fs::remove_all(root());
    SetUp();
    ASSERT_EQ(Load(150), "");
    ASSERT_EQ(Load(120), "");
    EditMiddleKeepingTime(table_dir() / c.file);
    const auto before = testing::Snapshot(table_dir());
    EXPECT_NE(Undo(dbf(), false).find(c.refusal), std::string::npos);
    EXPECT_TRUE(testing::Snapshot(table_dir()) == before) << "the refused undo changed files";
    EXPECT_EQ(Undo(dbf(), true).empty(), c.force_undoes);
  }
}

TEST_F(TableSyncTest, FolderCopiedWithoutItsTimesCanStillBeUndone) {
  ASSERT_EQ(Load(150), "");
  const auto first = TableBytes(table_dir());
  ASSERT_EQ(Load(120), "");
  // Copied file by file, every time new, as a plain copy or some restores leave them.
  const fs::path copy = dir_.path() / "copia";
  fs::create_directories(copy);
  const auto later = fs::file_time_type::clock::now() + std::chrono::hours(1);
  for (const auto& e : fs::directory_iterator(table_dir())) {
    fs::path to = copy / e.path().filename();
    testing::WriteFile(to, testing::ReadFile(e.path()));
    fs::last_write_time(to, later);
  }
  EXPECT_EQ(Undo(copy / "funciona.dbf", false), "");
  EXPECT_TRUE(TableBytes(copy) == first);
}

}  // namespace
}  // namespace importador
