// Starting the program's own threads. A thread that cannot be started (the system out of
// threads or memory for them) is a failure of the run like a full disk: reported in words, with
// every table as it was, never an abort. Every thread of the program is started here, so that
// tests can make each start fail in turn.
#ifndef IMPORTADOR_KIT_THREAD_H_
#define IMPORTADOR_KIT_THREAD_H_

#include <functional>
#include <future>
#include <system_error>
#include <thread>
#include <type_traits>
#include <utility>

#include "kit/error.h"

namespace importador {

class ThreadError : public TableError {
 public:
  // `reason`: the system's words for why the thread could not be started.
  explicit ThreadError(const std::string& reason);
};

// Throws ThreadError when a test has made this start fail.
void CheckThreadStart();

// A new thread running `body`. Throws ThreadError.
std::thread StartThread(std::function<void()> body);

// `f` run on a thread of its own (std::async with std::launch::async: the future's
// destructor waits for it). Throws ThreadError.
template <class F>
std::future<std::invoke_result_t<std::decay_t<F>>> StartTask(F&& f) {
  CheckThreadStart();
  try {
    return std::async(std::launch::async, std::forward<F>(f));
  } catch (const std::system_error& e) {
    throw ThreadError(e.code().message());
  }
}

// For tests only: `fail` is asked before each start, from any thread, and fails it when true.
// REQUIRES: no thread is being started while it is set or cleared.
void SetThreadStartFaultHook(std::function<bool()> fail);
void ClearThreadStartFaultHook();

}  // namespace importador

#endif  // IMPORTADOR_KIT_THREAD_H_
