#include "cli/undo_table.h"

#include <cstdio>
#include <exception>

#include "cli/texts.h"
#include "platform/file.h"
#include "tables/table/generation.h"
#include "tables/table/table.h"

namespace importador {

int UndoTable(const std::string& dbf_path, bool force) {
  Table table("tabela", {});
  table.TableName = dbf_path;
  bool opened = false;
  try {
    table.Open({.Exclusive = true});
    opened = true;
    if (!table.swap_note().empty())
      std::fprintf(stderr, "%s\n", NoteLine(table.swap_note()).c_str());
    const std::string full = table.FullPath();
    UndoStatus before = table.UndoLastImport(force);
    std::printf("%s\n", UndoDoneLine(full, before).c_str());
    if (!table.commit_note().empty())
      std::fprintf(stderr, "%s\n", NoteLine(table.commit_note()).c_str());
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
      if (InspectUndo(dbf_path).only_changed_since) std::fprintf(stderr, "%s\n", kUndoForceHint);
    }
    return 1;
  }
}

std::string DescribeUndo(const std::string& dbf_path) {
  UndoStatus s = InspectUndo(dbf_path);
  if (s.pending_undo) return AbsolutePath(dbf_path) + ": " + s.refusal;
  return UndoStatusLine(AbsolutePath(dbf_path), s);
}

}  // namespace importador
