// Whether an export file looks like the file of another stage, as asked before a stage runs.
#include "import/file_look.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "tests/support/test_files.h"

namespace importador {
namespace {

namespace fs = std::filesystem;
using Kind = WrongFileSign::Kind;

// Returns `count` lines of `length` 'x' characters, each ended by `end`; for example, Lines(2, 3)
// gives "xxx\r\nxxx\r\n".
std::string Lines(size_t count, size_t length, const char* end = "\r\n") {
  std::string text;
  for (size_t i = 0; i < count; i++) text += std::string(length, 'x') + end;
  return text;
}

TEST(FileLookTest, Cases) {
  testing::ScratchDir dir;
  // Writes the bytes to a file of that name in the scratch directory and returns its path, so each
  // case can build the file it needs.
  auto file = [&](const std::string& name, const std::string& bytes) {
    std::string path = (dir.path() / name).string();
    testing::WriteFile(path, bytes);
    return path;
  };
  // Copies a fixture from the ponto-export directory into the scratch directory under the same
  // name.
  auto sample = [&](const char* name) {
    return file(name, testing::ReadFile(testing::FixtureDir() / "ponto-export" / name));
  };
  const std::string employees = sample("funcionarios.txt");
  const std::string sections = sample("secoes.txt");
  const std::string functions = sample("funcoes.txt");
  const std::string unions = sample("sindicatos.txt");
  // Four empty paths, one for each stage index: no file has been chosen for any stage yet.
  const std::array<std::string, 4> none;
  const std::array<std::string, 4> employees_first = {employees, "", "", ""};

  struct Case {
    const char* what;
    int stage;
    std::string path;
    // The paths already chosen, indexed by stage, as passed to LookAtExportFile.
    std::array<std::string, 4> chosen;
    Kind want;
    int other;  // the stage named, when `want` is not kNone
  };
  const Case cases[] = {
      {"each sample in its own stage", 0, employees, none, Kind::kNone, 0},
      {"sections in its own stage", 1, sections, none, Kind::kNone, 0},
      {"functions in its own stage", 2, functions, none, Kind::kNone, 0},
      {"unions in its own stage", 3, unions, none, Kind::kNone, 0},
      {"sections given for the employees", 0, sections, none, Kind::kOtherLayout, 1},
      {"employees given for the sections", 1, employees, none, Kind::kOtherLayout, 0},
      {"unions given for the functions", 2, unions, none, Kind::kOtherLayout, 3},
      {"functions given for the unions", 3, functions, none, Kind::kOtherLayout, 2},
      {"the employee file again, as Enter in the next dialog gives", 1, employees, employees_first,
       Kind::kSameAsStage, 0},
      {"the same file two stages later", 3, employees, employees_first, Kind::kSameAsStage, 0},
      {"a file chosen for a later stage does not count",
       0,
       employees,
       {"", "", "", employees},
       Kind::kNone,
       0},
      {"one line of the right length is enough", 1, file("mixed.txt", Lines(5, 184) + Lines(1, 56)),
       none, Kind::kNone, 0},
      {"lines of many lengths say nothing", 1, file("ragged.txt", Lines(3, 184) + Lines(3, 40)),
       none, Kind::kNone, 0},
      {"line ends of a line feed alone", 1, file("lf.txt", Lines(4, 184, "\n")), none,
       Kind::kOtherLayout, 0},
      {"empty lines are not looked at", 1, file("blank.txt", "\r\n\r\n" + Lines(2, 50) + "\r\n"),
       none, Kind::kOtherLayout, 2},
      {"an empty file", 1, file("empty.txt", ""), none, Kind::kNone, 0},
      {"a file that is not there: the stage says why", 1, (dir.path() / "nada.txt").string(), none,
       Kind::kNone, 0},
  };
  for (const Case& c : cases) {
    // Each case asks about the file given for stage `c.stage`, with `c.chosen` as the files picked
    // so far.
    WrongFileSign sign = LookAtExportFile(Stages()[c.stage], c.path, c.chosen);
    EXPECT_EQ(sign.kind, c.want) << c.what;
    // A wrong kind has already failed above, and a kNone result names no stage, so the checks
    // below run only on a matching sign.
    if (c.want == Kind::kNone || sign.kind != c.want) continue;
    ASSERT_NE(sign.other, nullptr) << c.what;
    EXPECT_EQ(sign.other->index, c.other) << c.what;
    if (c.want == Kind::kOtherLayout) {
      // The sign reports the other stage's line length as found and this stage's as expected.
      EXPECT_EQ(sign.length, LineLength(*sign.other->layout)) << c.what;
      EXPECT_EQ(sign.expected, LineLength(*Stages()[c.stage].layout)) << c.what;
      // Most of the sampled lines must have had the other stage's length: lines * 2 > sampled, so
      // 3 of 5 passes but 3 of 6 does not.
      EXPECT_GT(sign.lines * 2, sign.sampled) << c.what;
    }
  }
}

TEST(FileLookTest, OnlyTheStartOfALargeFileIsRead) {
  testing::ScratchDir dir;
  // Sections' lines at the start, then employees' lines: decided by the first lines alone.
  std::string path = (dir.path() / "big.txt").string();
  // The first kLookLines lines are 56 long and the next 1000 are 184 long, so a verdict drawn from
  // the whole file could differ.
  testing::WriteFile(path, Lines(kLookLines, 56) + Lines(1000, 184));
  WrongFileSign sign = LookAtExportFile(Stages()[0], path, {});
  EXPECT_EQ(sign.kind, Kind::kOtherLayout);
  // The count of sampled lines stops at kLookLines, so none of the later 1000 lines is looked at.
  EXPECT_EQ(sign.sampled, kLookLines);
}

}  // namespace
}  // namespace importador
