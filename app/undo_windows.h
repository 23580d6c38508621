// Undoing the last import of a table from the main window's system menu: the list of tables
// that can be undone, a Yes/No question (a second one when another program changed the table
// since), the undo off the window thread, and a box with the result. Window thread.
#ifndef IMPORTADOR_APP_UNDO_WINDOWS_H_
#define IMPORTADOR_APP_UNDO_WINDOWS_H_

#include <windows.h>

#include <string>
#include <vector>

namespace importador {

inline constexpr UINT kUndoSysCommand = 0x0110;  // below 0xF000, low four bits clear

// `tables`: the .dbf files to offer (those without a previous generation are left out).
void OfferUndo(HWND owner, const std::vector<std::string>& tables);

}  // namespace importador

#endif  // IMPORTADOR_APP_UNDO_WINDOWS_H_
