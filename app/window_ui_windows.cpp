/*
 * Each ImportUi call arrives on the work thread, where any text is built first. The window part
 * then runs through RunOnUiThread, which blocks until it has run, and results come back in
 * captured locals. After every modal box or dialog the owner is disabled again, since closing it
 * re-enables the owner. The reports gathered by StageDone make up the success box.
 */
#include "app/window_ui_windows.h"

#include "app/Principal.h"
#include "app/texts.h"
#include "app/ui_task_windows.h"
#include "platform/wide_windows.h"

namespace importador {

bool WindowImportUi::ChooseExportFile(const Stage& stage, std::string* path) {
  bool chosen = false;
  std::wstring wide;
  RunOnUiThread(owner_, [&] {
    chosen = dialog_->Ask(owner_, Widen(stage.title), &wide);
    KeepOwnerDisabled();
    // on_chosen_ hears the path on the window thread before the work thread receives it.
    if (chosen && on_chosen_) on_chosen_(stage, Narrow(wide));
  });
  // path is written only when a file was chosen.
  if (chosen) *path = Narrow(wide);
  return chosen;
}

bool WindowImportUi::LoadDespiteLook(const Stage& stage, const std::string& path,
                                     const WrongFileSign& sign) {
  const std::wstring question = Widen(LooksWrongQuestion(stage, path, sign));
  // Starts as IDNO, so any answer but Yes declines to load.
  int answer = IDNO;
  RunOnUiThread(owner_, [&] {
    // No is the default: Enter, pressed out of habit, does not load a wrong file.
    answer = MessageBoxW(owner_, question.c_str(), ApplicationTitleW().c_str(),
                         MB_YESNO | MB_ICONWARNING | MB_DEFBUTTON2);
    KeepOwnerDisabled();
  });
  return answer == IDYES;
}

void WindowImportUi::ShowWait(const std::string& text) {
  if (show_wait_) RunOnUiThread(owner_, [&] { show_wait_(text); });
}

void WindowImportUi::HideWait() {
  if (hide_wait_) RunOnUiThread(owner_, [&] { hide_wait_(); });
}

void WindowImportUi::ShowMessage(const std::string& text) {
  // loaded_ is read here on the work thread, where StageDone appends to it, and the text is built
  // before the switch to the window thread.
  std::wstring shown = Widen(SuccessBoxText(text, loaded_));
  RunOnUiThread(owner_, [&] {
    MessageBoxW(owner_, shown.c_str(), Widen(kInformationCaption).c_str(),
                MB_OK | MB_ICONINFORMATION);
    KeepOwnerDisabled();
  });
}

void WindowImportUi::StageDone(const Stage&, const StageReport& report) {
  loaded_.push_back(report);
}

}  // namespace importador
