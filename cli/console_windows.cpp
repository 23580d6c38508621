// clang-format off
#include <windows.h>  // first: shellapi.h builds on it
#include <io.h>
#include <shellapi.h>
// clang-format on

#include <atomic>
#include <cstdio>
#include <string>

#include "cli/console.h"
#include "platform/wide_windows.h"
#include "tables/table/staged_files.h"

namespace importador {

namespace {

std::atomic<bool> interrupted{false};

// Runs on a thread of its own that the system starts for the event.
BOOL WINAPI OnConsoleEvent(DWORD event) {
  switch (event) {
    case CTRL_C_EVENT:
    case CTRL_BREAK_EVENT:
    case CTRL_CLOSE_EVENT:
    case CTRL_LOGOFF_EVENT:
    case CTRL_SHUTDOWN_EVENT:
      // Staged files are held shared for deletion: removed now, gone when the process ends.
      // Ended at once, without the run-time's clean-up, which could wait for a lock that the
      // interrupted thread holds.
      {
        interrupted = true;
        const std::string text = "importador-cli: " + StagedFiles::RemoveAllBeforeExit() + "\n";
        DWORD written = 0;
        WriteFile(GetStdHandle(STD_ERROR_HANDLE), text.data(), static_cast<DWORD>(text.size()),
                  &written, nullptr);
        TerminateProcess(GetCurrentProcess(), STATUS_CONTROL_C_EXIT);
        return TRUE;
      }
  }
  return FALSE;
}

}  // namespace

std::vector<std::string> CommandLineArguments(int, char**) {
  // argv holds the arguments in the ANSI code page, which cannot carry every file name.
  std::vector<std::string> args;
  int count = 0;
  wchar_t** wide = CommandLineToArgvW(GetCommandLineW(), &count);
  if (wide == nullptr) return args;
  for (int i = 1; i < count; i++) args.push_back(Narrow(wide[i]));
  LocalFree(wide);
  return args;
}

void PrepareConsole() {
  SetConsoleOutputCP(CP_UTF8);
}

bool StderrIsTerminal() {
  return _isatty(_fileno(stderr)) != 0;
}

void RemoveStagedFilesOnInterrupt() {
  SetConsoleCtrlHandler(OnConsoleEvent, TRUE);
}

void WaitIfInterrupted() {
  // The handler's thread ends the process.
  while (interrupted) Sleep(INFINITE);
}

}  // namespace importador
