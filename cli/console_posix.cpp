#include <pthread.h>
#include <signal.h>
#include <unistd.h>

#include <atomic>
#include <cstring>
#include <string>

#include "cli/console.h"
#include "kit/thread.h"
#include "tables/table/staged_files.h"

namespace importador {

namespace {

std::atomic<bool> interrupted{false};

}  // namespace

std::vector<std::string> CommandLineArguments(int argc, char** argv) {
  return std::vector<std::string>(argv + (argc > 0 ? 1 : 0), argv + argc);
}

void PrepareConsole() {}

bool StderrIsTerminal() {
  return isatty(STDERR_FILENO) == 1;
}

void RemoveStagedFilesOnInterrupt() {
  // The signals are blocked in every thread (threads inherit the mask) and taken by one thread
  // of ours, which may wait for a swap and remove files as no signal handler could.
  sigset_t set;
  sigemptyset(&set);
  for (int sig : {SIGINT, SIGTERM, SIGHUP}) sigaddset(&set, sig);
  if (pthread_sigmask(SIG_BLOCK, &set, nullptr) != 0) return;
  StartThread([set] {
    int sig = 0;
    while (sigwait(&set, &sig) != 0) {
    }
    interrupted = true;
    // Told once known: a swap already decided is waited for, and may have replaced the table.
    const std::string text = "importador-cli: " + StagedFiles::RemoveAllBeforeExit() + "\n";
    if (write(STDERR_FILENO, text.data(), text.size()) < 0) {
      // Nothing more to do about it: the files were removed all the same.
    }
    // Ends the process as the signal would have: the shell sees how it ended.
    signal(sig, SIG_DFL);
    sigset_t one;
    sigemptyset(&one);
    sigaddset(&one, sig);
    pthread_sigmask(SIG_UNBLOCK, &one, nullptr);
    raise(sig);
    _exit(128 + sig);
  }).detach();
}

void WaitIfInterrupted() {
  // The interruption's thread ends the process, as the signal would have.
  while (interrupted) pause();
}

}  // namespace importador
