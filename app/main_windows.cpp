// Importador.exe: the main window on the desktop until it closes.
#include <windows.h>
// After windows.h, which they need.
#include <commctrl.h>
#include <objbase.h>

#include <exception>

#include "app/Principal.h"
#include "app/texts.h"
#include "platform/wide_windows.h"
#include "wingui/ebotoes2_windows.h"

int WINAPI WinMain(HINSTANCE, HINSTANCE, LPSTR, int show_command) {
  using namespace importador;
  INITCOMMONCONTROLSEX icc = {sizeof icc, ICC_STANDARD_CLASSES};
  InitCommonControlsEx(&icc);
  // Sets up apartment-threaded COM on this thread, as the shell's file dialogs require.
  CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED | COINIT_DISABLE_OLE1DDE);

  TfrmPrincipal frmPrincipal;
  try {
    frmPrincipal.Create(show_command);
  } catch (const std::exception& e) {
    MessageBoxW(nullptr, Widen(e.what()).c_str(), Widen(kStartFailureCaption).c_str(),
                MB_OK | MB_ICONSTOP);
    return 1;
  }

  MSG msg = {};
  while (GetMessageW(&msg, nullptr, 0, 0) > 0) {
    // Read again on every message, because the window may be destroyed by then. IsWindow keeps
    // IsDialogMessageW off a dead handle, while on a live one it gives keyboard navigation between
    // the controls. TeBitBtn2 gets the key first.
    HWND main = frmPrincipal.hwnd();
    if (TeBitBtn2::TranslateKey(main, msg)) continue;
    if (IsWindow(main) && IsDialogMessageW(main, &msg)) continue;
    TranslateMessage(&msg);
    DispatchMessageW(&msg);
  }
  CoUninitialize();
  // This is the wParam of WM_QUIT: 0, as PostQuitMessage(0) in the window's WM_DESTROY posts it.
  return static_cast<int>(msg.wParam);
}
