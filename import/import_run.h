// The import run: the four stages in their fixed order, each asking for its export file and
// replacing its table's contents with the records of that file, all or nothing per table.
#ifndef IMPORTADOR_IMPORT_IMPORT_RUN_H_
#define IMPORTADOR_IMPORT_IMPORT_RUN_H_

#include <array>
#include <functional>
#include <string>

#include "import/import_ui.h"
#include "import/stage_table.h"
#include "import/stages.h"
#include "import/texts.h"

namespace importador {

using ProgressFn = std::function<void(const StageProgress&)>;

// Runs the four stages and shows the success message. A declined stage leaves its table as
// it was. The first failure ends the run with an ImportError: the failing stage's table keeps
// its files byte for byte, earlier stages stay loaded, later ones are not offered, and the
// wait message stays up (as the system leaves its wait window).
void RunImport(const ImportSettings& settings, ImportUi* ui);

// The import writes its new files beside the table, removes the leftovers of an interrupted
// one there and replaces the table's own files: an export file under one of those names
// would be lost. Throws ImportError when `export_path` is one of them.
void RefuseWorkFileAsExport(const Table& table, const std::string& export_path);

// The same for the export files of a whole run known before it starts (by stage; "" for a
// stage not run): one stage's load must not write, rename or remove another stage's export
// file. Throws ImportError naming both.
void RefuseExportFilesTheRunTouches(const ImportSettings& settings,
                                    const std::array<std::string, 4>& export_files);

// Replaces the contents of `stage`'s table with the records of `export_path`, all or nothing.
// The export file is opened before the table is touched. Throws ImportError.
StageReport LoadStage(const Stage& stage, const std::string& export_path,
                      const ImportSettings& settings, const ProgressFn& progress);

}  // namespace importador

#endif  // IMPORTADOR_IMPORT_IMPORT_RUN_H_
