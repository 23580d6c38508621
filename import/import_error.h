// A failure of the import, with where it happened. what() is the message alone, as the
// window program shows it; the batch tool adds the export file, line and field.
#ifndef IMPORTADOR_IMPORT_IMPORT_ERROR_H_
#define IMPORTADOR_IMPORT_IMPORT_ERROR_H_

#include <cstdint>
#include <stdexcept>
#include <string>
#include <utility>

#include "kit/error.h"

namespace importador {

class ImportError : public std::runtime_error {
 public:
  // `line` 0: not tied to a line (opening a file or a table); `field` "": not tied to a field.
  ImportError(const std::string& message, std::string file, uint64_t line, std::string field)
      : std::runtime_error(VisibleMessage(message)),
        file_(std::move(file)),
        line_(line),
        field_(std::move(field)) {}

  const std::string& file() const { return file_; }
  uint64_t line() const { return line_; }
  const std::string& field() const { return field_; }

  // For a text that a field refused after a conversion: the characters the export file held
  // at the field's place, when they differ from the text handed to the field.
  const std::string& file_text() const { return file_text_; }
  // The decimal separator with which the field would have taken the text; 0 when none.
  char other_separator() const { return other_separator_; }
  void set_file_text(std::string text) { file_text_ = VisibleMessage(text); }
  void set_other_separator(char separator) { other_separator_ = separator; }

 private:
  std::string file_;
  uint64_t line_;
  std::string field_;
  std::string file_text_;
  char other_separator_ = 0;
};

}  // namespace importador

#endif  // IMPORTADOR_IMPORT_IMPORT_ERROR_H_
