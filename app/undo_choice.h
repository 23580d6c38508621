// What the window offers for undoing the last import of a table: the tables that can be
// undone, and the folders whose tables it remembers from one run of the program to the next.
// Plain code, tested everywhere; the texts are in app/texts.h.
#ifndef IMPORTADOR_APP_UNDO_CHOICE_H_
#define IMPORTADOR_APP_UNDO_CHOICE_H_

#include <string>
#include <vector>

#include "tables/table/generation.h"

namespace importador {

struct UndoCandidate {
  std::string table;  // full path of the .dbf
  UndoStatus status;
};

// Of `tables` (paths of .dbf files, some perhaps missing), those that keep a previous
// generation, each once, in the order given.
std::vector<UndoCandidate> UndoCandidates(const std::vector<std::string>& tables);

}  // namespace importador

#endif  // IMPORTADOR_APP_UNDO_CHOICE_H_
