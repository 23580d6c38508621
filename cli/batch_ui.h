// The import run's questions answered from the command line, its answers on the console.
#ifndef IMPORTADOR_CLI_BATCH_UI_H_
#define IMPORTADOR_CLI_BATCH_UI_H_

#include <array>
#include <string>

#include "cli/progress_line.h"
#include "import/import_error.h"
#include "import/import_run.h"
#include "import/verify.h"

namespace importador {

class BatchUi : public ImportUi {
 public:
  BatchUi(const std::array<std::string, 4>& export_files, bool show_progress)
      : export_files_(export_files), progress_(show_progress) {}

  bool ChooseExportFile(const Stage& stage, std::string* path) override;
  // Scripts go on: the doubt is printed as a warning and the file is loaded.
  bool LoadDespiteLook(const Stage& stage, const std::string& path,
                       const WrongFileSign& sign) override;
  void ShowWait(const std::string&) override {}
  void HideWait() override {}
  void ShowMessage(const std::string& text) override;
  void Progress(const Stage& stage, const StageProgress& progress) override;
  void StageDone(const Stage& stage, const StageReport& report) override;

  ProgressLine& progress() { return progress_; }

 private:
  std::array<std::string, 4> export_files_;
  ProgressLine progress_;
};

}  // namespace importador

#endif  // IMPORTADOR_CLI_BATCH_UI_H_
