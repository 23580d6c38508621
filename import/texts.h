// Every text the import adds of its own, in one place: the operator reads them in the window's
// boxes and on the batch tool's console, so they are written in Portuguese, with the file
// concerned and what to do. The texts that the payroll system's users already know (the wait
// and success messages, the platform's and the engine's fixed messages) stay as they always
// read.
#ifndef IMPORTADOR_IMPORT_TEXTS_H_
#define IMPORTADOR_IMPORT_TEXTS_H_

#include <string>

#include "import/file_look.h"
#include "import/stages.h"

namespace importador {

extern const char kWaitText[];     // "Realizando Importações"
extern const char kSuccessText[];  // "Importação Realizada com Sucesso!"

// Another program wrote to or replaced the export file while it was read.
extern const char kExportChangedText[];
// The export file is a folder, a pipe or a device.
extern const char kExportNotAFileText[];

// An export file named like a file the import writes or removes beside the table.
std::string WorkFileAsExportText(const std::string& export_path, const std::string& table_path);

// "arquivo de Funcionários", as the main window's instructions name the file of `stage`.
std::string StageFileName(const Stage& stage);

// Why the file chosen for `stage` does not look like its file, to follow "não parece ser o
// arquivo de ...: ". REQUIRES: sign.kind is not kNone.
std::string WrongFileReason(const Stage& stage, const WrongFileSign& sign);

}  // namespace importador

#endif  // IMPORTADOR_IMPORT_TEXTS_H_
