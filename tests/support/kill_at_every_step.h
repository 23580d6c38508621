// A crash at every step of a run: the run goes in a child process that kills itself at one
// file call after another, and what each child left is checked in turn.
#ifndef IMPORTADOR_TESTS_SUPPORT_KILL_AT_EVERY_STEP_H_
#define IMPORTADOR_TESTS_SUPPORT_KILL_AT_EVERY_STEP_H_

#ifndef _WIN32

#include <functional>

namespace importador::testing {

// For k = 1, 2, ...: `prepare()` sets the files up, then `run()` goes in a child process that
// ends abruptly (SIGKILL) at its k-th file call that changes something on disk, writes of
// data aside (too many to visit), and `check()` looks at what that child left. Ends with the
// first child that runs to its end without reaching call k, or at a fatal failure of the test.
// The child kills itself, as a crash or a power cut would end it: nothing of the process runs
// after, not even a sanitizer's checks at exit of threads left running.
void KillAtEveryStep(const std::function<void()>& prepare, const std::function<void()>& run,
                     const std::function<void()>& check);

}  // namespace importador::testing

#endif  // _WIN32

#endif  // IMPORTADOR_TESTS_SUPPORT_KILL_AT_EVERY_STEP_H_
