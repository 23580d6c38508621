// Short ways for the common shapes of the employee export's values: a date of eight digits, a
// salary of seven digits, a point and two. Each writes exactly the bytes the general
// conversion (the layout's text, then the field's own reading of it) would write, and declines
// anything else, which then takes the general way. Measured: 14% of the CPU time of the import
// with index and 24% without at 1,000,000 employee lines (load 7 to 10).
#ifndef IMPORTADOR_IMPORT_FIELD_SHORTCUTS_H_
#define IMPORTADOR_IMPORT_FIELD_SHORTCUTS_H_

#include <string_view>

#include "import/export_line.h"
#include "import/layouts.h"
#include "tables/dbf/field_def.h"
#include "tables/dbf/field_text.h"

namespace importador {

// True for the conversions that have a shortcut: the caller asks StoreByShortcut only for them.
inline bool HasShortcut(Conversion c) {
  return c == Conversion::kDate || c == Conversion::kDateUnlessBlank || c == Conversion::kSalary;
}

// Stores layout field `f` of `line` into table field `def` at `dest` (or leaves it alone where
// the general way does). False, with nothing written, when the value is not of a shape the
// shortcut knows.
bool StoreByShortcut(const ExportLine& line, const LayoutField& f, const FieldDef& def,
                     const ConversionSettings& settings, char* dest);

}  // namespace importador

#endif  // IMPORTADOR_IMPORT_FIELD_SHORTCUTS_H_
