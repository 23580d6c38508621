#include "import/line_failure.h"

#include <new>

#include "import/export_line.h"
#include "kit/ascii.h"
#include "kit/error.h"
#include "kit/thread.h"
#include "platform/file.h"
#include "tables/dbf/field_text.h"

namespace importador {

namespace {

bool IsSystemFailure(const std::exception& e) {
  return dynamic_cast<const IoError*>(&e) != nullptr ||
         dynamic_cast<const ThreadError*>(&e) != nullptr ||
         dynamic_cast<const std::bad_alloc*>(&e) != nullptr;
}

std::string MessageOf(const std::exception& e) {
  if (dynamic_cast<const std::bad_alloc*>(&e) != nullptr)
    return SystemMessage(OutOfMemoryError()) +
           " (faltou memória para importar esta tabela, que ficou como estava; feche outros "
           "programas e importe de novo)";
  return e.what();
}

// What the file held for layout field `f` and what was handed over; the other separator
// when the decimal field `def` would take the text with it.
void AddFileText(const ExportLine& line, const LayoutField& f, const FieldDef* def,
                 const ConversionSettings& conversion, ImportError* error) {
  // The salary is the one text a conversion changes beyond recognition (points to commas,
  // leading zeros to blanks).
  if (f.conversion != Conversion::kSalary) return;
  std::string scratch;
  std::string_view handed;
  if (!TakeFieldText(line, f, &scratch, &handed)) return;
  std::string held(line.Field(f.position, f.length));
  if (held != handed) error->set_file_text(held);
  if (def == nullptr || KindOf(*def) != FieldKind::kDecimal) return;
  ConversionSettings other = conversion;
  other.decimal_separator = conversion.decimal_separator == ',' ? '.' : ',';
  std::string value(def->length, ' ');
  try {
    if (StoreFieldText(*def, handed, other, value.data()) == StoreResult::kStored)
      error->set_other_separator(other.decimal_separator);
  } catch (const TableError&) {
    // Refused with either separator.
  }
}

}  // namespace

ImportError FileFailureOf(const std::exception& e, const std::string& path) {
  if (const auto* known = dynamic_cast<const ImportError*>(&e)) return *known;
  return ImportError(MessageOf(e), path, 0, "");
}

ImportError LineFailure(const std::exception& e, const std::string& path, uint64_t line,
                        std::string_view text, const Layout& layout, const std::string& field,
                        const Table& table) {
  if (const auto* known = dynamic_cast<const ImportError*>(&e)) return *known;
  if (IsSystemFailure(e) || line == 0) return ImportError(MessageOf(e), path, 0, "");
  ImportError error(e.what(), path, line, field);
  if (field.empty() || !table.active()) return error;
  int index = table.schema().FindField(field);
  if (index < 0) return error;  // a field the table lacks: the text does not matter
  const FieldDef* def = &table.schema().fields[static_cast<size_t>(index)];
  for (const LayoutField& f : layout.fields) {
    if (!EqualsIgnoringAsciiCase(f.field, field)) continue;
    AddFileText(ExportLine(text), f, def, table.conversion(), &error);
    break;
  }
  return error;
}

}  // namespace importador
