// A seam for tests: every file-system call that changes something on disk asks here first
// whether it is to fail, so that tests can make each step of a stage fail in turn (or stop
// the process there) and check what the table looks like afterwards.
#ifndef IMPORTADOR_PLATFORM_FILE_FAULTS_H_
#define IMPORTADOR_PLATFORM_FILE_FAULTS_H_

#include <functional>
#include <string>

namespace importador {

enum class FileOp { kCreate, kWrite, kSync, kRename, kLink, kRemove };

// Returns true when the call at hand is to fail as with an I/O error. Called from any thread
// that touches files: the hook must be safe to call concurrently.
using FileFaultHook = std::function<bool(FileOp op, const std::string& path)>;

// For tests only. REQUIRES: no file operation runs while the hook is set or cleared.
void SetFileFaultHook(FileFaultHook hook);
void ClearFileFaultHook();

// Called by the platform's file code before each changing call.
bool FileFaultInjected(FileOp op, const std::string& path);

}  // namespace importador

#endif  // IMPORTADOR_PLATFORM_FILE_FAULTS_H_
