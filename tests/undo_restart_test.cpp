// The undo of the window program after it has been started again: the employee and union
// tables lie beside their export files, which a new run of the program knows only from the
// record of folders kept in the data folder.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "app/recent_folders.h"
#include "app/texts.h"
#include "app/undo_choice.h"
#include "import/import_run.h"
#include "platform/file.h"
#include "tables/table/table.h"
#include "tests/support/ponto_folders.h"
#include "tests/support/test_files.h"

namespace importador {
namespace {

namespace fs = std::filesystem;

class UndoRestartTest : public ::testing::Test {
 protected:
  void SetUp() override {
    testing::LayPontoFolders(root(), "ponto", &settings_);
    testing::WriteExport(root(), "funcionarios.txt", testing::SampleExport("funcionarios.txt"));
  }
  fs::path root() const { return dir_.path() / "ponto"; }
  std::string data_dir() const { return (root() / "FOLHA/FIRMA1").string(); }
  std::string folder(const char* name) const { return (root() / name).string(); }

  // What the undo list of a program started afresh offers: no folder of this run.
  std::vector<std::string> OfferedAfterRestart() const {
    std::vector<std::string> tables;
    for (const UndoCandidate& c :
         UndoCandidates(UndoTablesOf(data_dir(), RecentFolders(data_dir()))))
      tables.push_back(c.table);
    return tables;
  }

  testing::ScratchDir dir_;
  ImportSettings settings_;
};

TEST_F(UndoRestartTest, EmployeeTableOfAnEarlierRunIsOffered) {
  const std::string export_path = (root() / "export/funcionarios.txt").string();
  // As the window does: the folder is remembered once the file is chosen, then the stage runs.
  RememberFolder(data_dir(), DirectoryOf(export_path));
  LoadStage(Stages()[0], export_path, settings_, nullptr);

  const std::string table = AbsolutePath((root() / "export/funciona.dbf").string());
  EXPECT_EQ(OfferedAfterRestart(), std::vector<std::string>{table});
  // Without the record, nothing would lead there.
  fs::remove(fs::path(data_dir()) / kRecentFoldersFile);
  EXPECT_TRUE(OfferedAfterRestart().empty());
}

TEST_F(UndoRestartTest, UndoIsListedAsSuchAndUndoingItBringsTheImportBack) {
  const std::string export_path = (root() / "export/funcionarios.txt").string();
  LoadStage(Stages()[0], export_path, settings_, nullptr);
  const std::string table = (root() / "export/funciona.dbf").string();
  auto undo = [&] {
    Table t("tabela", {});
    t.TableName = table;
    t.Open({.Exclusive = true});
    return t.UndoLastImport(false);
  };
  struct Step {
    bool was_undo;  // the last change, as the list says it
    const char* listed;
    uint32_t records_now;
  };
  // Loaded; undone; undone again (the import is back).
  const Step steps[] = {{false, "\nimportação de ", 10},
                        {true, "\ndesfeita em ", 0},
                        {false, "\nimportação de ", 10}};
  for (size_t i = 0; i < std::size(steps); i++) {
    if (i > 0) undo();
    std::vector<UndoCandidate> offered = UndoCandidates({table});
    ASSERT_EQ(offered.size(), 1u) << i;
    EXPECT_EQ(offered[0].status.was_undo, steps[i].was_undo) << i;
    EXPECT_EQ(offered[0].status.records_now, steps[i].records_now) << i;
    EXPECT_NE(UndoListLine(offered[0]).find(steps[i].listed), std::string::npos)
        << UndoListLine(offered[0]);
  }
}

TEST_F(UndoRestartTest, RecordKeepsTheLatestFoldersFirstAndEachOnce) {
  struct Step {
    const char* folder;
    std::vector<std::string> want;  // by name, after the step
  };
  const Step steps[] = {
      {"a", {"a"}},
      {"b", {"b", "a"}},
      {"a", {"a", "b"}},  // chosen again: moves to the front, not twice
  };
  for (const Step& s : steps) {
    RememberFolder(data_dir(), folder(s.folder));
    std::vector<std::string> names;
    for (const std::string& f : RecentFolders(data_dir()))
      names.push_back(NameOf(f.substr(0, f.size() - 1)));
    EXPECT_EQ(names, s.want) << "after " << s.folder;
  }
  for (int i = 0; i < 20; i++) RememberFolder(data_dir(), folder("x") + std::to_string(i));
  std::vector<std::string> kept = RecentFolders(data_dir());
  ASSERT_EQ(kept.size(), kRecentFoldersKept);
  EXPECT_EQ(kept.front(), folder("x19") + NativeSeparator());
}

TEST_F(UndoRestartTest, DataFolderThatCannotBeWrittenKeepsNoRecordAndNoFailure) {
  const std::string missing = (root() / "NADA").string();
  RememberFolder(missing, folder("export"));
  EXPECT_TRUE(RecentFolders(missing).empty());
  EXPECT_FALSE(fs::exists(root() / "NADA"));
}

}  // namespace
}  // namespace importador
