/*
 * Keeps the single test hook and recorder that the platform file code consults before and after
 * each changing call. Each function lives in a heap object that is never deleted, so calls made
 * during static destruction still find it. An atomic flag beside each one lets callers skip it
 * with one load while no test has set it.
 */
#include "platform/file_faults.h"

#include <atomic>

namespace importador {

namespace {

std::atomic<bool> hook_set{false};
FileFaultHook& Hook() {
  static FileFaultHook* hook = new FileFaultHook();
  return *hook;
}

std::atomic<bool> recorder_set{false};
FileRecorder& Recorder() {
  static FileRecorder* recorder = new FileRecorder();
  return *recorder;
}

}  // namespace

void SetFileFaultHook(FileFaultHook hook) {
  Hook() = std::move(hook);
  // The flag is raised only after the function is stored, so a reader whose acquire load sees it
  // raised also sees the whole function.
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

void SetFileRecorder(FileRecorder recorder) {
  Recorder() = std::move(recorder);
  recorder_set.store(true, std::memory_order_release);
}

void ClearFileRecorder() {
  recorder_set.store(false, std::memory_order_release);
  Recorder() = nullptr;
}

bool FileRecorderSet() {
  return recorder_set.load(std::memory_order_acquire);
}

void RecordFileOpen(const File* file, const std::string& path, bool created) {
  if (!FileRecorderSet()) return;
  FileEvent e;
  e.kind = FileEvent::kOpen;
  e.file = file;
  e.path = path;
  e.created = created;
  Recorder()(e);
}

void RecordFileWrite(const File* file, uint64_t offset, const void* data, size_t n) {
  if (!FileRecorderSet()) return;
  FileEvent e;
  e.kind = FileEvent::kWrite;
  e.file = file;
  e.offset = offset;
  // A view of the caller's buffer, not a copy: a recorder that keeps the bytes must copy them
  // before it returns.
  e.data = std::string_view(static_cast<const char*>(data), n);
  Recorder()(e);
}

void RecordFileTruncate(const File* file, uint64_t size) {
  if (!FileRecorderSet()) return;
  FileEvent e;
  e.kind = FileEvent::kTruncate;
  e.file = file;
  // kTruncate carries the new size in offset.
  e.offset = size;
  Recorder()(e);
}

void RecordFileSync(const File* file) {
  if (!FileRecorderSet()) return;
  FileEvent e;
  e.kind = FileEvent::kSync;
  e.file = file;
  Recorder()(e);
}

void RecordNameChange(FileEvent::Kind kind, const std::string& path, const std::string& to) {
  if (!FileRecorderSet()) return;
  FileEvent e;
  e.kind = kind;
  e.path = path;
  e.to = to;
  Recorder()(e);
}

}  // namespace importador
