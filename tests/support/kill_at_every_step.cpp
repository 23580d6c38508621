#ifndef _WIN32

#include "tests/support/kill_at_every_step.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <string>

#include "platform/file_faults.h"

namespace importador::testing {

namespace {

// Runs `run` in a child killed at its `step`-th changing call; true when it got that far.
bool KilledAtCall(int step, const std::function<void()>& run) {
  pid_t pid = fork();
  if (pid == 0) {
    std::atomic<int> calls{0};
    SetFileFaultHook([&](FileOp op, const std::string&) {
      if (op != FileOp::kWrite && ++calls == step) raise(SIGKILL);
      return false;
    });
    try {
      run();
    } catch (...) {
      _exit(1);  // never back into the test runner's loop in the child
    }
    _exit(0);
  }
  int status = 0;
  waitpid(pid, &status, 0);
  return WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL;
}

}  // namespace

void KillAtEveryStep(const std::function<void()>& prepare, const std::function<void()>& run,
                     const std::function<void()>& check) {
  for (int k = 1;; ++k) {
    SCOPED_TRACE("killed at call " + std::to_string(k));
    prepare();
    if (::testing::Test::HasFatalFailure()) return;
    if (!KilledAtCall(k, run)) return;
    check();
    if (::testing::Test::HasFatalFailure()) return;
  }
}

}  // namespace importador::testing

#endif  // _WIN32
