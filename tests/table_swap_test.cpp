// A stage's new files put in place: every changing file-system call failing in turn (once, or
// from then on), a second program at every step, interruptions, and a table that another
// program changed after an interrupted swap. The table is always old or new and whole, and
// nothing is left beside it.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#ifndef _WIN32
#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>
#endif

#include "app/texts.h"
#include "app/undo_choice.h"
#include "cli/console.h"
#include "import/import_error.h"
#include "import/import_run.h"
#include "import/verify.h"
#include "kit/thread.h"
#include "platform/file.h"
#include "platform/file_faults.h"
#include "tables/table/generation.h"
#include "tables/table/table.h"
#include "tables/table/table_reader.h"
#include "tests/support/kill_at_every_step.h"
#include "tests/support/ponto_folders.h"
#include "tests/support/table_expect.h"
#include "tests/support/test_files.h"

namespace importador {
namespace {

namespace fs = std::filesystem;

const char* kTableFiles[] = {"funciona.dbf", "funciona.fpt", "funciona.cdx"};

struct FaultGuard {
  ~FaultGuard() {
    ClearFileFaultHook();
    ClearThreadStartFaultHook();
  }
};

class SwapTest : public ::testing::Test {
 protected:
  void SetUp() override { Reset(); }

  // The empty tables of the time-keeping system and the sample employee file beside them.
  void Reset() {
    fs::remove_all(root());
    testing::LayPontoFolders(root(), "ponto", &settings_);
    testing::WriteFile(export_path(), testing::SampleExport("funcionarios.txt"));
    old_ = TableBytes();
  }

  fs::path root() const { return dir_.path() / "ponto"; }
  fs::path table_dir() const { return root() / "export"; }
  std::string export_path() const { return (table_dir() / "funcionarios.txt").string(); }
  fs::path dbf() const { return table_dir() / "funciona.dbf"; }

  std::map<std::string, std::string> TableBytes() const {
    std::map<std::string, std::string> bytes;
    for (const char* name : kTableFiles) bytes[name] = testing::ReadFile(table_dir() / name);
    return bytes;
  }

  std::vector<std::string> Leftovers() const {
    std::vector<std::string> found;
    for (const auto& e : fs::directory_iterator(table_dir())) {
      std::string name = e.path().filename().string();
      if (name.find(".novo") != std::string::npos || name.find(".troca") != std::string::npos)
        found.push_back(name);
    }
    return found;
  }

  // Loads the sample file into funciona.dbf; the failure's message, or "" on success.
  std::string Load() {
    try {
      LoadStage(Stages()[0], export_path(), settings_, nullptr);
      return "";
    } catch (const ImportError& e) {
      return e.what();
    }
  }

  // The table must be old (byte for byte) or new (the reference records and tags).
  void ExpectOld() {
    auto now = TableBytes();
    for (const auto& [name, bytes] : old_) EXPECT_TRUE(now[name] == bytes) << name << " changed";
  }
  void ExpectNew() {
    fs::path json = testing::FixtureDir() / "ponto-loaded/export/funciona.json";
    testing::ExpectRecordsOf(dbf(), json);
    testing::ExpectTagsOf(dbf(), json);
  }

  // Opens the table for exclusive use, as the next import does; returns what it found.
  std::string OpenExclusive() {
    Table table("ibdFunciona", {});
    table.TableName = dbf().string();
    table.Open({.Exclusive = true});
    table.Close();
    return table.swap_note();
  }

  // Undoes the last import of funciona.dbf; the refusal's message, or "" when done.
  std::string Undo(bool force) {
    Table table("ibdFunciona", {});
    table.TableName = dbf().string();
    try {
      table.Open({.Exclusive = true});
      table.UndoLastImport(force);
      return "";
    } catch (const TableError& e) {
      return e.what();
    }
  }

  // Loads the first `lines` lines of the sample file instead of all of it.
  std::string LoadFirstLines(int lines) {
    std::string text = testing::SampleExport("funcionarios.txt");
    size_t at = 0;
    for (int i = 0; i < lines; ++i) at = text.find('\n', at) + 1;
    std::string path = (table_dir() / "parte.txt").string();
    testing::WriteFile(path, text.substr(0, at));
    try {
      LoadStage(Stages()[0], path, settings_, nullptr);
      return "";
    } catch (const ImportError& e) {
      return e.what();
    }
  }

  testing::ScratchDir dir_;
  ImportSettings settings_;
  std::map<std::string, std::string> old_;
};

TEST_F(SwapTest, EveryChangingCallFailingLeavesTheTableOldOrNew) {
  const struct {
    FileOp op;
    const char* name;
  } kOps[] = {{FileOp::kCreate, "create"}, {FileOp::kWrite, "write"}, {FileOp::kSync, "sync"},
              {FileOp::kRename, "rename"}, {FileOp::kLink, "link"},   {FileOp::kRemove, "remove"}};
  int old_seen = 0, new_seen = 0, partly_seen = 0;
  for (const auto& o : kOps) {
    for (bool for_good : {false, true}) {
      // How many calls of this kind a clean load makes.
      Reset();
      std::atomic<int> calls{0};
      {
        FaultGuard guard;
        SetFileFaultHook([&](FileOp op, const std::string&) {
          if (op == o.op) ++calls;
          return false;
        });
        ASSERT_EQ(Load(), "");
      }
      const int total = calls.load();
      ASSERT_GT(total, 0) << o.name;
      for (int k = 1; k <= total; ++k) {
        SCOPED_TRACE(std::string(o.name) + " call " + std::to_string(k) +
                     (for_good ? " failing from then on" : " failing once"));
        Reset();
        std::atomic<int> n{0};
        std::string message;
        {
          FaultGuard guard;
          SetFileFaultHook([&](FileOp op, const std::string&) {
            if (op != o.op) return false;
            int i = ++n;
            return for_good ? i >= k : i == k;
          });
          message = Load();
        }
        const bool partly = message.find("substituída só em parte") != std::string::npos;
        // A disk that can remove nothing may keep files back; everything else cleans up.
        if (!partly && !(o.op == FileOp::kRemove && for_good)) {
          EXPECT_EQ(Leftovers(), std::vector<std::string>()) << message;
        }
        if (message.empty()) {
          ExpectNew();
          ++new_seen;
        } else if (partly) {
          // The journal is kept: the next exclusive open finishes the swap.
          EXPECT_TRUE(fs::exists(table_dir() / "funciona.dbf.troca")) << message;
          EXPECT_NE(OpenExclusive().find("foi concluída agora"), std::string::npos);
          ExpectNew();
          ++partly_seen;
        } else {
          ExpectOld();
          ++old_seen;
        }
        // Whatever was left, the next open clears it: the table stays as it is, or a decided
        // swap whose journal could not be removed is finished, as its message said.
        bool finishes = message.find("finished the next time") != std::string::npos;
        auto before = TableBytes();
        OpenExclusive();
        if (finishes) {
          ExpectNew();
        } else {
          EXPECT_TRUE(TableBytes() == before) << "the table changed on open";
        }
        EXPECT_EQ(Leftovers(), std::vector<std::string>());
      }
    }
  }
  EXPECT_GT(old_seen, 0);
  EXPECT_GT(new_seen, 0);
  EXPECT_GT(partly_seen, 0);
}

// A thread that cannot be started (the system out of threads) at any of a stage's starts: reported
// as such, the table as it was, nothing left beside it.
TEST_F(SwapTest, ThreadThatCannotStartIsToldAndChangesNothing) {
  std::atomic<int> starts{0};
  {
    FaultGuard guard;
    SetThreadStartFaultHook([&] {
      ++starts;
      return false;
    });
    ASSERT_EQ(Load(), "");
  }
  const int total = starts.load();
  ASSERT_GT(total, 0);
  for (int k = 1; k <= total; ++k) {
    SCOPED_TRACE("thread start " + std::to_string(k) + " of " + std::to_string(total));
    Reset();
    std::atomic<int> n{0};
    std::string message;
    {
      FaultGuard guard;
      SetThreadStartFaultHook([&] { return ++n == k; });
      message = Load();
    }
    if (message.empty()) {
      ExpectNew();  // a start the work can do without (the sort's second thread)
    } else {
      EXPECT_NE(message.find("não foi possível iniciar uma linha de execução"), std::string::npos)
          << message;
      EXPECT_EQ(message.find("Input/output"), std::string::npos) << message;
      ExpectOld();
    }
    EXPECT_EQ(Leftovers(), std::vector<std::string>());
  }
}

// Keeping the replaced files, or the record of the previous generation, fails once every file
// of the table is new: the load is a success that says what could not be kept, there is no
// previous generation rather than a mixed one, and nothing is left beside the table. Failing
// only for a moment, it is tried again and nothing is lost.
TEST_F(SwapTest, PreviousGenerationNotKeptIsSaidAndNeverMixed) {
  struct Case {
    const char* what;
    FileOp op;
    const char* path_end;  // of the failing call's path
    bool for_good;
    const char* note;  // expected in the success's note; "" none, and the undo works
  };
  const Case cases[] = {
      {"aside rename once", FileOp::kRename, ".anterior~", false, ""},
      {"aside rename", FileOp::kRename, "funciona.cdx.anterior~", true, "não pôde ser guardado"},
      {"record rename", FileOp::kRename, ".desfazer.novo", true, "registro para desfazer"},
      {"journal removal once", FileOp::kRemove, ".troca", false, ""},
      {"journal removal", FileOp::kRemove, ".troca", true, "funciona.dbf.troca"},
  };
  for (const Case& c : cases) {
    for (bool undo : {false, true}) {
      SCOPED_TRACE(std::string(c.what) + (undo ? " in an undo" : " in an import"));
      Reset();
      if (undo) {
        ASSERT_EQ(Load(), "");
      }
      std::atomic<int> n{0};
      std::string message;
      StageReport report;
      {
        FaultGuard guard;
        SetFileFaultHook([&](FileOp op, const std::string& path) {
          if (op != c.op || !path.ends_with(c.path_end)) return false;
          return c.for_good || ++n == 1;
        });
        if (undo) {
          Table table("ibdFunciona", {});
          table.TableName = dbf().string();
          table.Open({.Exclusive = true});
          table.UndoLastImport(false);
          report.note = table.commit_note();
        } else {
          report = LoadStage(Stages()[0], export_path(), settings_, nullptr);
        }
      }
      if (undo)
        ExpectOld();
      else
        ExpectNew();
      if (*c.note == '\0') {
        EXPECT_EQ(report.note, "");
        EXPECT_EQ(Leftovers(), std::vector<std::string>());
        for (const auto& e : fs::directory_iterator(table_dir()))
          EXPECT_FALSE(e.path().string().ends_with("~")) << e.path();
        ASSERT_EQ(Undo(false), "");
        if (undo)
          ExpectNew();
        else
          ExpectOld();
        continue;
      }
      EXPECT_NE(report.note.find(c.note), std::string::npos) << report.note;
      // One generation or none: here none, and no kept file shares the table's content.
      for (const char* name : kTableFiles) {
        fs::path kept = table_dir() / (std::string(name) + ".anterior");
        if (std::string(c.path_end) != ".troca") {
          EXPECT_FALSE(fs::exists(kept)) << kept;
        }
      }
      if (std::string(c.path_end) == ".troca") {
        // The table and its previous generation are whole; only the journal stayed, and the
        // undo (a new one, even after an undo) is not refused by it.
        EXPECT_EQ(Leftovers(), std::vector<std::string>{"funciona.dbf.troca"});
        ASSERT_EQ(Undo(false), "");
        EXPECT_EQ(Leftovers(), std::vector<std::string>());
        if (undo)
          ExpectNew();
        else
          ExpectOld();
        continue;
      }
      EXPECT_EQ(Leftovers(), std::vector<std::string>());
      EXPECT_NE(Undo(false).find("Não há importação anterior"), std::string::npos);
    }
  }
}

TEST_F(SwapTest, SharedOpensReportAPendingSwapAndChangeNothing) {
  // The second data rename refused for good: the table is left partly replaced.
  std::atomic<int> renames{0};
  {
    FaultGuard guard;
    SetFileFaultHook(
        [&](FileOp op, const std::string&) { return op == FileOp::kRename && ++renames >= 3; });
    ASSERT_NE(Load().find("substituída só em parte"), std::string::npos);
  }
  auto before = testing::Snapshot(table_dir());
  EXPECT_NE(
      TableReader(dbf().string()).swap_note().find("a próxima importação desta tabela a conclui"),
      std::string::npos);
  std::vector<std::string> notes;
  uint64_t problems = VerifyExportFile(
      Stages()[0], export_path(), settings_, [](const ImportError&) {}, nullptr,
      [&](const std::string& note) { notes.push_back(note); });
  EXPECT_EQ(problems, 0u);
  ASSERT_EQ(notes.size(), 1u);
  EXPECT_NE(notes[0].find("não combinam entre si"), std::string::npos);
  EXPECT_TRUE(testing::Snapshot(table_dir()) == before) << "a shared open changed files";

  // The next import finishes the interrupted one first, says so, and loads.
  StageReport report = LoadStage(Stages()[0], export_path(), settings_, nullptr);
  EXPECT_NE(report.note.find("foi concluída agora"), std::string::npos);
  ExpectNew();
  EXPECT_EQ(Leftovers(), std::vector<std::string>());
}

TEST_F(SwapTest, ExportFileUnderAWorkFileNameIsRefusedAndKept) {
  for (const char* name : {"funciona.dbf.novo", "funciona.cdx.novo", "funciona.dbf.troca",
                           "funciona.fpt.anterior", "funciona.dbf.desfazer", "funciona.fpt"}) {
    SCOPED_TRACE(name);
    Reset();
    std::string path = (table_dir() / name).string();
    std::string bytes = testing::ReadFile(export_path());
    if (std::string(name) != "funciona.fpt") testing::WriteFile(path, bytes);
    auto before = testing::Snapshot(table_dir());
    try {
      LoadStage(Stages()[0], path, settings_, nullptr);
      ADD_FAILURE() << "loaded";
    } catch (const ImportError& e) {
      EXPECT_NE(std::string(e.what()).find("mude o nome dele ou mova-o"), std::string::npos)
          << e.what();
    }
    EXPECT_TRUE(testing::Snapshot(table_dir()) == before);
  }
}

TEST_F(SwapTest, IndexOfTheTablesNameIsRebuiltEvenWhenNotFlaggedStructural) {
  std::string header = testing::ReadFile(dbf());
  header[28] = static_cast<char>(header[28] & ~0x01);
  testing::WriteFile(dbf(), header);
  ASSERT_EQ(Load(), "");
  EXPECT_EQ(static_cast<unsigned char>(testing::ReadFile(dbf())[28]) & 0x01, 0);  // kept as found
  testing::ExpectTagsOf(dbf(), testing::FixtureDir() / "ponto-loaded/export/funciona.json");
}

TEST_F(SwapTest, UndoGivesBackTheTableAsItWasBeforeItsLastImport) {
  ASSERT_EQ(Load(), "");
  UndoStatus status = InspectUndo(dbf().string());
  EXPECT_TRUE(status.available);
  EXPECT_EQ(status.refusal, "");
  EXPECT_EQ(status.records_now, 10u);
  EXPECT_EQ(status.records_before, 0u);
  ASSERT_EQ(Undo(false), "");
  ExpectOld();
  EXPECT_EQ(Leftovers(), std::vector<std::string>());
  // The undone import is now the previous generation: undoing again brings it back.
  ASSERT_EQ(Undo(false), "");
  ExpectNew();
}

TEST_F(SwapTest, TwoImportsAndOneUndoGiveTheFirstImport) {
  ASSERT_EQ(Load(), "");
  auto first = TableBytes();
  ASSERT_EQ(LoadFirstLines(3), "");
  EXPECT_EQ(testing::RecordCount(dbf()), 3u);
  ASSERT_EQ(Undo(false), "");
  EXPECT_TRUE(TableBytes() == first);
}

TEST_F(SwapTest, FailedImportKeepsThePreviousGeneration) {
  ASSERT_EQ(Load(), "");
  auto kept = testing::Snapshot(table_dir());
  std::string bad = testing::ReadFile(export_path());
  bad.replace(bad.find('\n') + 1 + 55, 8, "31129999");  // a refused admission date
  testing::WriteFile(table_dir() / "ruim.txt", bad);
  EXPECT_THROW(LoadStage(Stages()[0], (table_dir() / "ruim.txt").string(), settings_, nullptr),
               ImportError);
  auto now = testing::Snapshot(table_dir());
  now.erase("ruim.txt");
  EXPECT_TRUE(now == kept);
  ASSERT_EQ(Undo(false), "");
  ExpectOld();
}

TEST_F(SwapTest, FailedSwapOrUndoKeepsThePreviousGeneration) {
  ASSERT_EQ(Load(), "");
  const auto kept = testing::Snapshot(table_dir());
  auto unchanged = [&](const char* what) {
    auto now = testing::Snapshot(table_dir());
    now.erase("parte.txt");
    EXPECT_TRUE(now == kept) << what;
    EXPECT_EQ(Leftovers(), std::vector<std::string>()) << what;
  };
  // A second import whose swap is refused once decided (every data rename fails).
  {
    std::atomic<int> renames{0};
    FaultGuard guard;
    SetFileFaultHook(
        [&](FileOp op, const std::string&) { return op == FileOp::kRename && ++renames >= 2; });
    EXPECT_NE(LoadFirstLines(3).find("não foi alterada"), std::string::npos);
  }
  unchanged("after a failed swap");
  // An undo whose swap is refused the same way.
  {
    std::atomic<int> renames{0};
    FaultGuard guard;
    SetFileFaultHook(
        [&](FileOp op, const std::string&) { return op == FileOp::kRename && ++renames >= 2; });
    EXPECT_NE(Undo(false).find("não foi alterada"), std::string::npos);
  }
  unchanged("after a failed undo");
  ASSERT_EQ(Undo(false), "");
  ExpectOld();
}

TEST_F(SwapTest, WithoutLinksTheImportLoadsAndTheUndoIsRefused) {
  {
    FaultGuard guard;
    SetFileFaultHook([](FileOp op, const std::string&) { return op == FileOp::kLink; });
    ASSERT_EQ(Load(), "");
  }
  ExpectNew();
  auto before = testing::Snapshot(table_dir());
  EXPECT_NE(Undo(true).find("Não há importação anterior"), std::string::npos);
  EXPECT_TRUE(testing::Snapshot(table_dir()) == before);
}

TEST_F(SwapTest, WindowOffersTheTablesThatCanBeUndone) {
  ASSERT_EQ(Load(), "");
  const std::string table = dbf().string();
  std::vector<UndoCandidate> offered = UndoCandidates(
      {table, (table_dir() / "sindicat.dbf").string(), (table_dir() / "nada.dbf").string(), table});
  ASSERT_EQ(offered.size(), 1u);  // once; the unions were never loaded; no such table
  const UndoCandidate& c = offered[0];
  EXPECT_EQ(c.table, AbsolutePath(table));
  EXPECT_EQ(UndoListLine(c), c.table + "\nimportação de " + WhenText(c.status.when) +
                                 ": hoje 10 registros, antes 0 registros");
  EXPECT_EQ(UndoQuestion(c), "Desfazer a importação de " + WhenText(c.status.when) +
                                 " da tabela\n" + c.table +
                                 "?\n\nA tabela voltará a ter 0 registros (hoje tem 10 "
                                 "registros).");
  // Changed by another program since: said in the list, and the undo needs insisting on.
  std::string fpt = testing::ReadFile(table_dir() / "funciona.fpt");
  testing::WriteFile(table_dir() / "funciona.fpt", fpt + "X");
  offered = UndoCandidates({table});
  ASSERT_EQ(offered.size(), 1u);
  EXPECT_TRUE(offered[0].status.only_changed_since);
  EXPECT_NE(UndoListLine(offered[0]).find("(alterada depois por outro programa)"),
            std::string::npos);
}

TEST_F(SwapTest, UndoRefusedWithNothingChanged) {
  // No import yet: nothing to undo.
  EXPECT_NE(Undo(false).find("Não há importação anterior"), std::string::npos);
  EXPECT_NE(Undo(true).find("Não há importação anterior"), std::string::npos);

  // Another program appended a record after the import: refused unless insisted on.
  ASSERT_EQ(Load(), "");
  std::string bytes = testing::ReadFile(dbf());
  const uint32_t length =
      static_cast<unsigned char>(bytes[10]) | (static_cast<unsigned char>(bytes[11]) << 8);
  ASSERT_EQ(bytes.back(), '\x1A');
  bytes.pop_back();
  bytes += bytes.substr(bytes.size() - length) + '\x1A';
  bytes[4] = static_cast<char>(bytes[4] + 1);
  testing::WriteFile(dbf(), bytes);
  ASSERT_EQ(testing::RecordCount(dbf()), 11u);
  auto before = testing::Snapshot(table_dir());
  EXPECT_NE(Undo(false).find("foi alterada por outro programa depois da importação"),
            std::string::npos);
  EXPECT_TRUE(testing::Snapshot(table_dir()) == before);
  ASSERT_EQ(Undo(true), "");
  ExpectOld();

  // A kept file changed: the kept files no longer belong together, even when insisted on.
  Reset();
  ASSERT_EQ(Load(), "");
  testing::WriteFile(table_dir() / "funciona.cdx.anterior",
                     testing::ReadFile(table_dir() / "funciona.cdx"));
  before = testing::Snapshot(table_dir());
  EXPECT_NE(Undo(true).find("não está inteiro"), std::string::npos);
  EXPECT_TRUE(testing::Snapshot(table_dir()) == before);
}

#ifndef _WIN32

// Runs `command`; its exit code.
int RunCommand(const std::string& command) {
  int status = std::system(command.c_str());
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

TEST_F(SwapTest, SecondProgramAtEveryStepFindsTheTableTaken) {
  const std::string cli = IMPORTADOR_CLI;
  const std::string other = (root() / "outro.txt").string();
  testing::WriteFile(other, "");
  const std::string import = cli + " --dados " + settings_.data_dir + " --funcionarios " +
                             (table_dir() / "outro.txt").string() + " >/dev/null 2>&1";
  testing::WriteFile(table_dir() / "outro.txt", "");
  const std::string verify = cli + " --verificar --dados " + settings_.data_dir +
                             " --funcionarios " + export_path() + " >/dev/null 2>&1";
  const std::string show = cli + " --mostrar " + dbf().string() + " >/dev/null 2>&1";
  std::vector<std::string> got;
  int steps = 0;
  std::mutex mu;  // the hook runs on the stage's threads too
  {
    FaultGuard guard;
    SetFileFaultHook([&](FileOp op, const std::string&) {
      if (op == FileOp::kWrite) return false;  // the record writer's: too many to visit
      std::lock_guard<std::mutex> lock(mu);
      ++steps;
      got.push_back(std::to_string(RunCommand(import)) + std::to_string(RunCommand(verify)) +
                    std::to_string(RunCommand(show)));
      return false;
    });
    ASSERT_EQ(Load(), "");
  }
  EXPECT_GT(steps, 5);
  // Each of the three was refused (exit 1) at every step: the table was never shared.
  EXPECT_EQ(got, std::vector<std::string>(got.size(), "111"));
  ExpectNew();
  EXPECT_EQ(Leftovers(), std::vector<std::string>());
}

TEST_F(SwapTest, KilledAtEveryStepThenOpenedGivesOldOrNew) {
  int old_seen = 0, new_seen = 0;
  testing::KillAtEveryStep([this] { Reset(); }, [this] { Load(); },
                           [&] {
                             OpenExclusive();
                             EXPECT_EQ(Leftovers(), std::vector<std::string>());
                             if (TableBytes() == old_) {
                               ++old_seen;
                             } else {
                               ExpectNew();
                               ++new_seen;
                             }
                           });
  EXPECT_GT(old_seen, 0);
  EXPECT_GT(new_seen, 0);
}

TEST_F(SwapTest, UndoKilledAtEveryStepLeavesOldOrNew) {
  int undone_seen = 0, kept_seen = 0;
  testing::KillAtEveryStep(
      [this] {
        Reset();
        ASSERT_EQ(Load(), "");
      },
      [this] { Undo(false); },
      [&] {
        OpenExclusive();
        EXPECT_EQ(Leftovers(), std::vector<std::string>());
        if (TableBytes() == old_) {
          ++undone_seen;
        } else {
          ExpectNew();
          ++kept_seen;
          // Not undone yet: the undo can still be done, the previous generation intact.
          ASSERT_EQ(Undo(false), "");
          ExpectOld();
        }
      });
  EXPECT_GT(undone_seen, 0);
  EXPECT_GT(kept_seen, 0);
}

// The batch tool interrupted (a termination request) at a step of a stage, in a child process
// that handles interruptions as importador-cli does: what it says is what became of the table,
// said once known, and it never ends as a success.
TEST_F(SwapTest, InterruptionSaysWhatBecameOfTheTable) {
  struct Case {
    const char* what;
    FileOp op;
    const char* path_end;  // of the call at which the request comes
    bool replaced;         // the swap was decided: the table is new
    const char* reported;
  };
  const Case cases[] = {
      {"while the index is written", FileOp::kCreate, "funciona.cdx.novo", false,
       "a tabela da etapa em curso ficou como estava"},
      {"during the swap", FileOp::kRename, "funciona.dbf.novo", true,
       "a troca foi concluída e a tabela tem o conteúdo novo"},
  };
  const std::string err = (dir_.path() / "err.txt").string();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Reset();
    pid_t pid = fork();
    if (pid == 0) {
      int fd = open(err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
      dup2(fd, STDERR_FILENO);
      RemoveStagedFilesOnInterrupt();
      std::atomic<bool> sent{false};
      SetFileFaultHook([&](FileOp op, const std::string& path) {
        if (op == c.op && path.ends_with(c.path_end) && !sent.exchange(true)) {
          kill(getpid(), SIGTERM);
          // Long enough for the request to be taken while this step is under way.
          std::this_thread::sleep_for(std::chrono::seconds(1));
        }
        return false;
      });
      Load();
      WaitIfInterrupted();
      _exit(0);
    }
    int status = 0;
    waitpid(pid, &status, 0);
    const std::string said = testing::ReadFile(err);
    EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGTERM) << status << "\n" << said;
    EXPECT_NE(said.find(c.reported), std::string::npos) << said;
    if (c.replaced) {
      EXPECT_EQ(said.find("como estava"), std::string::npos) << said;
      ExpectNew();
    } else {
      ExpectOld();
    }
    EXPECT_EQ(Leftovers(), std::vector<std::string>());
  }
}

// The thread that waits for interruptions cannot be started: a failure reported in words, not an
// abort.
TEST_F(SwapTest, InterruptionThreadThatCannotStartIsAFailure) {
  pid_t pid = fork();
  if (pid == 0) {
    SetThreadStartFaultHook([] { return true; });
    try {
      RemoveStagedFilesOnInterrupt();
    } catch (const ThreadError& e) {
      _exit(std::string(e.what()).find("linha de execução") != std::string::npos ? 3 : 4);
    }
    _exit(0);
  }
  int status = 0;
  waitpid(pid, &status, 0);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 3) << status;
}

// An undo killed at any step, then asked for again: the table ends undone, once (the import
// never comes back), and while the undo is pending a look at the table calls it an undo.
TEST_F(SwapTest, InterruptedUndoAskedForAgainIsDoneOnce) {
  int pending_seen = 0;
  testing::KillAtEveryStep(
      [this] {
        Reset();
        ASSERT_EQ(Load(), "");
      },
      [this] { Undo(false); },
      [&] {
        const bool journal = fs::exists(table_dir() / "funciona.dbf.troca");
        // Every file in place: it had ended (only its journal may be left), a new undo is a
        // new one.
        if (TableBytes() == old_ && !fs::exists(table_dir() / "funciona.dbf.desfazer.novo")) return;
        if (journal && fs::exists(table_dir() / "funciona.dbf.desfazer.novo")) {
          ++pending_seen;
          const std::string note = TableReader(dbf().string()).swap_note();
          EXPECT_NE(note.find("O desfazer da importação de"), std::string::npos) << note;
          UndoStatus status = InspectUndo(dbf().string());
          EXPECT_TRUE(status.pending_undo);
          EXPECT_FALSE(status.only_changed_since) << status.refusal;
        }
        ASSERT_EQ(Undo(false), "");
        ExpectOld();
        EXPECT_EQ(Leftovers(), std::vector<std::string>());
        // The undone import is the previous generation: a further undo brings it back.
        ASSERT_EQ(Undo(false), "");
        ExpectNew();
      });
  EXPECT_GT(pending_seen, 0);
}

TEST_F(SwapTest, TableChangedAfterAnInterruptedSwapKeepsTheOtherProgramsData) {
  int decided = 0, mixed = 0;
  testing::KillAtEveryStep(
      [this] { Reset(); }, [this] { Load(); },
      [&] {
        if (!fs::exists(table_dir() / "funciona.dbf.troca")) return;
        bool staged = fs::exists(table_dir() / "funciona.dbf.novo") ||
                      fs::exists(table_dir() / "funciona.fpt.novo") ||
                      fs::exists(table_dir() / "funciona.cdx.novo");
        if (!staged) return;
        ++decided;
        const bool dbf_replaced = !fs::exists(table_dir() / "funciona.dbf.novo");
        // Another program writes the table: one more byte of memo file, and a touched header.
        std::string fpt = testing::ReadFile(table_dir() / "funciona.fpt");
        testing::WriteFile(table_dir() / "funciona.fpt", fpt + "X");
        std::string note = OpenExclusive();
        EXPECT_NE(note.find("não foi aplicada e precisa ser repetida"), std::string::npos) << note;
        if (dbf_replaced) {
          // The files are of two generations: said file by file, with what to do.
          ++mixed;
          EXPECT_NE(note.find("Os arquivos da tabela não são todos da mesma geração: " +
                              (table_dir() / "funciona.dbf").string()),
                    std::string::npos)
              << note;
          EXPECT_NE(note.find(" da importação interrompida"), std::string::npos) << note;
          EXPECT_NE(note.find("importe-a de novo"), std::string::npos) << note;
        }
        EXPECT_EQ(testing::ReadFile(table_dir() / "funciona.fpt"), fpt + "X");
        EXPECT_EQ(Leftovers(), std::vector<std::string>());
      });
  EXPECT_GT(decided, 0);
  EXPECT_GT(mixed, 0);
}

TEST_F(SwapTest, TableFilesThatAreLinksStayLinks) {
  fs::path real = root() / "real";
  fs::create_directories(real);
  for (const char* name : kTableFiles) {
    fs::rename(table_dir() / name, real / name);
    fs::create_symlink(real / name, table_dir() / name);
  }
  ASSERT_EQ(Load(), "");
  for (const char* name : kTableFiles) EXPECT_TRUE(fs::is_symlink(table_dir() / name)) << name;
  fs::path json = testing::FixtureDir() / "ponto-loaded/export/funciona.json";
  testing::ExpectRecordsOf(real / "funciona.dbf", json);
  testing::ExpectTagsOf(real / "funciona.dbf", json);
  for (const auto& e : fs::directory_iterator(real))
    EXPECT_EQ(e.path().filename().string().find(".novo"), std::string::npos);
}

// A table file that is a link into another folder: other programs opening it by the link's
// name take the memo and index files beside the link, so those are the ones kept with the
// records. Where they lie elsewhere than the table's own file the import is refused with
// nothing changed; links into the table's folder are followed, and stay links to new content.
TEST_F(SwapTest, TableLinkedIntoAnotherFolderUsesTheCompanionsBesideTheLink) {
  struct Case {
    const char* what;
    bool beside_link;     // the memo and index lie beside the link (real files, or links)
    bool links;           // ... as links to those beside the table's file
    bool beside_target;   // copies of them lie beside the table's file
    const char* refusal;  // "" loads
  };
  const Case cases[] = {
      {"beside both", true, false, true, "não está nessa pasta"},
      {"beside the link only", true, false, false, "não está nessa pasta"},
      {"beside the target only", false, false, true, "export/funciona.fpt não existe"},
      {"linked beside the link", true, true, true, ""},
  };
  fs::path store = root() / "store";
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Reset();
    fs::remove_all(store);
    fs::create_directories(store);
    fs::rename(dbf(), store / "funciona.dbf");
    fs::create_symlink(fs::path("..") / "store" / "funciona.dbf", dbf());
    for (const char* name : {"funciona.fpt", "funciona.cdx"}) {
      if (c.beside_target) fs::copy_file(table_dir() / name, store / name);
      if (c.links) {
        fs::remove(table_dir() / name);
        fs::create_symlink(fs::path("..") / "store" / name, table_dir() / name);
      } else if (!c.beside_link) {
        fs::remove(table_dir() / name);
      }
    }
    const auto export_before = testing::Snapshot(table_dir());
    const auto store_before = testing::Snapshot(store);
    // Named as an operator in the data's folder would name it: relative to the current folder.
    std::string message;
    const fs::path cwd = fs::current_path();
    fs::current_path(root());
    try {
      LoadStage(Stages()[0], "export/funcionarios.txt", settings_, nullptr);
    } catch (const ImportError& e) {
      message = e.what();
    }
    fs::current_path(cwd);
    EXPECT_TRUE(fs::is_symlink(dbf()));
    if (*c.refusal != '\0') {
      EXPECT_NE(message.find(c.refusal), std::string::npos) << message;
      EXPECT_TRUE(testing::Snapshot(table_dir()) == export_before);
      EXPECT_TRUE(testing::Snapshot(store) == store_before);
      continue;
    }
    ASSERT_EQ(message, "");
    for (const char* name : kTableFiles) EXPECT_TRUE(fs::is_symlink(table_dir() / name)) << name;
    ExpectNew();  // read through the links, as other programs read the table
    EXPECT_EQ(Leftovers(), std::vector<std::string>());
  }
}

TEST_F(SwapTest, CompanionLinkedIntoAnotherFolderIsRefused) {
  fs::path elsewhere = root() / "elsewhere";
  fs::create_directories(elsewhere);
  fs::rename(table_dir() / "funciona.cdx", elsewhere / "funciona.cdx");
  fs::create_symlink(elsewhere / "funciona.cdx", table_dir() / "funciona.cdx");
  std::string message = Load();
  EXPECT_NE(message.find("por um link simbólico"), std::string::npos) << message;
  EXPECT_EQ(Leftovers(), std::vector<std::string>());
}

#endif  // _WIN32

}  // namespace
}  // namespace importador
