// A failure of the import, with where it happened. what() is the message alone, as the
// window program shows it; the batch tool adds the export file, line and field.
#ifndef IMPORTADOR_IMPORT_IMPORT_ERROR_H_
#define IMPORTADOR_IMPORT_IMPORT_ERROR_H_

#include <cstdint>
#include <stdexcept>
#include <string>
#include <utility>

namespace importador {

class ImportError : public std::runtime_error {
 public:
  // `line` 0: not tied to a line (opening a file or a table); `field` "": not tied to a field.
  ImportError(const std::string& message, std::string file, uint64_t line, std::string field)
      : std::runtime_error(message),
        file_(std::move(file)),
        line_(line),
        field_(std::move(field)) {}

  const std::string& file() const { return file_; }
  uint64_t line() const { return line_; }
  const std::string& field() const { return field_; }

 private:
  std::string file_;
  uint64_t line_;
  std::string field_;
};

}  // namespace importador

#endif  // IMPORTADOR_IMPORT_IMPORT_ERROR_H_
