// Seams for tests: every file-system call that changes something on disk asks here first
// whether it is to fail, so that tests can make each step of a stage fail in turn (or stop
// the process there) and check what the table looks like afterwards; and tells here what it
// did once done, so that tests can rebuild what a power cut at any moment would leave on disk.
#ifndef IMPORTADOR_PLATFORM_FILE_FAULTS_H_
#define IMPORTADOR_PLATFORM_FILE_FAULTS_H_

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

namespace importador {

class File;

enum class FileOp { kCreate, kWrite, kSync, kRename, kLink, kRemove, kSyncDirectory };

// Returns true when the call at hand is to fail as with an I/O error. Called from any thread
// that touches files: the hook must be safe to call concurrently.
using FileFaultHook = std::function<bool(FileOp op, const std::string& path)>;

// For tests only. REQUIRES: no file operation runs while the hook is set or cleared.
void SetFileFaultHook(FileFaultHook hook);
void ClearFileFaultHook();

// Called by the platform's file code before each changing call.
bool FileFaultInjected(FileOp op, const std::string& path);

// One call that changed something, as done. Open files are told apart by `file` (valid from
// the kOpen that names it until the next kOpen of the same address): a file written through
// a handle may have been renamed since it was opened.
struct FileEvent {
  enum Kind {
    kOpen,           // `file` now stands for the file at `path` (created empty when `created`)
    kWrite,          // `data` written to `file` at `offset`
    kTruncate,       // `file` cut (or grown) to `offset` bytes
    kSync,           // `file`'s data is on disk
    kRename,         // `path` renamed over `to`
    kLink,           // `to` made a second name of `path`
    kRemove,         // `path` removed
    kSyncDirectory,  // the entries of the folder `path` are on disk
  };
  Kind kind = kOpen;
  const File* file = nullptr;
  std::string path;
  std::string to;
  uint64_t offset = 0;
  std::string_view data;
  bool created = false;
};

// Called, once a call succeeded, from the thread that made it; calls may come from several
// threads at once, each told before its call returns.
using FileRecorder = std::function<void(const FileEvent& event)>;

// For tests only. REQUIRES: no file operation runs while the recorder is set or cleared.
void SetFileRecorder(FileRecorder recorder);
void ClearFileRecorder();
bool FileRecorderSet();
// Called by the platform's file code after each changing call that succeeded; each does
// nothing (and copies nothing) while no recorder is set.
void RecordFileOpen(const File* file, const std::string& path, bool created);
void RecordFileWrite(const File* file, uint64_t offset, const void* data, size_t n);
void RecordFileTruncate(const File* file, uint64_t size);
void RecordFileSync(const File* file);
// kRename, kLink, kRemove, kSyncDirectory: `to` for the first two only.
void RecordNameChange(FileEvent::Kind kind, const std::string& path, const std::string& to = "");

}  // namespace importador

#endif  // IMPORTADOR_PLATFORM_FILE_FAULTS_H_
