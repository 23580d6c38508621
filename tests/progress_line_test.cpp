// The batch tool's percentage line: what it writes, when it keeps quiet and how it clears.
#include "cli/progress_line.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace importador {
namespace {

using std::chrono::milliseconds;

// A progress line whose clock the test moves by hand and whose writes it keeps.
class ProgressLineTest : public ::testing::Test {
 protected:
  ProgressLine Line(bool enabled = true) {
    return ProgressLine(
        enabled, [this](const std::string& text) { written.push_back(text); }, milliseconds(1000),
        [this] { return now; });
  }
  static StageProgress At(uint64_t done, uint64_t total, bool lines_done = false) {
    return {.bytes_done = done, .bytes_total = total, .lines = 0, .lines_done = lines_done};
  }

  ProgressLine::Time now;
  std::vector<std::string> written;
};

TEST_F(ProgressLineTest, QuietBeforeTheQuietTimeThenOneLineAPercent) {
  ProgressLine line = Line();
  line.Start("funciona.dbf");
  now += milliseconds(999);
  line.Update(At(10, 100));
  line.Clear();
  EXPECT_EQ(written, std::vector<std::string>())
      << "work shorter than the quiet time shows nothing";

  now += milliseconds(1);
  line.Update(At(10, 100));
  line.Update(At(10, 100));    // the same percentage is not written again
  line.Update(At(105, 1000));  // nor a byte count that rounds to it
  line.Update(At(7, 7));
  line.Update(At(7, 7, /*lines_done=*/true));
  EXPECT_EQ(written, (std::vector<std::string>{"\rfunciona.dbf:  10%", "\rfunciona.dbf: 100%",
                                               "\rfunciona.dbf: 100%, gravando..."}));
}

// Once shown, the line goes on without waiting; a new piece of work waits again.
TEST_F(ProgressLineTest, QuietTimeStartsAgainWithEachPieceOfWork) {
  ProgressLine line = Line();
  line.Start("secao.dbf");
  now += milliseconds(1500);
  line.Update(At(1, 2));
  line.Clear();
  written.clear();
  line.Start("FUNCAO.dbf");
  now += milliseconds(500);
  line.Update(At(1, 4));
  EXPECT_EQ(written, std::vector<std::string>());
  now += milliseconds(500);
  line.Update(At(1, 4));
  EXPECT_EQ(written, std::vector<std::string>{"\rFUNCAO.dbf:  25%"});
}

// Clearing blanks out the longest line it wrote and returns to the line's start, once.
TEST_F(ProgressLineTest, ClearBlanksTheWholeLine) {
  ProgressLine line = Line();
  line.Start("sindicat.dbf");
  now += milliseconds(2000);
  line.Update(At(100, 100, /*lines_done=*/true));
  ASSERT_EQ(written.size(), 1u);
  const size_t longest = written[0].size() - 1;  // without its carriage return
  line.Clear();
  line.Clear();
  ASSERT_EQ(written.size(), 2u) << "a second Clear writes nothing";
  const std::string& blank = written[1];
  ASSERT_GE(blank.size(), 2u);
  EXPECT_EQ(blank.front(), '\r');
  EXPECT_EQ(blank.back(), '\r');
  const std::string blanks = blank.substr(1, blank.size() - 2);
  EXPECT_EQ(blanks, std::string(blanks.size(), ' '));
  EXPECT_GE(blanks.size(), longest);
}

TEST_F(ProgressLineTest, SilentWhenDisabledOrForAnEmptyFile) {
  ProgressLine off = Line(/*enabled=*/false);
  off.Start("funciona.dbf");
  now += milliseconds(5000);
  off.Update(At(50, 100));
  off.Clear();
  ProgressLine empty = Line();
  empty.Start("funciona.dbf");
  now += milliseconds(5000);
  empty.Update(At(0, 0, /*lines_done=*/true));
  empty.Clear();
  EXPECT_EQ(written, std::vector<std::string>());
}

}  // namespace
}  // namespace importador
