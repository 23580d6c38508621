// The wait window's rules that need no window: the bar's step, its text, the version text, and
// the states of the one window that may be up. The window is kit/utiAguardeGeral_windows.h.
#ifndef IMPORTADOR_WINGUI_UTIAGUARDEGERAL_H_
#define IMPORTADOR_WINGUI_UTIAGUARDEGERAL_H_

#include <cstdint>
#include <string>

namespace importador {

// The bar's next position: exactly 100 goes back to 0, anything else moves on by 10, so from 0
// a cycle takes 11 ticks.
double NextBarPosition(double position);

// The bar's text: the executable's file name (UTF-8, extension included) less its last four
// characters, then " AGUARDE...".
std::string BarText(const std::string& exe_file_name);

// "a.b.c.d" from a fixed file version's two 32-bit halves, each part in decimal.
std::string FormatFileVersion(uint32_t version_ms, uint32_t version_ls);

// "Versão.:" directly followed by the version ("" leaves "Versão.:" alone).
std::string VersionLabel(const std::string& version);

// The one wait window: whether it is up and what it shows. Show and Hide follow the show
// calls; Tick is the timer's step.
class WaitState {
 public:
  enum class Change { kNone, kCreated, kUpdated, kDestroyed };

  // A non-empty message shows the window (creating it when none is up) or updates it; an
  // empty one takes it down, and does nothing when none is up.
  Change Show(const std::string& message, bool timer, bool cancel_button);
  void CancelPressed() {
    if (up_) cancel_process_ = true;
  }
  // A tick of the timer; the bar stands still while the timer is off.
  void Tick() {
    if (up_ && timer_) position_ = NextBarPosition(position_);
  }

  bool up() const { return up_; }
  const std::string& message() const { return message_; }
  bool timer() const { return timer_; }
  bool cancel_button() const { return cancel_button_; }
  bool CancelaProcesso() const { return cancel_process_; }
  double position() const { return position_; }

 private:
  bool up_ = false;
  std::string message_;
  bool timer_ = false;
  bool cancel_button_ = false;
  bool cancel_process_ = false;  // since this window was created
  double position_ = 0;
};

}  // namespace importador

#endif  // IMPORTADOR_WINGUI_UTIAGUARDEGERAL_H_
