/*
 * Holds the wait window's rules that need no window: the bar's step, its text, the version text,
 * and the show/hide transitions of WaitState that tell the windowed code what to create, update or
 * destroy.
 */
#include "wingui/utiAguardeGeral.h"

namespace importador {

double NextBarPosition(double position) {
  // Uses an exact compare, so from 0 the bar steps 0, 10, ..., 100, 0.
  return position == 100 ? 0 : position + 10;
}

std::string BarText(const std::string& exe_file_name) {
  // Characters, not bytes: a UTF-8 character's bytes after the first are 10xxxxxx.
  std::string name = exe_file_name;
  // For example, "Importador.exe" gives "Importador AGUARDE...". A name of four characters or
  // fewer leaves only " AGUARDE...".
  for (int dropped = 0; dropped < 4 && !name.empty(); dropped++) {
    // Drops the continuation bytes first and then the lead byte, so one whole character goes at a
    // time.
    while (!name.empty() && (static_cast<unsigned char>(name.back()) & 0xC0) == 0x80) {
      name.pop_back();
    }
    if (!name.empty()) name.pop_back();
  }
  return name + " AGUARDE...";
}

std::string FormatFileVersion(uint32_t version_ms, uint32_t version_ls) {
  return std::to_string(version_ms >> 16) + "." + std::to_string(version_ms & 0xFFFF) + "." +
         std::to_string(version_ls >> 16) + "." + std::to_string(version_ls & 0xFFFF);
}

std::string VersionLabel(const std::string& version) {
  return "Versão.:" + version;
}

WaitState::Change WaitState::Show(const std::string& message, bool timer, bool cancel_button) {
  if (message.empty()) {
    if (!up_) return Change::kNone;
    *this = WaitState();
    return Change::kDestroyed;
  }
  Change change = up_ ? Change::kUpdated : Change::kCreated;
  // A new window starts from fresh state, with the bar at 0 and the cancel flag cleared; an update
  // keeps both.
  if (!up_) *this = WaitState();
  up_ = true;
  timer_ = timer;
  message_ = message;
  cancel_button_ = cancel_button;
  return change;
}

}  // namespace importador
