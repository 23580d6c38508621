// Checks export files against their tables without changing anything: every line is read and
// every field converted exactly as the import would, into a record that is never written.
#ifndef IMPORTADOR_IMPORT_VERIFY_H_
#define IMPORTADOR_IMPORT_VERIFY_H_

#include <cstdint>
#include <functional>
#include <string>

#include "import/import_error.h"
#include "import/import_run.h"

namespace importador {

using ProblemFn = std::function<void(const ImportError&)>;
using NoteFn = std::function<void(const std::string&)>;

// Reports every refused field of every line of `export_path` (several per line when several
// fields are refused), and a file or table that cannot be opened. A field the table lacks is
// reported once, on the first line that needs it, and ends the check of that file since every
// line would fail alike. Returns the number of lines (or files) with a problem. `note`, when
// given, hears what an interrupted import left pending for the table and what the next import
// will do with it (not a problem of the file: it is not counted).
uint64_t VerifyExportFile(const Stage& stage, const std::string& export_path,
                          const ImportSettings& settings, const ProblemFn& report,
                          const ProgressFn& progress, const NoteFn& note = nullptr);

}  // namespace importador

#endif  // IMPORTADOR_IMPORT_VERIFY_H_
