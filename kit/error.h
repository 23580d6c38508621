// How failures travel, layer by layer. Every failure the operator may see carries the exact
// message text (UTF-8) as what().
//
// - platform/ (files, paths, clock): File::Open and the queries that may fail for ordinary
//   reasons (a file missing, in use, refused) return a status (FileStatus, bool); a failure of
//   the system in the middle of work (a read, a write, a sync, a rename) throws IoError, which
//   carries the system's error number.
// - tables/ (dbf, cdx, the table): throws TableError with the engine's message for whatever it
//   refuses (a table it cannot open, a text a field refuses); IoError passes through unchanged.
//   The expression engine (tables/expr) throws its own ExprError, which the index turns into
//   the TableError of the table it belongs to. Queries that only describe (InspectUndo,
//   InspectSwap) return a status struct instead.
// - import/: every failure of a stage reaches the program as an ImportError
//   (import/import_error.h), which adds the export file, line and field it happened at. A
//   failure of the engine is turned into one only by LineFailure, FileFailureOf and
//   RepeatedKeyFailure (a key a primary or candidate tag holds twice, reported by lines); the
//   import's own refusals of an export file (the export reader, a work file chosen as export
//   file) are ImportErrors from the start.
// - cli/ and app/ catch ImportError for a run and TableError for an undo (and, last,
//   std::exception) and show its text; they add hints of their own, never other messages.
// A broken precondition of a caller is std::logic_error (or std::invalid_argument): a fault
// of the program, not of its input. Out of memory is std::bad_alloc everywhere, reported as such
// by the programs.
#ifndef IMPORTADOR_KIT_ERROR_H_
#define IMPORTADOR_KIT_ERROR_H_

#include <stdexcept>
#include <string>

namespace importador {

// A message as it can be shown: a NUL byte (a field text may hold one) would end it early
// wherever it is handled as a C string, so it is written out as "\0".
inline std::string VisibleMessage(const std::string& message) {
  if (message.find('\0') == std::string::npos) return message;
  std::string text;
  for (char c : message) {
    if (c == '\0')
      text += "\\0";
    else
      text += c;
  }
  return text;
}

class TableError : public std::runtime_error {
 public:
  explicit TableError(const std::string& message) : std::runtime_error(VisibleMessage(message)) {}
};

// A failure of the system while a file was read or written (disk full, device error): tied to
// no record or field.
class IoError : public TableError {
 public:
  // `system_error`: the system's error number (errno or GetLastError()), 0 when none.
  explicit IoError(const std::string& message, int system_error = 0)
      : TableError(message), system_error_(system_error) {}
  int system_error() const { return system_error_; }

 private:
  int system_error_;
};

}  // namespace importador

#endif  // IMPORTADOR_KIT_ERROR_H_
