// What the window offers for undoing the last import of a table: the tables that can be
// undone and the texts of the questions and answers. Plain code, tested everywhere.
#ifndef IMPORTADOR_APP_UNDO_CHOICE_H_
#define IMPORTADOR_APP_UNDO_CHOICE_H_

#include <string>
#include <vector>

#include "tables/generation.h"

namespace importador {

extern const char kUndoMenuItem[];  // "Desfazer a última importação..."

struct UndoCandidate {
  std::string table;  // full path of the .dbf
  UndoStatus status;
};

// Of `tables` (paths of .dbf files, some perhaps missing), those that keep a previous
// generation, each once, in the order given.
std::vector<UndoCandidate> UndoCandidates(const std::vector<std::string>& tables);

// One line of the list: the table, the date of its last import, its records now and before.
std::string UndoListLine(const UndoCandidate& c);
// The Yes/No question before an undo.
std::string UndoQuestion(const UndoCandidate& c);
// The second question, when another program changed the table since its import.
std::string UndoChangedQuestion(const UndoCandidate& c);
// The answer after an undo.
std::string UndoDoneText(const std::string& table, const UndoStatus& undone);

}  // namespace importador

#endif  // IMPORTADOR_APP_UNDO_CHOICE_H_
