// Sets the fields of the record being built from one export line, by a layout. A field is
// looked up by name the first time the layout sets it (as the system does, so that a table
// lacking a field fails only when a line needs it) and then reused while the table is open.
#ifndef IMPORTADOR_IMPORT_RECORD_FILLER_H_
#define IMPORTADOR_IMPORT_RECORD_FILLER_H_

#include <cstddef>
#include <string>
#include <vector>

#include "import/export_line.h"
#include "import/layouts.h"
#include "tables/table.h"

namespace importador {

class RecordFiller {
 public:
  RecordFiller(const Layout& layout, Table* table);

  size_t size() const { return layout_.fields.size(); }
  const char* field_name(size_t i) const { return layout_.fields[i].field; }

  // The table's field for layout field i. Throws TableError when the table lacks it.
  Field& Resolve(size_t i);
  // The field of layout field i if it was looked up already, else null.
  const Field* resolved(size_t i) const { return fields_[i]; }
  // Sets layout field i of the record being built from `line` (or leaves it alone when the
  // layout says so). Throws TableError when the field is missing or refuses the text.
  void Set(size_t i, const ExportLine& line) {
    const LayoutField& f = layout_.fields[i];
    std::string_view text;
    // Most fields go over unchanged: taken here, without the general conversion's call.
    if (f.conversion == Conversion::kUnchanged) {
      text = line.Field(f.position, f.length);
    } else if (!ConvertField(line, f, &scratch_, &text)) {
      return;
    }
    Field* field = fields_[i];
    if (field == nullptr) field = &Resolve(i);
    field->AsString(text);
  }

 private:
  const Layout& layout_;
  Table* table_;
  std::vector<Field*> fields_;
  std::string scratch_;
};

}  // namespace importador

#endif  // IMPORTADOR_IMPORT_RECORD_FILLER_H_
