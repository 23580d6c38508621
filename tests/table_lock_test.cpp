// A table held for exclusive use by another process cannot be opened.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <thread>

#include "kit/error.h"
#include "platform/file.h"
#include "tables/table/table.h"
#include "tests/support/test_files.h"

#ifdef _WIN32
// On Windows these pipe functions carry a leading underscore, and these names let the same calls
// build on every platform.
#define popen _popen
#define pclose _pclose
#endif

namespace importador {
namespace {

TEST(TableLock, SecondProcessIsRefused) {
  testing::ScratchDir dir;
  testing::CopyFixture("format/dbase3.dbf", dir.path() / "dbase3.dbf");
  std::string table = dir / "dbase3.dbf", ready = dir / "ready";
  std::string holder = testing::HostPath(IMPORTADOR_LOCK_HOLDER).string();
  // Each path is quoted so that spaces in the scratch folder survive the shell.
  std::string command = "\"" + holder + "\" \"" + table + "\" \"" + ready + "\"";
#ifdef _WIN32
  command = "\"" + command + "\"";  // cmd /c strips one pair of quotes around the whole line
#endif
  // popen runs the command through the shell, and pclose below waits for it and yields its exit
  // status.
  FILE* child = popen(command.c_str(), "w");
  ASSERT_NE(child, nullptr);
  // This polls up to 600 times at 100 ms, about a minute, for the ready file that signals the
  // child holds the table.
  for (int i = 0; i < 600 && !testing::fs::exists(ready); ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
  ASSERT_TRUE(testing::fs::exists(ready)) << "the other process never took the table";

  // Both an exclusive and a shared open must be refused while the other process holds the table.
  for (bool exclusive : {true, false}) {
    Table t("ibdTeste", {});
    t.TableName = table;
    try {
      t.Open({.Exclusive = exclusive});
      ADD_FAILURE() << "opened a table another process holds";
    } catch (const TableError& e) {
      EXPECT_EQ(std::string(e.what()),
                "Unable to open table: " + AbsolutePath(table) +
                    " (está em uso por outro programa; feche esse programa e tente de novo)");
    }
  }
  // A zero status means the holder ended normally, which should release the table.
  EXPECT_EQ(pclose(child), 0);

  Table t("ibdTeste", {});
  t.TableName = table;
  // With the holder gone the same exclusive open succeeds, so the refusals above came from its
  // hold.
  EXPECT_NO_THROW(t.Open({.Exclusive = true}));
}

}  // namespace
}  // namespace importador
