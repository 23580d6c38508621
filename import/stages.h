// The four stages of an import, always run in this order: which export file is asked for,
// which table it replaces, where that table lies and which layout reads the lines.
#ifndef IMPORTADOR_IMPORT_STAGES_H_
#define IMPORTADOR_IMPORT_STAGES_H_

#include <span>
#include <string>

#include "import/layouts.h"

namespace importador {

enum class TableHome {
  kBesideExportFile,  // the folder of the chosen export file
  kDataDir,           // the company data folder, through the database alias "SIS"
};

struct Stage {
  int index;                 // 0 to 3, the place in the run
  const char* title;         // title of the file-choice dialog (with its blanks)
  const char* table_object;  // name of the table object, as failures show it
  const char* table_file;    // with the letter case the system uses
  TableHome home;
  const Layout* layout;
};

// The alias of the company data folder.
extern const char kDataDirAlias[];

std::span<const Stage> Stages();

}  // namespace importador

#endif  // IMPORTADOR_IMPORT_STAGES_H_
