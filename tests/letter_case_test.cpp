// Tables and their companion files under other letter cases than the program names them, as
// copies made on Windows often leave them: on a system whose names are case-sensitive the
// import must still find each file, write it in place under its own name, and leave no second
// file beside it under the program's spelling.
#include <gtest/gtest.h>

#include <filesystem>
#include <set>
#include <string>

#include "import/import_run.h"
#include "import/stages.h"
#include "tests/support/ponto_folders.h"
#include "tests/support/table_expect.h"
#include "tests/support/test_files.h"

namespace importador {
namespace {

namespace fs = std::filesystem;

std::set<std::string> NamesIn(const fs::path& dir) {
  std::set<std::string> names;
  for (const auto& entry : fs::directory_iterator(dir))
    names.insert(entry.path().filename().string());
  return names;
}

TEST(LetterCase, TableAndIndexUnderOtherCasesAreLoadedInPlace) {
  struct Case {
    const char* dbf;
    const char* cdx;
  } cases[] = {
      {"SECAO.DBF", "SECAO.CDX"},
      {"Secao.dbf", "Secao.CDX"},
      {"secao.dbf", "SECAO.cdx"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.dbf) + " + " + c.cdx);
    testing::ScratchDir dir;
    fs::path root = dir.path() / "ponto";
    ImportSettings settings;
    testing::LayPontoFolders(root, "ponto", &settings);
    fs::path data = root / "FOLHA/FIRMA1";
    fs::rename(data / "secao.dbf", data / "tmp.dbf");
    fs::rename(data / "tmp.dbf", data / c.dbf);
    fs::rename(data / "secao.cdx", data / "tmp.cdx");
    fs::rename(data / "tmp.cdx", data / c.cdx);
    std::set<std::string> before = NamesIn(data);

    std::string export_path = (root / "export/secoes.txt").string();
    testing::WriteFile(export_path, testing::SampleExport("secoes.txt"));
    LoadStage(Stages()[1], export_path, settings, nullptr);

    // Every name that was there is still there; what is new is only the previous generation
    // and the undo record kept beside the table, never a second table or index under another
    // spelling.
    std::set<std::string> after = NamesIn(data);
    for (const std::string& name : before) EXPECT_TRUE(after.count(name)) << name << " is gone";
    for (const std::string& name : after) {
      if (before.count(name)) continue;
      EXPECT_TRUE(name.find(".anterior") != std::string::npos ||
                  name.find(".desfazer") != std::string::npos)
          << "new file " << name;
    }
    fs::path loaded = testing::FixtureDir() / "ponto-loaded/FOLHA/FIRMA1/secao.json";
    testing::ExpectRecordsOf(data / c.dbf, loaded);
    testing::ExpectTagsOf(data / c.dbf, loaded);
  }
}

}  // namespace
}  // namespace importador
