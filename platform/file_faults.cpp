#include "platform/file_faults.h"

#include <atomic>

namespace importador {

namespace {

std::atomic<bool> hook_set{false};
FileFaultHook& Hook() {
  static FileFaultHook* hook = new FileFaultHook();
  return *hook;
}

}  // namespace

void SetFileFaultHook(FileFaultHook hook) {
  Hook() = std::move(hook);
  hook_set.store(true, std::memory_order_release);
}

void ClearFileFaultHook() {
  hook_set.store(false, std::memory_order_release);
  Hook() = nullptr;
}

bool FileFaultInjected(FileOp op, const std::string& path) {
  if (!hook_set.load(std::memory_order_acquire)) return false;
  return Hook()(op, path);
}

}  // namespace importador
