// What the import run asks of the operator and shows to them: the seam between the run and a
// batch tool or a window program.
#ifndef IMPORTADOR_IMPORT_IMPORT_UI_H_
#define IMPORTADOR_IMPORT_IMPORT_UI_H_

#include <cstdint>
#include <string>

#include "import/file_look.h"
#include "import/stages.h"

namespace importador {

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

// Threads: RunImport calls every member on the thread that called RunImport, one call at a
// time, in the order of the run. In the window program that is a work thread, not the window's
// thread, so an implementation that shows a window hands the call over to the window's thread
// (and waits for the answer where there is one). Texts, in and out, are UTF-8.
class ImportUi {
 public:
  virtual ~ImportUi() = default;
  // Asks for the export file of `stage` under stage.title; false when the operator declines.
  virtual bool ChooseExportFile(const Stage& stage, std::string* path) = 0;
  // The file chosen for `stage` looks like another stage's file, for the reason in `sign`.
  // True: load it all the same; false: skip the stage as if its file had been declined.
  virtual bool LoadDespiteLook(const Stage& stage, const std::string& path,
                               const WrongFileSign& sign) = 0;
  // The wait message, once the employee file has been chosen; up until HideWait.
  virtual void ShowWait(const std::string& text) = 0;
  virtual void HideWait() = 0;
  // The success message; returns when the operator has seen it.
  virtual void ShowMessage(const std::string& text) = 0;
  // Called now and then while a file is loaded.
  virtual void Progress(const Stage& /*stage*/, const StageProgress& /*progress*/) {}
  // A stage's table was loaded; report.note, when not empty, is to be shown to the operator.
  virtual void StageDone(const Stage& /*stage*/, const StageReport& /*report*/) {}
};

}  // namespace importador

#endif  // IMPORTADOR_IMPORT_IMPORT_UI_H_
