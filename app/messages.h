// The texts of the window program's message boxes.
#ifndef IMPORTADOR_APP_MESSAGES_H_
#define IMPORTADOR_APP_MESSAGES_H_

#include <string>
#include <vector>

#include "import/import_error.h"
#include "import/import_ui.h"

namespace importador {

// The application title, as error boxes are captioned: the executable's file name cut at its
// first ".", every character after the first in lower case ("IMPORTADOR.EXE" -> "Importador").
// `exe_name` is the file name alone, UTF-8; only ASCII letters change case.
std::string ApplicationTitle(const std::string& exe_name);

// The error box's text: the failure's message, with "." appended when the code of its last
// character is greater than that of "."; then, after an empty line, where the failure has them,
// the export file, the line and the field.
std::string ErrorBoxText(const std::string& message, const std::string& file, uint64_t line,
                         const std::string& field);
std::string ErrorBoxText(const ImportError& e);

// The success message, then after an empty line each table loaded with its record count and,
// below it, the table's note where it has one.
std::string SuccessBoxText(const std::string& message, const std::vector<StageReport>& loaded);

}  // namespace importador

#endif  // IMPORTADOR_APP_MESSAGES_H_
