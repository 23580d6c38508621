#include "app/undo_choice.h"

#include "platform/file.h"

namespace importador {

const char kUndoMenuItem[] = "Desfazer a última importação...";

namespace {

std::string Records(uint32_t n) {
  return std::to_string(n) + (n == 1 ? " registro" : " registros");
}

}  // namespace

std::vector<UndoCandidate> UndoCandidates(const std::vector<std::string>& tables) {
  std::vector<UndoCandidate> found;
  for (const std::string& t : tables) {
    if (!FileExists(t)) continue;
    bool seen = false;
    for (const UndoCandidate& c : found) seen = seen || SameFile(c.table, t);
    if (seen) continue;
    UndoStatus s = InspectUndo(t);
    if (s.available) found.push_back({AbsolutePath(t), s});
  }
  return found;
}

std::string UndoListLine(const UndoCandidate& c) {
  std::string line = c.table + " - importação de " + c.status.when + ": hoje " +
                     Records(c.status.records_now) + ", antes " + Records(c.status.records_before);
  if (c.status.only_changed_since) return line + " (alterada depois por outro programa)";
  if (!c.status.refusal.empty()) return line + " (não pode ser desfeita)";
  return line;
}

std::string UndoQuestion(const UndoCandidate& c) {
  return "Desfazer a importação de " + c.status.when + " da tabela\n" + c.table +
         "?\n\nA tabela voltará a ter " + Records(c.status.records_before) + " (hoje tem " +
         Records(c.status.records_now) + ").";
}

std::string UndoChangedQuestion(const UndoCandidate& c) {
  return "A tabela\n" + c.table + "\nfoi alterada por outro programa depois da importação de " +
         c.status.when + ". Desfazer a importação perde essas alterações.\n\nDesfazer mesmo assim?";
}

std::string UndoDoneText(const std::string& table, const UndoStatus& undone) {
  return "Importação desfeita.\n\n" + table + ": voltou a ter " + Records(undone.records_before) +
         " (tinha " + Records(undone.records_now) + ").";
}

}  // namespace importador
