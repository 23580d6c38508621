// The main window, TfrmPrincipal: the instructions, Confirm (runs the import) and Close. It
// owns the file dialog and the run's settings; DataDir is worked out as it is created.
// Window thread only, but for the run's work thread, which reaches it through posted tasks.
#ifndef IMPORTADOR_APP_PRINCIPAL_H_
#define IMPORTADOR_APP_PRINCIPAL_H_

#include <windows.h>

#include <exception>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "app/file_choice_windows.h"
#include "app/panel_windows.h"
#include "import/stage_table.h"
#include "wingui/ebotoes2_windows.h"
#include "wingui/scoped_gdi_windows.h"

namespace importador {

class TfrmPrincipal {
 public:
  TfrmPrincipal() = default;
  ~TfrmPrincipal();
  TfrmPrincipal(const TfrmPrincipal&) = delete;
  TfrmPrincipal& operator=(const TfrmPrincipal&) = delete;

  // Creates and shows the window. Throws std::runtime_error when it cannot be made.
  void Create(int show_command);
  HWND hwnd() const { return hwnd_; }

  void FormCreate();
  void btn1Click();
  void btn2Click();

 private:
  static LRESULT CALLBACK Proc(HWND hwnd, UINT msg, WPARAM wparam, LPARAM lparam);
  LRESULT Handle(UINT msg, WPARAM wparam, LPARAM lparam);
  // Window thread, once the run's thread has ended; `error` null after a run to its end.
  void RunFinished(std::exception_ptr error);
  // Starts the run's thread. Throws ThreadError.
  void StartRun(HWND hwnd);
  void ShowError(const std::string& text);

  HWND hwnd_ = nullptr;
  int dpi_ = 96;
  OwnedFont font_;       // Tahoma 8, the window's
  OwnedFont lbl2_font_;  // Tahoma 10
  std::unique_ptr<Panel> tab1_, tab2_;
  std::unique_ptr<TeBitBtn2> btn1_, btn2_;
  FileChoice OpenDialog1_;
  ImportSettings settings_;
  std::thread run_;
  bool running_ = false;
  // The folders of the export files chosen in this run of the program, whose employee and
  // union tables are offered for an undo.
  std::vector<std::string> export_folders_;
};

// The application title of error boxes ("Importador").
std::wstring ApplicationTitleW();

}  // namespace importador

#endif  // IMPORTADOR_APP_PRINCIPAL_H_
