// The import run: the four stages in their fixed order, each asking for its export file and
// replacing its table's contents with the records of that file, all or nothing per table.
#ifndef IMPORTADOR_IMPORT_IMPORT_RUN_H_
#define IMPORTADOR_IMPORT_IMPORT_RUN_H_

#include <cstdint>
#include <functional>
#include <string>

#include "import/stage_table.h"
#include "import/stages.h"

namespace importador {

extern const char kWaitText[];     // "Realizando Importações"
extern const char kSuccessText[];  // "Importação Realizada com Sucesso!"

struct StageProgress {
  uint64_t bytes_done = 0;
  uint64_t bytes_total = 0;  // the export file's size
  uint64_t lines = 0;        // lines read, empty ones included
  bool lines_done = false;   // every line read; the table is being written out
};

struct StageReport {
  std::string export_path;
  std::string table_path;
  uint64_t records = 0;
  double seconds = 0;
  std::string note;  // what opening the table found of an earlier, interrupted import
};

using ProgressFn = std::function<void(const StageProgress&)>;

// What the run asks of the operator and shows. Texts are UTF-8.
class ImportUi {
 public:
  virtual ~ImportUi() = default;
  // Asks for the export file of `stage` under stage.title; false when the operator declines.
  virtual bool ChooseExportFile(const Stage& stage, std::string* path) = 0;
  virtual void ShowWait(const std::string& text) = 0;
  virtual void HideWait() = 0;
  virtual void ShowMessage(const std::string& text) = 0;
  // Called now and then while a file is loaded.
  virtual void Progress(const Stage& /*stage*/, const StageProgress& /*progress*/) {}
  // A stage's table was loaded; report.note, when not empty, is to be shown to the operator.
  virtual void StageDone(const Stage& /*stage*/, const StageReport& /*report*/) {}
};

// Runs the four stages and shows the success message. A declined stage leaves its table as
// it was. The first failure ends the run with an ImportError: the failing stage's table keeps
// its files byte for byte, earlier stages stay loaded, later ones are not offered, and the
// wait message stays up (as the system leaves its wait window).
void RunImport(const ImportSettings& settings, ImportUi* ui);

// The import writes its new files beside the table, removes the leftovers of an interrupted
// one there and replaces the table's own files: an export file under one of those names
// would be lost. Throws ImportError when `export_path` is one of them.
void RefuseWorkFileAsExport(const Table& table, const std::string& export_path);

// Replaces the contents of `stage`'s table with the records of `export_path`, all or nothing.
// The export file is opened before the table is touched. Throws ImportError.
StageReport LoadStage(const Stage& stage, const std::string& export_path,
                      const ImportSettings& settings, const ProgressFn& progress);

}  // namespace importador

#endif  // IMPORTADOR_IMPORT_IMPORT_RUN_H_
