// The export file as the system opens it: for reading only, other programs may read it too
// but none may be writing it. One implementation per platform (export_file_posix.cpp,
// export_file_windows.cpp).
#ifndef IMPORTADOR_IMPORT_EXPORT_FILE_H_
#define IMPORTADOR_IMPORT_EXPORT_FILE_H_

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

namespace importador {

class ExportFile {
 public:
  // Opens `path` (UTF-8). Throws ImportError naming the file, with the platform's message:
  // "The specified file was not found", "File access denied" or "I/O error <number>".
  static std::unique_ptr<ExportFile> Open(const std::string& path);

  virtual ~ExportFile() = default;
  // Reads up to `n` bytes; 0 at the end of the file. Throws ImportError "I/O error <number>".
  virtual size_t Read(char* buf, size_t n) = 0;
  // The size when the file was opened (for progress only).
  virtual uint64_t Size() const = 0;
  virtual const std::string& path() const = 0;
};

// Why the system refused a file, for the message the operator sees.
enum class FileFailure { kNotFound, kAccessDenied, kOther };

// Throws the ImportError for a failure on the export file `path`.
[[noreturn]] void ThrowExportFileError(const std::string& path, FileFailure failure,
                                       int system_error);

}  // namespace importador

#endif  // IMPORTADOR_IMPORT_EXPORT_FILE_H_
