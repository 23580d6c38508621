/*
 * Filters a list of table paths down to the ones that still keep a previous generation. Each file
 * appears once, under its absolute path, in first-seen order.
 */
#include "app/undo_choice.h"

#include "platform/file.h"

namespace importador {

std::vector<UndoCandidate> UndoCandidates(const std::vector<std::string>& tables) {
  std::vector<UndoCandidate> found;
  for (const std::string& t : tables) {
    if (!FileExists(t)) continue;
    bool seen = false;
    // SameFile compares against the paths already kept, so two spellings of one file count once,
    // and the first one wins.
    for (const UndoCandidate& c : found) seen = seen || SameFile(c.table, t);
    if (seen) continue;
    UndoStatus s = InspectUndo(t);
    if (s.available) found.push_back({AbsolutePath(t), s});
  }
  return found;
}

}  // namespace importador
