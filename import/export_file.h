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
  // "The specified file was not found", "File access denied" or "I/O error <number>" with the
  // system's text after it. What is not a regular file (a folder, a pipe, a device) is refused
  // before it is opened for reading, since reading a pipe may wait forever.
  static std::unique_ptr<ExportFile> Open(const std::string& path);

  virtual ~ExportFile() = default;
  // Reads up to `n` bytes; 0 at the end of the file. Throws ImportError "I/O error <number>".
  virtual size_t Read(char* buf, size_t n) = 0;
  // The size when the file was opened (for progress only).
  virtual uint64_t Size() const = 0;
  // Throws ImportError when the file is no longer what was opened: another size or time of
  // last change, or (where other programs could replace it) another file under its name.
  // `read_to_end`: every byte up to the end was read, so as many bytes as the size.
  virtual void CheckUnchanged(bool read_to_end) = 0;
  virtual const std::string& path() const = 0;
};

// Why the system refused a file, for the message the operator sees.
enum class FileFailure { kNotFound, kAccessDenied, kNotRegular, kChanged, kOther };

// Throws the ImportError for a failure on the export file `path`.
[[noreturn]] void ThrowExportFileError(const std::string& path, FileFailure failure,
                                       int system_error);

}  // namespace importador

#endif  // IMPORTADOR_IMPORT_EXPORT_FILE_H_
