/*
 * Starts threads so that a failed start throws ThreadError rather than std::system_error; a
 * process-wide hook, set only by tests, is asked before each start and can force that failure.
 */
#include "kit/thread.h"

namespace importador {

namespace {

std::function<bool()>& FaultHook() {
  // Allocated once and never freed, so the hook is never destroyed while the program ends.
  static std::function<bool()>* hook = new std::function<bool()>();
  return *hook;
}

}  // namespace

ThreadError::ThreadError(const std::string& reason)
    : TableError("não foi possível iniciar uma linha de execução do programa (" + reason +
                 "): o sistema está sem recursos para isso; feche outros programas e tente de "
                 "novo") {}

void CheckThreadStart() {
  // An empty hook is skipped, since calling it would throw std::bad_function_call.
  if (FaultHook() && FaultHook()())
    throw ThreadError(std::make_error_code(std::errc::resource_unavailable_try_again).message());
}

std::thread StartThread(std::function<void()> body) {
  CheckThreadStart();
  try {
    return std::thread(std::move(body));
  } catch (const std::system_error& e) {
    throw ThreadError(e.code().message());
  }
}

void SetThreadStartFaultHook(std::function<bool()> fail) {
  FaultHook() = std::move(fail);
}

void ClearThreadStartFaultHook() {
  FaultHook() = nullptr;
}

}  // namespace importador
