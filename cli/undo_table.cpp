#include "cli/undo_table.h"

#include <cstdio>
#include <exception>

#include "platform/file.h"
#include "tables/generation.h"
#include "tables/table.h"

namespace importador {

namespace {

std::string Records(uint32_t n) {
  return std::to_string(n) + (n == 1 ? " registro" : " registros");
}

}  // namespace

int UndoTable(const std::string& dbf_path, bool force) {
  Table table("tabela", {});
  table.TableName = dbf_path;
  bool opened = false;
  try {
    table.Open({.Exclusive = true});
    opened = true;
    if (!table.swap_note().empty()) std::fprintf(stderr, "Aviso: %s\n", table.swap_note().c_str());
    const std::string full = table.FullPath();
    UndoStatus before = table.UndoLastImport(force);
    std::printf("%s: desfeita a importação de %s; a tabela voltou a ter %s (tinha %s).\n",
                full.c_str(), before.when.c_str(), Records(before.records_before).c_str(),
                Records(before.records_now).c_str());
    if (!table.commit_note().empty())
      std::fprintf(stderr, "Aviso: %s\n", table.commit_note().c_str());
    return 0;
  } catch (const std::exception& e) {
    std::string message = e.what();
    for (char& c : message)
      if (c == '\r') c = '\n';
    std::fprintf(stderr, "importador-cli: %s\n", message.c_str());
    // A table that could not be opened (taken by another program, an import perhaps, as the
    // message says) is not helped by insisting.
    if (opened && !force) {
      table.Close();  // closed, the table can be looked at again
      if (InspectUndo(dbf_path).only_changed_since)
        std::fprintf(stderr, "Use --forcar para desfazer mesmo assim.\n");
    }
    return 1;
  }
}

std::string DescribeUndo(const std::string& dbf_path) {
  UndoStatus s = InspectUndo(dbf_path);
  std::string full = AbsolutePath(dbf_path);
  if (s.pending_undo) return full + ": " + s.refusal;
  if (!s.available) return full + ": nenhuma importação anterior para desfazer";
  std::string text = full + ": a importação de " + s.when +
                     " pode ser desfeita com --desfazer: " + "a tabela voltaria a ter " +
                     Records(s.records_before) + " (hoje tem " + Records(s.records_now) + ")";
  if (s.only_changed_since) return text + ", mas só com --forcar: " + s.refusal;
  if (!s.refusal.empty())
    return full + ": a importação de " + s.when + " não pode ser desfeita: " + s.refusal;
  return text;
}

}  // namespace importador
