#include "cli/batch_ui.h"

#include <cstdio>

#include "cli/texts.h"
#include "platform/file.h"

namespace importador {

namespace {

// Beyond this the operator is shown how far the work has come.
constexpr std::chrono::seconds kQuietTime(1);

}  // namespace

void ProgressLine::Start(const std::string& label) {
  label_ = label;
  last_percent_ = -1;
  start_ = std::chrono::steady_clock::now();
}

void ProgressLine::Update(const StageProgress& progress) {
  if (!enabled_ || progress.bytes_total == 0) return;
  if (!shown_ && std::chrono::steady_clock::now() - start_ < kQuietTime) return;
  int percent = static_cast<int>(progress.bytes_done * 100 / progress.bytes_total);
  if (percent == last_percent_ && !progress.lines_done) return;
  last_percent_ = percent;
  shown_ = true;
  // Writing the table out (its index above all) takes a while after the last line.
  std::fprintf(stderr, "\r%s: %3d%%%s", label_.c_str(), percent,
               progress.lines_done ? ", gravando..." : "");
  std::fflush(stderr);
}

void ProgressLine::Clear() {
  if (!shown_) return;
  std::fprintf(stderr, "\r%*s\r", static_cast<int>(label_.size()) + 20, "");
  std::fflush(stderr);
  shown_ = false;
}

bool BatchUi::ChooseExportFile(const Stage& stage, std::string* path) {
  const size_t index = stage.index;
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
  return true;
}

void BatchUi::ShowMessage(const std::string& text) {
  std::printf("%s\n", text.c_str());
}

void BatchUi::Progress(const Stage&, const StageProgress& progress) {
  progress_.Update(progress);
}

void BatchUi::StageDone(const Stage&, const StageReport& report) {
  progress_.Clear();
  if (!report.note.empty()) std::fprintf(stderr, "%s\n", NoteLine(report.note).c_str());
  std::printf("%s\n", LoadedLine(report).c_str());
  std::fflush(stdout);
}

}  // namespace importador
