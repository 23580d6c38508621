// The import run's questions and messages as windows: the file dialog, the information box.
// The run calls it on its work thread; every window call is handed to the window thread.
#ifndef IMPORTADOR_APP_WINDOW_UI_WINDOWS_H_
#define IMPORTADOR_APP_WINDOW_UI_WINDOWS_H_

#include <windows.h>

#include <functional>
#include <string>
#include <vector>

#include "app/file_choice_windows.h"
#include "import/import_ui.h"

namespace importador {

class WindowImportUi : public ImportUi {
 public:
  // `owner`: the main window, kept disabled while the run goes. `dialog` is used on the window
  // thread only. `show_wait`/`hide_wait` run on the window thread.
  WindowImportUi(HWND owner, FileChoice* dialog, std::function<void(const std::string&)> show_wait,
                 std::function<void()> hide_wait)
      : owner_(owner),
        dialog_(dialog),
        show_wait_(std::move(show_wait)),
        hide_wait_(std::move(hide_wait)) {}

  // Hears every export file chosen, on the window thread.
  void OnChosen(std::function<void(const Stage&, const std::string&)> chosen) {
    on_chosen_ = std::move(chosen);
  }

  // Work thread.
  bool ChooseExportFile(const Stage& stage, std::string* path) override;
  bool LoadDespiteLook(const Stage& stage, const std::string& path,
                       const WrongFileSign& sign) override;
  void ShowWait(const std::string& text) override;
  void HideWait() override;
  void ShowMessage(const std::string& text) override;
  void StageDone(const Stage& stage, const StageReport& report) override;

 private:
  // Window thread: a modal box or dialog enables its owner as it closes; the run is not over.
  void KeepOwnerDisabled() { EnableWindow(owner_, FALSE); }

  HWND const owner_;
  FileChoice* const dialog_;
  std::function<void(const std::string&)> show_wait_;
  std::function<void()> hide_wait_;
  std::function<void(const Stage&, const std::string&)> on_chosen_;
  std::vector<StageReport> loaded_;  // work thread only
};

}  // namespace importador

#endif  // IMPORTADOR_APP_WINDOW_UI_WINDOWS_H_
