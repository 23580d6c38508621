// Every text of the window program, in one place: the captions and texts of its boxes, the
// questions it asks and the failures of its own. The texts the payroll system's users already
// know stay as they always read (the success box's "Information", the main window's caption
// and instructions); everything the program adds is Portuguese, with the file concerned and
// what to do.
#ifndef IMPORTADOR_APP_TEXTS_H_
#define IMPORTADOR_APP_TEXTS_H_

#include <cstdint>
#include <string>
#include <vector>

#include "import/import_error.h"
#include "import/import_ui.h"
#include "import/stages.h"

namespace importador {

struct UndoCandidate;
struct UndoStatus;

extern const char kMainCaption[];          // "Importação do Zelto para o Ponto"
extern const char kInstructions[];         // the main window's lines, "\r\n" between them
extern const char kInformationCaption[];   // "Information": the success box, as it always read
extern const char kStartFailureCaption[];  // "Application Error"

// The application title, as error boxes are captioned: the executable's file name cut at its
// first ".", every character after the first in lower case ("IMPORTADOR.EXE" -> "Importador").
// `exe_name` is the file name alone, UTF-8; only ASCII letters change case.
std::string ApplicationTitle(const std::string& exe_name);

// The error box's text: the failure's message, with "." appended when the code of its last
// character is greater than that of "."; then, after an empty line, where the failure has them,
// the export file, the line and the field.
std::string ErrorBoxText(const std::string& message, const std::string& file, uint64_t line,
                         const std::string& field);
// For an ImportError the field is spelt as the message names it, what the file held follows
// the field, and when the other decimal separator would have read the value, what to change.
std::string ErrorBoxText(const ImportError& e);
// The regional decimal separator does not read the file; `works` would.
std::string DecimalSeparatorHint(char works);

// The success message, then after an empty line each table loaded with its record count and,
// below it, the table's note where it has one.
std::string SuccessBoxText(const std::string& message, const std::vector<StageReport>& loaded);

// A part of the window that could not be made at start-up (`what`, e.g. kMainWindowPart), with
// the system's error number.
std::string StartFailureText(const char* what, unsigned long system_error);
extern const char kWindowClassPart[];
extern const char kFontsPart[];
extern const char kMainWindowPart[];
extern const char kPanelsPart[];
extern const char kButtonsPart[];
// The file dialog could not be made or shown; `hresult` the system's code.
std::string FileDialogFailureText(long hresult);

// The Yes/No question before a stage whose file looks like another stage's (No by default: No
// skips the stage as a cancelled dialog does).
std::string LooksWrongQuestion(const Stage& stage, const std::string& path,
                               const WrongFileSign& sign);

// Undoing the last import of a table.
extern const char kUndoMenuItem[];   // "Desfazer a última importação..."
extern const char kUndoCaption[];    // "Desfazer importação": the boxes that say what an undo did
extern const char kUndoListLabel[];  // above the list
extern const char kUndoEmptyListLabel[];   // above an empty list
extern const char kUndoOtherTableTitle[];  // the dialog of "Outra tabela..."
extern const char kTableFilterName[];      // "Tabelas (*.dbf)"
// One entry of the list, on two lines: the table; then what its last change was (an import or
// an undo) and when, its records now and before, and a note when the undo cannot be done as
// it is.
std::string UndoListLine(const UndoCandidate& c);
// The Yes/No question before an undo.
std::string UndoQuestion(const UndoCandidate& c);
// The second question, when another program changed the table since its import.
std::string UndoChangedQuestion(const UndoCandidate& c);
// The answer after an undo.
std::string UndoDoneText(const std::string& table, const UndoStatus& undone);

}  // namespace importador

#endif  // IMPORTADOR_APP_TEXTS_H_
