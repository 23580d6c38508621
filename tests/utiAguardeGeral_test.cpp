/*
 * Checks the window-free logic behind the wait window: how the bar's position steps, the text made
 * from the program's file name, how a version's four parts are written out, and how WaitState
 * answers each Show call, tick and Cancel press, with the change each Show reports.
 */
#include "wingui/utiAguardeGeral.h"

#include <gtest/gtest.h>

namespace importador {
namespace {

// Each step adds 10, and only a position of exactly 100 goes back to 0, so from 0 ten ticks reach
// 100 and the eleventh returns to 0; any other value, even one above 100, keeps growing.
TEST(NextBarPositionTest, ElevenTicksACycle) {
  double p = 0;
  const double want[] = {10, 20, 30, 40, 50, 60, 70, 80, 90, 100, 0, 10};
  for (double w : want) {
    p = NextBarPosition(p);
    EXPECT_EQ(p, w);
  }
  EXPECT_EQ(NextBarPosition(99.5), 109.5);  // only exactly 100 goes back
  EXPECT_EQ(NextBarPosition(105), 115);
}

// The last four characters are dropped and " AGUARDE..." is added: "Açãoé" has five characters, so
// only "A" is left, and a name of four or fewer leaves nothing before the blank.
TEST(BarTextTest, Cases) {
  struct Case {
    const char* exe;
    const char* want;
  };
  const Case cases[] = {
      {"Importador.exe", "Importador AGUARDE..."},
      {"a.exe", "a AGUARDE..."},
      {"x.ex", " AGUARDE..."},  // four characters or fewer: the blank stays
      {"abc", " AGUARDE..."},
      {"", " AGUARDE..."},
      {"Importação.exe", "Importação AGUARDE..."},
      {"Açãoé", "A AGUARDE..."},  // characters, not bytes, are dropped
  };
  for (const Case& c : cases) EXPECT_EQ(BarText(c.exe), c.want) << c.exe;
}

TEST(FormatFileVersionTest, Cases) {
  // The high 16 bits of the first value give the first part and its low bits the second, then the
  // same for the second value: 0x00010002 and 0x00030004 give 1.2.3.4.
  EXPECT_EQ(FormatFileVersion(0x00010000, 0x00000001), "1.0.0.1");
  EXPECT_EQ(FormatFileVersion(0x00010002, 0x00030004), "1.2.3.4");
  EXPECT_EQ(FormatFileVersion(0xFFFF0000, 0x0000FFFF), "65535.0.0.65535");
  EXPECT_EQ(VersionLabel("1.0.0.1"), "Versão.:1.0.0.1");
  EXPECT_EQ(VersionLabel(""), "Versão.:");
}

TEST(WaitStateTest, EmptyMessageWithoutWindowDoesNothing) {
  WaitState w;
  EXPECT_EQ(w.Show("", true, false), WaitState::Change::kNone);
  EXPECT_FALSE(w.up());
}

// Show's second argument runs the bar's timer and its third shows Cancel; an update in place keeps
// the position two ticks gave (20) and the Cancel already pressed.
TEST(WaitStateTest, UpdatesInPlaceKeepingBarAndCancel) {
  WaitState w;
  EXPECT_EQ(w.Show("um", true, true), WaitState::Change::kCreated);
  EXPECT_FALSE(w.CancelaProcesso());
  w.Tick();
  w.Tick();
  w.CancelPressed();
  EXPECT_EQ(w.Show("dois", false, false), WaitState::Change::kUpdated);
  EXPECT_EQ(w.message(), "dois");
  EXPECT_EQ(w.position(), 20);
  EXPECT_TRUE(w.CancelaProcesso());
  EXPECT_FALSE(w.cancel_button());
  // Timer off: the bar stands; on again: it goes on from there.
  w.Tick();
  EXPECT_EQ(w.position(), 20);
  w.Show("tres", true, false);
  w.Tick();
  EXPECT_EQ(w.position(), 30);
}

// Taking the window down with an empty message and showing a new one resets both the position and
// the pressed Cancel.
TEST(WaitStateTest, NewWindowStartsAfresh) {
  WaitState w;
  w.Show("um", true, true);
  w.Tick();
  w.CancelPressed();
  EXPECT_EQ(w.Show("", true, true), WaitState::Change::kDestroyed);
  EXPECT_FALSE(w.up());
  EXPECT_EQ(w.Show("de novo", true, false), WaitState::Change::kCreated);
  EXPECT_FALSE(w.CancelaProcesso());
  EXPECT_EQ(w.position(), 0);
}

TEST(WaitStateTest, CancelCountsOnlyWhileUp) {
  WaitState w;
  w.CancelPressed();
  w.Show("um", true, true);
  EXPECT_FALSE(w.CancelaProcesso());
}

}  // namespace
}  // namespace importador
