// The console of the batch tool. One implementation per platform (console_posix.cpp,
// console_windows.cpp).
#ifndef IMPORTADOR_CLI_CONSOLE_H_
#define IMPORTADOR_CLI_CONSOLE_H_

#include <string>
#include <vector>

namespace importador {

// The command-line arguments in UTF-8, the program name left out.
std::vector<std::string> CommandLineArguments(int argc, char** argv);

// Makes the console show the UTF-8 text the program writes.
void PrepareConsole();

// Whether standard error is a terminal (progress is shown only there).
bool StderrIsTerminal();

// Makes an interruption (Ctrl-C, a termination request, a hang-up; on Windows also Ctrl-Break
// and closing the console window) remove the new files a stage has written beside its table
// before the program ends, waiting for a swap in progress to end first: the tables are left
// as they were, or fully loaded, and the operator is shown which once it is known. Throws
// ThreadError (kit/thread.h) when the thread that waits for interruptions cannot be started.
// REQUIRES: called first thing in main, before any thread.
void RemoveStagedFilesOnInterrupt();

// Never returns once an interruption has begun: the program ends as the interruption decides
// (never with success), not by the main thread finishing meanwhile.
void WaitIfInterrupted();

}  // namespace importador

#endif  // IMPORTADOR_CLI_CONSOLE_H_
