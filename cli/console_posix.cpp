#include <pthread.h>
#include <signal.h>
#include <unistd.h>

#include <cstring>
#include <thread>

#include "cli/console.h"
#include "tables/staged_files.h"

namespace importador {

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
  std::thread([set] {
    int sig = 0;
    while (sigwait(&set, &sig) != 0) {
    }
    const char text[] =
        "importador-cli: interrompido; a tabela da etapa em curso fica como estava\n";
    if (write(STDERR_FILENO, text, sizeof text - 1) < 0) {
      // Nothing more to do about it: the files are removed all the same.
    }
    StagedFiles::RemoveAllBeforeExit();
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

}  // namespace importador
