/*
 * Turns a failure to open or read the export file into an ImportError that names the path and
 * explains the failure in words the operator can act on.
 */
#include "import/export_file.h"

#include "import/import_error.h"
#include "tables/file.h"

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
    case FileFailure::kNotRegular:
      message = "This is not a file that can be read as an export file (a folder, a pipe or a "
                "device)";
      break;
    case FileFailure::kChanged:
      message = "The file changed while it was being read: another program wrote to it or "
                "replaced it. Nothing was loaded from it; wait until that program has finished "
                "and try again";
      break;
    case FileFailure::kOther:
      // Only kOther uses system_error: its number and the system's own text for it.
      message = "I/O error " + std::to_string(system_error) + ": " + SystemMessage(system_error);
      break;
  }
  // A failure value outside the listed cases is thrown with an empty message.
  throw ImportError(message, path, 0, "");
}

}  // namespace importador
