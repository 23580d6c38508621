#include "import/export_file.h"

#include "import/import_error.h"

namespace importador {

void ThrowExportFileError(const std::string& path, FileFailure failure, int system_error) {
  std::string message;
  switch (failure) {
    case FileFailure::kNotFound:
      message = "The specified file was not found";
      break;
    case FileFailure::kAccessDenied:
      message = "File access denied";
      break;
    case FileFailure::kOther:
      message = "I/O error " + std::to_string(system_error);
      break;
  }
  throw ImportError(message, path, 0, "");
}

}  // namespace importador
