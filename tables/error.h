// Failures of the table engine. Every failure the operator may see is a TableError whose
// what() is the exact message text (UTF-8).
#ifndef IMPORTADOR_TABLES_ERROR_H_
#define IMPORTADOR_TABLES_ERROR_H_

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
  explicit IoError(const std::string& message) : TableError(message) {}
};

}  // namespace importador

#endif  // IMPORTADOR_TABLES_ERROR_H_
