// Work results handed to the window thread as posted tasks.
#ifndef IMPORTADOR_APP_UI_TASK_WINDOWS_H_
#define IMPORTADOR_APP_UI_TASK_WINDOWS_H_

#include <windows.h>

#include <functional>

namespace importador {

inline constexpr UINT kUiTaskMessage = WM_APP + 1;

// Posts `task` to the thread of `hwnd`; it runs when that window's procedure passes the message
// to HandleUiTask. Any thread.
void PostUiTask(HWND hwnd, std::function<void()> task);
// Runs `task` on the thread of `hwnd` and returns when it has run.
// REQUIRES: not called on that thread.
void RunOnUiThread(HWND hwnd, const std::function<void()>& task);
// For the window procedure: runs a posted task; true when `msg` was one.
bool HandleUiTask(UINT msg, WPARAM wparam, LPARAM lparam);

}  // namespace importador

#endif  // IMPORTADOR_APP_UI_TASK_WINDOWS_H_
