/*
 * Runs work on the window thread by posting a heap-held std::function in a kUiTaskMessage message,
 * whose LPARAM carries the pointer. HandleUiTask runs it and frees it. RunOnUiThread builds on
 * PostUiTask and blocks on a promise until the window thread has run the task.
 */
#include "app/ui_task_windows.h"

#include <future>

namespace importador {

void PostUiTask(HWND hwnd, std::function<void()> task) {
  // The task is moved to the heap so that it outlives this call; ownership passes to HandleUiTask
  // once the post succeeds, and stays here, for deletion, when it fails.
  auto* heap = new std::function<void()>(std::move(task));
  if (!PostMessageW(hwnd, kUiTaskMessage, 0, reinterpret_cast<LPARAM>(heap))) delete heap;
}

void RunOnUiThread(HWND hwnd, const std::function<void()>& task) {
  std::promise<void> done;
  std::future<void> finished = done.get_future();
  // Capturing by reference is sound because finished.get() below keeps this frame alive until the
  // task has set the promise.
  PostUiTask(hwnd, [&] {
    try {
      task();
      done.set_value();
    } catch (...) {
      done.set_exception(std::current_exception());
    }
  });
  finished.get();  // rethrows what the task threw
}

// Takes ownership of the posted pointer: it runs the task once and deletes it.
bool HandleUiTask(UINT msg, WPARAM, LPARAM lparam) {
  if (msg != kUiTaskMessage) return false;
  auto* task = reinterpret_cast<std::function<void()>*>(lparam);
  (*task)();
  delete task;
  return true;
}

}  // namespace importador
