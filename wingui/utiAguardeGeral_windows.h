// The wait window, TfrmAguarde: a message in large type, a bar that steps every three seconds
// whatever the work's progress, the executable's version and, when asked for, a Cancel button.
// At most one is up; the show calls create, update and take it down. Window thread only.
#ifndef IMPORTADOR_WINGUI_UTIAGUARDEGERAL_WINDOWS_H_
#define IMPORTADOR_WINGUI_UTIAGUARDEGERAL_WINDOWS_H_

#include <windows.h>

#include <string>

#include "wingui/utiAguardeGeral.h"

namespace importador {

// The window that owns the wait window (the program's main window); none unless set.
void SetAguardeOwner(HWND owner);

// A non-empty message shows the window or updates it in place; an empty one takes it down.
// The one-argument form runs the timer and hides Cancel; the two-argument form hides Cancel.
void MostraAguarde(const std::string& message);
void MostraAguarde(const std::string& message, bool timer);
void MostraAguarde(const std::string& message, bool timer, bool cancel);

// The window up, or null; and its state (CancelaProcesso, the bar's position).
HWND AguardeWindow();
const WaitState& AguardeState();

// The fixed file version of `file` (UTF-8) as "a.b.c.d", or "" when it has none.
std::string VersaoArquivo(const std::string& file);
// VersaoArquivo of the running executable.
std::string VersaoExecutavel();

}  // namespace importador

#endif  // IMPORTADOR_WINGUI_UTIAGUARDEGERAL_WINDOWS_H_
