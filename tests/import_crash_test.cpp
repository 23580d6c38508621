// The import's guarantee when the process dies or the disk fills: the table's files stay as
// they were, or (a killed process) are found fully loaded; never torn, never disagreeing.
#ifndef _WIN32

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/mount.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <functional>
#include <random>
#include <thread>

#include "tables/table/table.h"
#include "tests/support/test_files.h"

namespace importador {
namespace {

namespace fs = testing::fs;

const char* kFiles[] = {"funciona.dbf", "funciona.fpt", "funciona.cdx"};

struct TableFiles {
  std::string bytes[3];
  bool operator==(const TableFiles& o) const {
    // The header's date of last update (bytes 1-3) is the only part that depends on the day.
    return bytes[0].substr(0, 1) == o.bytes[0].substr(0, 1) &&
           bytes[0].substr(4) == o.bytes[0].substr(4) && bytes[1] == o.bytes[1] &&
           bytes[2] == o.bytes[2];
  }
};

TableFiles ReadTable(const fs::path& dir) {
  TableFiles t;
  for (int i = 0; i < 3; ++i) t.bytes[i] = testing::ReadFile(dir / kFiles[i]);
  return t;
}

void PrepareTable(const fs::path& dir, const std::string& export_bytes) {
  fs::remove_all(dir);
  testing::CopyFixture("ponto/export", dir);
  testing::WriteFile(dir / "funcionarios.txt", export_bytes);
}

pid_t StartImport(const fs::path& dir) {
  pid_t pid = fork();
  if (pid == 0) {
    int devnull = open("/dev/null", O_WRONLY);
    dup2(devnull, 1);
    dup2(devnull, 2);
    std::string data = (dir / "dados").string(), file = (dir / "funcionarios.txt").string();
    execl(IMPORTADOR_CLI, IMPORTADOR_CLI, "--dados", data.c_str(), "--funcionarios", file.c_str(),
          "--separador-decimal", ",", static_cast<char*>(nullptr));
    _exit(127);
  }
  return pid;
}

int Wait(pid_t pid) {
  int status = 0;
  waitpid(pid, &status, 0);
  return status;
}

std::vector<std::string> Leftovers(const fs::path& dir) {
  std::vector<std::string> found;
  for (auto& e : fs::directory_iterator(dir)) {
    std::string name = e.path().filename().string();
    if (name.find(".novo") != std::string::npos || name.find(".troca") != std::string::npos ||
        name.find(".chaves") != std::string::npos)
      found.push_back(name);
  }
  return found;
}

// A table and a 60,000-line export file, with the table's files before and after a whole
// import and how long that import took: the span within which the trials interrupt it.
struct Trial {
  testing::ScratchDir scratch;
  const std::string export_bytes = testing::EmployeeExport(60000);
  fs::path dir = scratch.path() / "t";
  TableFiles before, after;
  std::chrono::microseconds full{0};

  void Prepare() {
    PrepareTable(dir, export_bytes);
    fs::create_directories(dir / "dados");
  }
  void LoadWhole() {
    Prepare();
    before = ReadTable(dir);
    auto start = std::chrono::steady_clock::now();
    ASSERT_EQ(Wait(StartImport(dir)), 0);
    full = std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now() -
                                                                 start);
    after = ReadTable(dir);
    ASSERT_FALSE(after == before);
  }
};

// Trials of the kill test: 60, or CRASH_TRIALS for builds that run every import several
// times slower (the ThreadSanitizer phase of scripts/test.sh).
int KillTrials() {
  const char* text = std::getenv("CRASH_TRIALS");
  int n = text != nullptr ? std::atoi(text) : 0;
  return n > 0 ? n : 60;
}

TEST(ImportCrash, KilledAtRandomMomentsLeavesOldOrNewTable) {
  Trial t;
  ASSERT_NO_FATAL_FAILURE(t.LoadWhole());
  const fs::path& dir = t.dir;
  const TableFiles& before = t.before;
  const TableFiles& after = t.after;

  std::mt19937 random(20261212);
  int old_seen = 0, new_seen = 0, recovered = 0, runs = 0;
  // Runs an import, kills it once `wait` returns, and checks what it left.
  auto kill_when = [&](const std::function<void()>& wait) {
    runs++;
    t.Prepare();
    pid_t pid = StartImport(dir);
    wait();
    kill(pid, SIGKILL);
    // Whether the kill ended the import, rather than finding it already done.
    const int status = Wait(pid);
    const bool killed = WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL;

    // Without a swap journal the files on disk must already be whole: old or new.
    bool journal = fs::exists(dir / "funciona.dbf.troca");
    if (!journal) {
      TableFiles raw = ReadTable(dir);
      EXPECT_TRUE(raw == before || raw == after);
    }
    // Opening the table finishes a decided swap and clears what an unfinished one left.
    Table table("ibdFunciona", {});
    table.TableName = (dir / "funciona.dbf").string();
    ASSERT_NO_THROW(table.Open({.Exclusive = true}));
    table.Close();
    TableFiles now = ReadTable(dir);
    EXPECT_TRUE(now == before || now == after);
    EXPECT_EQ(Leftovers(dir), std::vector<std::string>());
    old_seen += now == before;
    new_seen += now == after && killed;
    recovered += journal;
  };
  const int trials = KillTrials();
  for (int trial = 0; trial < trials; ++trial) {
    const double fraction = std::uniform_real_distribution<double>(0.0, 1.2)(random);
    SCOPED_TRACE("kill after " + std::to_string(fraction) + " of a run");
    kill_when([&] { std::this_thread::sleep_for(t.full * fraction); });
  }
  // The stretch between the swap's decision and the end of the process is short, and on a
  // busy machine runs differ too much in length to hit it by time alone. Until a kill has
  // landed on each side, aim by what the import does: its swap journal appears at the
  // decision, so a kill as soon as it is seen lands after it (or, seen too late, finds the
  // run over and counts for nothing).
  for (int extra = 0; extra < trials && (new_seen == 0 || old_seen == 0); ++extra) {
    SCOPED_TRACE("kill at the swap journal, try " + std::to_string(extra));
    kill_when([&] {
      const auto give_up = std::chrono::steady_clock::now() + 5 * t.full;
      while (!fs::exists(dir / "funciona.dbf.troca") && std::chrono::steady_clock::now() < give_up)
        std::this_thread::sleep_for(std::chrono::microseconds(100));
    });
  }
  std::printf(
      "killed %d times: %d left as before, %d fully loaded though killed, %d swaps "
      "finished on open\n",
      runs, old_seen, new_seen, recovered);
  // Both outcomes, each from an import the kill did end: kills landed before and after the
  // swap's decision, not only after a finished run.
  EXPECT_GT(old_seen, 0);
  EXPECT_GT(new_seen, 0);
}

// Ctrl-C, a termination request and a hang-up: the program removes what it staged before it
// ends, so the table's folder holds nothing new, with no open needed to clean up.
TEST(ImportCrash, InterruptedBySignalLeavesNothingBehind) {
  Trial t;
  ASSERT_NO_FATAL_FAILURE(t.LoadWhole());
  const fs::path& dir = t.dir;

  std::mt19937 random(20261213);
  int interrupted = 0;
  for (int sig : {SIGINT, SIGTERM, SIGHUP}) {
    for (int trial = 0; trial < 8; ++trial) {
      SCOPED_TRACE("signal " + std::to_string(sig) + " trial " + std::to_string(trial));
      // Every other trial sorts the index keys in runs on disk, whose file goes too.
      if (trial % 2 == 1) {
        setenv("IMPORTADOR_MEMORIA_CHAVES", "65536", 1);
      } else {
        unsetenv("IMPORTADOR_MEMORIA_CHAVES");
      }
      t.Prepare();
      auto delay = t.full * std::uniform_real_distribution<double>(0.1, 0.9)(random);
      pid_t pid = StartImport(dir);
      std::this_thread::sleep_for(delay);
      kill(pid, sig);
      int status = Wait(pid);
      EXPECT_EQ(Leftovers(dir), std::vector<std::string>());
      TableFiles now = ReadTable(dir);
      unsetenv("IMPORTADOR_MEMORIA_CHAVES");
      EXPECT_TRUE(now == t.before || now == t.after);
      if (WIFSIGNALED(status)) {
        EXPECT_EQ(WTERMSIG(status), sig);
        ++interrupted;
      } else {
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
        EXPECT_TRUE(now == t.after);
      }
    }
  }
  EXPECT_GT(interrupted, 0);
}

// A disk that fills while the new contents are written: the import fails and the table is
// byte for byte what it was. Needs root, to mount a small file system.
TEST(ImportCrash, FullDiskLeavesTableUntouched) {
  if (geteuid() != 0) GTEST_SKIP() << "needs root to mount a small file system";
  testing::ScratchDir scratch;
  fs::path dir = scratch.path() / "pequeno";
  fs::create_directories(dir);
  const std::string export_bytes = testing::EmployeeExport(20000);
  // Room for the export file and the table, and half the new records.
  std::string size = "size=" + std::to_string((export_bytes.size() * 3 / 2 + 65536) / 1024) + "k";
  if (mount("tmpfs", dir.c_str(), "tmpfs", 0, size.c_str()) != 0)
    GTEST_SKIP() << "cannot mount a file system here";
  struct Unmount {
    std::string path;
    ~Unmount() { umount(path.c_str()); }
  } unmount{dir.string()};

  fs::path table = dir / "t";
  PrepareTable(table, export_bytes);
  fs::create_directories(table / "dados");
  TableFiles before = ReadTable(table);
  int status = Wait(StartImport(table));
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 1);
  EXPECT_TRUE(ReadTable(table) == before);
  EXPECT_EQ(Leftovers(table), std::vector<std::string>());
}

}  // namespace
}  // namespace importador

#endif  // _WIN32
