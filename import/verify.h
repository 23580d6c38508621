// Checks export files against their tables without changing anything: every line is read and
// every field converted exactly as the import would, into a record that is never written.
// Failures are built as the import builds them (line_failure.h), so each is reported in the
// same words the import would stop with.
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

// Something that makes a file look like the wrong kind of file, though the import would load
// it: reported as a warning, never as a problem.
struct FileWarning {
  enum class Kind {
    kUtf8,           // lines with accented letters written as UTF-8 (or a UTF-8 mark)
    kOtherLayout,    // lines as long as another stage's layout, not this one's
    kTableFile,      // the file is a table (.dbf), not an export file
    kLastLineShort,  // the last line has no line end and is shorter than the layout
    // The table's code page mark names another code page than the one the import writes
    // text in (`path` is then the table's).
    kTableCodePage,
  };
  Kind kind;
  std::string path;
  uint64_t line = 0;             // the first line concerned (0: the whole file)
  uint64_t lines = 0;            // how many lines are concerned
  const Stage* other = nullptr;  // kOtherLayout: the stage whose layout those lines fit
  uint64_t length = 0;           // kLastLineShort: the line's length
  uint64_t expected = 0;         // kLastLineShort, kOtherLayout: the length of this layout
  uint8_t mark = 0;              // kTableCodePage: the table's mark,
  int table_code_page = 0;       // the code page it names (0: a mark not known),
  int written_code_page = 0;     // and the one the import writes text in
};

using WarningFn = std::function<void(const FileWarning&)>;

// Reports every refused field of every line of `export_path` (several per line when several
// fields are refused), and a file or table that cannot be opened. A field the table lacks is
// reported once, on the first line that needs it, and ends the check of that file since every
// line would fail alike. Returns the number of lines (or files) with a problem. `note`, when
// given, hears what an interrupted import left pending for the table and what the next import
// will do with it; `warn`, what makes the file look like the wrong kind of file. Neither is a
// problem of the file: they are not counted.
uint64_t VerifyExportFile(const Stage& stage, const std::string& export_path,
                          const ImportSettings& settings, const ProblemFn& report,
                          const ProgressFn& progress, const NoteFn& note = nullptr,
                          const WarningFn& warn = nullptr);

}  // namespace importador

#endif  // IMPORTADOR_IMPORT_VERIFY_H_
