// How far a stage has come, as a percentage on one line of standard error that is rewritten
// in place: only on a terminal, and only for work that takes a while.
#ifndef IMPORTADOR_CLI_PROGRESS_LINE_H_
#define IMPORTADOR_CLI_PROGRESS_LINE_H_

#include <chrono>
#include <functional>
#include <string>

#include "import/import_ui.h"

namespace importador {

class ProgressLine {
 public:
  using Time = std::chrono::steady_clock::time_point;
  using Write = std::function<void(const std::string&)>;
  using Now = std::function<Time()>;

  // Work shorter than this shows no percentage at all: a line that flashes by tells nothing.
  static constexpr std::chrono::steady_clock::duration kQuietTime = std::chrono::seconds(1);

  // On standard error, after kQuietTime by the steady clock.
  explicit ProgressLine(bool enabled);
  // Written through `write`, after `quiet` by `now`.
  ProgressLine(bool enabled, Write write, std::chrono::steady_clock::duration quiet, Now now);

  // A new piece of work, named `label` (the table's file name): the quiet time starts again.
  void Start(const std::string& label);
  void Update(const StageProgress& progress);
  // Blanks the line out, so that what is printed next starts on a clean line.
  void Clear();

 private:
  bool enabled_;
  Write write_;
  std::chrono::steady_clock::duration quiet_;
  Now now_;
  bool shown_ = false;
  int last_percent_ = -1;
  std::string label_;
  Time start_;
};

}  // namespace importador

#endif  // IMPORTADOR_CLI_PROGRESS_LINE_H_
