/*
 * Shows a stage's percentage by rewriting one line with a carriage return, through an injected
 * writer and clock. Start sets the label, forgets the last percentage and restarts the quiet time.
 * Update stays silent until the quiet time passes, unless the line is already shown. Clear blanks
 * the line. shown_ is reset only by Clear, never by Start.
 */
#include "cli/progress_line.h"

#include <cstdio>
#include <utility>

#include "cli/texts.h"

namespace importador {

namespace {

void WriteToStderr(const std::string& text) {
  std::fputs(text.c_str(), stderr);
  std::fflush(stderr);
}

}  // namespace

ProgressLine::ProgressLine(bool enabled)
    : ProgressLine(enabled, WriteToStderr, kQuietTime, std::chrono::steady_clock::now) {}

ProgressLine::ProgressLine(bool enabled, Write write, std::chrono::steady_clock::duration quiet,
                           Now now)
    : enabled_(enabled), write_(std::move(write)), quiet_(quiet), now_(std::move(now)) {}

void ProgressLine::Start(const std::string& label) {
  label_ = label;
  last_percent_ = -1;
  start_ = now_();
}

void ProgressLine::Update(const StageProgress& progress) {
  if (!enabled_ || progress.bytes_total == 0) return;
  if (!shown_ && now_() - start_ < quiet_) return;
  // For example, 512 of 2048 bytes gives 25.
  int percent = static_cast<int>(progress.bytes_done * 100 / progress.bytes_total);
  if (percent == last_percent_ && !progress.lines_done) return;
  last_percent_ = percent;
  shown_ = true;
  char number[16];
  std::snprintf(number, sizeof(number), "%3d%%", percent);
  // Writing the table out (its index above all) takes a while after the last line.
  write_("\r" + label_ + ": " + number + (progress.lines_done ? kWritingTableSuffix : ""));
}

void ProgressLine::Clear() {
  if (!shown_) return;
  // Twenty blanks cover ": " plus "100%" plus ", gravando..." (18 characters) beyond the label.
  write_("\r" + std::string(label_.size() + 20, ' ') + "\r");
  shown_ = false;
}

}  // namespace importador
