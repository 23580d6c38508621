/*
 * Answers the import run from the four export paths given on the command line, indexed by
 * stage.index. An empty path declines the stage with a line saying so, and a file that looks wrong
 * is loaded after a warning on stderr. The progress line starts when a stage gets its file, is
 * updated by Progress, and is cleared in StageDone before that stage's note and loaded line print.
 */
#include "cli/batch_ui.h"

#include <cstdio>

#include "cli/texts.h"
#include "platform/file.h"

namespace importador {

bool BatchUi::ChooseExportFile(const Stage& stage, std::string* path) {
  const size_t index = stage.index;
  // An empty path means no file was given for this stage: a line says so and false declines the
  // stage.
  if (export_files_[index].empty()) {
    std::printf("%s\n", NoFileGivenLine(stage).c_str());
    std::fflush(stdout);  // each stage's line is out before the next stage starts
    return false;
  }
  *path = export_files_[index];
  progress_.Start(stage.table_file);
  return true;
}

bool BatchUi::LoadDespiteLook(const Stage& stage, const std::string& path,
                              const WrongFileSign& sign) {
  std::fprintf(stderr, "%s\n", LooksWrongWarning(stage, path, sign).c_str());
  // Always true: the warning is printed and the run goes on.
  return true;
}

void BatchUi::ShowMessage(const std::string& text) {
  std::printf("%s\n", text.c_str());
}

void BatchUi::Progress(const Stage&, const StageProgress& progress) {
  progress_.Update(progress);
}

void BatchUi::StageDone(const Stage&, const StageReport& report) {
  // Cleared first so the note and the loaded line do not mix with the progress line.
  progress_.Clear();
  if (!report.note.empty()) std::fprintf(stderr, "%s\n", NoteLine(report.note).c_str());
  std::printf("%s\n", LoadedLine(report).c_str());
  std::fflush(stdout);
}

}  // namespace importador
