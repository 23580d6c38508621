// The refusal of an export file that gives two records the same key in a primary or
// candidate tag of the table's index: reported by the export lines, as the operator finds them.
#ifndef IMPORTADOR_IMPORT_REPEATED_KEY_H_
#define IMPORTADOR_IMPORT_REPEATED_KEY_H_

#include <string>

#include "import/import_error.h"
#include "import/record_lines.h"
#include "tables/cdx/cdx.h"

namespace importador {

// Tied to the second line of the two, where the import would have met the repeat.
ImportError RepeatedKeyFailure(const RepeatedKey& repeat, const std::string& table_path,
                               const std::string& export_path, const RecordLines& lines);

}  // namespace importador

#endif  // IMPORTADOR_IMPORT_REPEATED_KEY_H_
