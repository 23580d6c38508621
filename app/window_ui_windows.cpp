#include "app/window_ui_windows.h"

#include "app/messages.h"
#include "app/ui_task_windows.h"
#include "platform/wide_windows.h"

namespace importador {

bool WindowImportUi::ChooseExportFile(const Stage& stage, std::string* path) {
  bool chosen = false;
  std::wstring wide;
  RunOnUiThread(owner_, [&] {
    chosen = dialog_->Ask(owner_, Widen(stage.title), &wide);
    KeepOwnerDisabled();
    if (chosen && on_chosen_) on_chosen_(stage, Narrow(wide));
  });
  if (chosen) *path = Narrow(wide);
  return chosen;
}

void WindowImportUi::ShowWait(const std::string& text) {
  if (show_wait_) RunOnUiThread(owner_, [&] { show_wait_(text); });
}

void WindowImportUi::HideWait() {
  if (hide_wait_) RunOnUiThread(owner_, [&] { hide_wait_(); });
}

void WindowImportUi::ShowMessage(const std::string& text) {
  std::wstring shown = Widen(SuccessBoxText(text, loaded_));
  RunOnUiThread(owner_, [&] {
    MessageBoxW(owner_, shown.c_str(), L"Information", MB_OK | MB_ICONINFORMATION);
    KeepOwnerDisabled();
  });
}

void WindowImportUi::StageDone(const Stage&, const StageReport& report) {
  loaded_.push_back(report);
}

}  // namespace importador
