// Why a file could not be opened, in the words an operator reads after "Unable to open table:
// <path> (...)": the reasons that every platform gives alike, so that a table refused on
// Windows and on Linux is refused in the same words.
#ifndef IMPORTADOR_PLATFORM_FILE_TEXTS_H_
#define IMPORTADOR_PLATFORM_FILE_TEXTS_H_

namespace importador {

// Another program holds the file.
extern const char kFileInUseReason[];
// A folder, a device or a pipe where a file was expected.
extern const char kNotRegularFileReason[];
extern const char kFileNotFoundReason[];
// The file carries the read-only mark.
extern const char kReadOnlyFileReason[];
// The system refuses this user access to the file.
extern const char kNoAccessReason[];

}  // namespace importador

#endif  // IMPORTADOR_PLATFORM_FILE_TEXTS_H_
