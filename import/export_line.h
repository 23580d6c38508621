// One line of an export file. Positions count characters from 1; with the single-byte ANSI
// code page a character is a byte.
#ifndef IMPORTADOR_IMPORT_EXPORT_LINE_H_
#define IMPORTADOR_IMPORT_EXPORT_LINE_H_

#include <string>
#include <string_view>

namespace importador {

class ExportLine {
 public:
  explicit ExportLine(std::string_view text) : text_(text) {}

  // The characters at positions p to p+n-1: shorter when the line ends inside that range,
  // empty when it ends before p. Never padded.
  std::string_view Field(int p, int n) const {
    if (p < 1 || n <= 0 || static_cast<size_t>(p - 1) >= text_.size()) return std::string_view();
    return text_.substr(static_cast<size_t>(p - 1), static_cast<size_t>(n));
  }

  // Field(p, 2) + "/" + Field(p + 2, 2) + "/" + Field(p + 4, 4): a ddmmyyyy date as
  // dd/mm/yyyy, digits not checked. Written into *out, which is returned as a view.
  std::string_view Date(int p, std::string* out) const;
  std::string Date(int p) const;


 private:
  std::string_view text_;
};

}  // namespace importador

#endif  // IMPORTADOR_IMPORT_EXPORT_LINE_H_
