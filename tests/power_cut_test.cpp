// What a power cut leaves of a table, at every point of an import, of an undo, and of an
// import right after another program changed the table without syncing it. The file layer's
// record of each run is replayed into every state a journaling file system may leave (data
// written after a file's last sync lost in whole or in part; names changed after the folder's
// last sync lost, the later ones first); each state is then opened as the next run opens it.
// The table must be old or new with every tag sound, nothing may be left beside it, and its
// previous generation must be one generation or none.
#ifndef _WIN32

#include "tests/support/power_cut.h"

#include <gtest/gtest.h>

#include <map>
#include <set>
#include <string>
#include <vector>

#include "import/import_error.h"
#include "import/import_run.h"
#include "kit/coding.h"
#include "platform/file.h"
#include "tables/table/generation.h"
#include "tables/table/table.h"
#include "tests/support/cdx_check.h"
#include "tests/support/ponto_folders.h"
#include "tests/support/test_files.h"

namespace importador {
namespace {

namespace fs = std::filesystem;

const char* kTableFiles[] = {"funciona.dbf", "funciona.fpt", "funciona.cdx"};
// Enough to cover every state of these runs today, and a bound on the test's time should
// they grow.
constexpr size_t kMaxStates = 1500;

class PowerCutTest : public ::testing::Test {
 protected:
  void SetUp() override {
    testing::LayPontoFolders(root(), "ponto", &settings_);
    testing::WriteFile(export_path(), testing::SampleExport("funcionarios.txt"));
    Remember("antes");
  }

  fs::path root() const { return dir_.path() / "ponto"; }
  fs::path table_dir() const { return root() / "export"; }
  std::string export_path() const { return (table_dir() / "funcionarios.txt").string(); }
  std::string dbf() const { return (table_dir() / "funciona.dbf").string(); }

  // The table's files as they are now make the generation `label`.
  void Remember(const std::string& label) {
    for (const char* name : kTableFiles)
      generations_[testing::ReadFile(table_dir() / name)].insert(label);
  }

  void Load(int lines = 0) {
    std::string path = export_path();
    if (lines > 0) {
      std::string text = testing::ReadFile(export_path());
      size_t at = 0;
      for (int i = 0; i < lines; ++i) at = text.find('\n', at) + 1;
      path = (table_dir() / "parte.txt").string();
      testing::WriteFile(path, text.substr(0, at));
    }
    LoadStage(Stages()[0], path, settings_, nullptr);
  }

  void Undo(bool force = false) {
    Table table("ibdFunciona", {});
    table.TableName = dbf();
    table.Open({.Exclusive = true});
    table.UndoLastImport(force);
  }

  // Another program changes a byte of the first record and one of the memo file's header,
  // in place, and does not sync them.
  void ForeignEdit() {
    FileStatus st;
    auto table = File::Open(dbf(), File::Mode::kReadWrite, &st);
    ASSERT_TRUE(table);
    unsigned char head[12];
    ASSERT_EQ(table->ReadAt(0, head, sizeof head), sizeof head);
    ASSERT_GT(GetU32(head + 4), 0u);
    table->WriteAt(GetU16(head + 8) + GetU16(head + 10) - 1, "Q", 1);
    auto memo = File::Open((table_dir() / "funciona.fpt").string(), File::Mode::kReadWrite, &st);
    ASSERT_TRUE(memo);
    memo->WriteAt(300, "Q", 1);
  }

  // The generation that every file of `names` belongs to (a file may be the same in several);
  // one in `preferred` if it can, "" when there is none.
  std::string GenerationOf(const testing::FolderState& files, const std::vector<std::string>& names,
                           const std::vector<std::string>& preferred) const {
    std::set<std::string> common;
    for (size_t i = 0; i < names.size(); ++i) {
      auto f = files.find(names[i]);
      if (f == files.end()) return "";
      auto g = generations_.find(f->second);
      if (g == generations_.end()) return "";
      std::set<std::string> both;
      for (const std::string& label : g->second)
        if (i == 0 || common.count(label)) both.insert(label);
      common = both;
    }
    for (const std::string& label : preferred)
      if (common.count(label)) return label;
    return common.empty() ? "" : *common.begin();
  }

  // Opens the state as the next import does; what is wrong with the outcome ("" when none)
  // and the generation of the table.
  std::string Check(const testing::FolderState& state, const std::vector<std::string>& expected,
                    std::string* table_label) {
    testing::WriteFolder(table_dir(), state);
    try {
      Table table("ibdFunciona", {});
      table.TableName = dbf();
      table.Open({.Exclusive = true});
    } catch (const TableError& e) {
      return std::string("the next open failed: ") + e.what();
    }
    const testing::FolderState now = testing::ReadFolder(table_dir());
    std::string problems;
    for (const auto& [name, bytes] : now)
      if (name.find(".novo") != std::string::npos || name.find(".troca") != std::string::npos ||
          name.back() == '~')
        problems += " left behind: " + name + ";";
    std::vector<std::string> table(std::begin(kTableFiles), std::end(kTableFiles)), kept;
    for (const std::string& name : table)
      if (now.count(name + kPreviousSuffix)) kept.push_back(name + kPreviousSuffix);
    *table_label = GenerationOf(now, table, expected);
    if (table_label->empty()) problems += " the table's files are of different generations;";
    if (!kept.empty() && kept.size() != table.size())
      problems += " only " + std::to_string(kept.size()) + " files kept;";
    if (!kept.empty() && GenerationOf(now, kept, {}).empty())
      problems += " the kept files are of different generations;";
    if (kept.size() == table.size()) {
      std::string refusal = InspectUndo(dbf()).refusal;
      if (refusal.find("belong together") != std::string::npos ||
          refusal.find("is missing") != std::string::npos)
        problems += " undo: " + refusal + ";";
    }
    if (now.count("funciona.cdx")) {
      for (const std::string& p : testing::CheckCdx(now.at("funciona.cdx")))
        problems += " index: " + p + ";";
    }
    return problems;
  }

  // Every state `recorder` rebuilds must open as old (`old_label`) or new (`new_label`).
  void ExpectEveryStateOldOrNew(const testing::PowerCutRecorder& recorder,
                                const std::string& old_label, const std::string& new_label) {
    size_t total = 0;
    std::vector<testing::FolderState> states = recorder.States(kMaxStates, &total);
    std::map<std::string, int> outcomes;
    int failed = 0;
    for (size_t k = 0; k < states.size(); ++k) {
      std::string label;
      std::string problems = Check(states[k], {old_label, new_label}, &label);
      if (problems.empty() && label != old_label && label != new_label)
        problems = " the table is of " + label;
      ++outcomes[problems.empty() ? label : "failed"];
      if (!problems.empty() && ++failed <= 5) {
        std::string names;
        for (const auto& [name, bytes] : states[k])
          names += " " + name + "(" + std::to_string(bytes.size()) + ")";
        ADD_FAILURE() << "state " << k << ":" << names << "\n ->" << problems;
      }
    }
    std::string seen;
    for (const auto& [what, n] : outcomes) seen += " " + what + ": " + std::to_string(n);
    std::printf("%zu calls recorded, %zu states (%zu checked):%s\n", recorder.events(), total,
                states.size(), seen.c_str());
    EXPECT_EQ(failed, 0);
    EXPECT_GT(outcomes[old_label], 0);
    EXPECT_GT(outcomes[new_label], 0);
    // The run said it was done: a power cut after that must not take it back.
    for (const testing::FolderState& state : recorder.FinalStates()) {
      std::string label;
      std::string problems = Check(state, {new_label}, &label);
      EXPECT_EQ(problems, "");
      EXPECT_EQ(label, new_label) << "a power cut after the run ended took it back";
    }
  }

  testing::ScratchDir dir_;
  ImportSettings settings_;
  std::map<std::string, std::set<std::string>> generations_;  // a file's bytes -> generations
};

TEST_F(PowerCutTest, ImportCutAtAnyPointOpensOldOrNew) {
  Load();
  Remember("1a carga");
  testing::PowerCutRecorder recorder(table_dir());
  Load(3);
  recorder.Stop();
  Remember("2a carga");
  ExpectEveryStateOldOrNew(recorder, "1a carga", "2a carga");
}

TEST_F(PowerCutTest, UndoCutAtAnyPointOpensOldOrNew) {
  Load();
  Remember("1a carga");
  testing::PowerCutRecorder recorder(table_dir());
  Undo();
  recorder.Stop();
  ExpectEveryStateOldOrNew(recorder, "1a carga", "antes");
}

TEST_F(PowerCutTest, ImportAfterAnUnsyncedEditOfAnotherProgramOpensOldOrNew) {
  Load();
  Remember("1a carga");
  testing::PowerCutRecorder recorder(table_dir());
  ForeignEdit();
  // The other program's writes, lost or not, are its table before the import.
  Remember("1a carga");
  Load(3);
  recorder.Stop();
  Remember("2a carga");
  ExpectEveryStateOldOrNew(recorder, "1a carga", "2a carga");
}

TEST_F(PowerCutTest, UndoAfterAnUnsyncedEditOfAnotherProgramOpensOldOrNew) {
  Load();
  Remember("1a carga");
  testing::PowerCutRecorder recorder(table_dir());
  ForeignEdit();
  Remember("1a carga");
  Undo(true);  // the edit is given up, as the operator insisted
  recorder.Stop();
  ExpectEveryStateOldOrNew(recorder, "1a carga", "antes");
}

}  // namespace
}  // namespace importador

#endif  // _WIN32
