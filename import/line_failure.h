// The failure the operator sees when a line cannot be loaded, built the same way for the
// import and for the check (--verificar), so that both report a line alike.
#ifndef IMPORTADOR_IMPORT_LINE_FAILURE_H_
#define IMPORTADOR_IMPORT_LINE_FAILURE_H_

#include <cstdint>
#include <exception>
#include <string>
#include <string_view>

#include "import/import_error.h"
#include "import/layouts.h"
#include "tables/table/table.h"

namespace importador {

// `e` happened at line `line` (0: at no line) of `path`, whose text is `text`, while the
// field named `field` (as the layout or the table names it; "" for none) of the record being
// built for `table` was set or written.
// - A failure of the system (IoError, no memory) names neither line nor field: it has
//   nothing to do with them.
// - A text refused after a conversion also carries what the file held there, and, for a
//   decimal field, the other decimal separator when the text reads with it.
ImportError LineFailure(const std::exception& e, const std::string& path, uint64_t line,
                        std::string_view text, const Layout& layout, const std::string& field,
                        const Table& table);

// The failure for `e` tied to the file `path` alone (opening it, reading it, its table).
ImportError FileFailureOf(const std::exception& e, const std::string& path);

}  // namespace importador

#endif  // IMPORTADOR_IMPORT_LINE_FAILURE_H_
