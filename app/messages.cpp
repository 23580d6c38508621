/*
 * Builds the texts of the message boxes: the title from the executable's name, the error text with
 * the export file, line and field where known, and the success text listing each table loaded with
 * its record count.
 */
#include "app/messages.h"

#include "kit/ascii.h"

namespace importador {

std::string ApplicationTitle(const std::string& exe_name) {
  std::string title = exe_name.substr(0, exe_name.find('.'));
  // The first character keeps its case, so importador.exe gives importador; a name without a "."
  // is kept whole.
  for (size_t i = 1; i < title.size(); i++) title[i] = AsciiLower(title[i]);
  return title;
}

std::string ErrorBoxText(const std::string& message, const std::string& file, uint64_t line,
                         const std::string& field) {
  // For example, a message ending in a letter gets a period, while one ending in ".", "!" or ")"
  // is left alone, since their codes lie at or below that of ".".
  std::string text = message;
  // A character beyond ASCII is made of bytes above 0x7F, so its last byte decides alike.
  if (!text.empty() && static_cast<unsigned char>(text.back()) > '.') text += '.';
  std::string where;
  if (!file.empty()) where += "\nArquivo: " + file;
  if (line != 0) where += "\nLinha: " + std::to_string(line);
  if (!field.empty()) where += "\nCampo: " + field;
  if (!where.empty()) text += "\n" + where;
  return text;
}

std::string ErrorBoxText(const ImportError& e) {
  return ErrorBoxText(e.what(), e.file(), e.line(), e.field());
}

std::string SuccessBoxText(const std::string& message, const std::vector<StageReport>& loaded) {
  std::string text = message;
  if (!loaded.empty()) text += "\n";
  for (const StageReport& r : loaded) {
    text += "\n" + r.table_path + ": " + std::to_string(r.records) +
            (r.records == 1 ? " registro" : " registros");
    if (!r.note.empty()) text += "\n" + r.note;
  }
  return text;
}

}  // namespace importador
