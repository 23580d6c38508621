#include "cli/show_table.h"

#include <algorithm>
#include <optional>

#include "platform/codepage.h"
#include "tables/table_reader.h"

namespace importador {

void ShowTable(const std::string& path, std::FILE* out) {
  TableReader reader(path);
  if (!reader.swap_note().empty()) std::fprintf(stderr, "Aviso: %s\n", reader.swap_note().c_str());
  const TableSchema& schema = reader.schema();
  size_t name_width = 0;
  for (const FieldDef& f : schema.fields) name_width = std::max(name_width, f.name.size());

  std::fprintf(out, "%s\n", path.c_str());
  std::fprintf(out, "Campos:\n");
  for (const FieldDef& f : schema.fields) {
    if (f.is_system()) continue;
    std::fprintf(out, "  %-*s %c %u", static_cast<int>(name_width), f.name.c_str(), f.type,
                 f.length);
    if (f.decimals > 0) std::fprintf(out, ",%u", f.decimals);
    std::fprintf(out, "\n");
  }
  std::fprintf(out, "Registros: %u\n", reader.record_count());
  for (uint32_t recno = 1; recno <= reader.record_count(); recno++) {
    std::string record = reader.Record(recno);
    bool deleted = !record.empty() && record[0] == '*';
    std::fprintf(out, "#%u%s\n", recno, deleted ? " (apagado)" : "");
    for (const FieldDef& f : schema.fields) {
      if (f.is_system()) continue;
      std::optional<std::string> value = reader.Value(record, f);
      // Quoted, so that the blanks a character field keeps can be seen.
      std::string shown = "NULL";
      if (value) {
        shown = "\"";
        shown += Cp1252ToUtf8(*value);
        shown += '"';
      }
      std::fprintf(out, "  %-*s %s\n", static_cast<int>(name_width), f.name.c_str(), shown.c_str());
    }
  }
}

}  // namespace importador
