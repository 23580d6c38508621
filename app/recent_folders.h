// The folders of the export files chosen in the last runs of the window program, remembered
// from one run to the next in a small file beside the tables of the data folder. A successful
// run ends the program, and the employee and union tables lie beside their export files: this
// is how a later undo still finds them. Plain code, tested everywhere.
#ifndef IMPORTADOR_APP_RECENT_FOLDERS_H_
#define IMPORTADOR_APP_RECENT_FOLDERS_H_

#include <string>
#include <vector>

namespace importador {

extern const char kRecentFoldersFile[];  // "importador.pastas", in the data folder
inline constexpr size_t kRecentFoldersKept = 8;

// The folders remembered in `data_dir`, the latest first; none when there is no record or it
// cannot be read.
std::vector<std::string> RecentFolders(const std::string& data_dir);

// Puts `folder` first in the record of `data_dir`, once, keeping at most kRecentFoldersKept.
// Best effort: a data folder that cannot be written keeps no record, and the import goes on.
void RememberFolder(const std::string& data_dir, const std::string& folder);

// The tables an undo may be offered for: those of the data folder, then those that lie beside
// the export files in `folders` (the latest first), each once.
std::vector<std::string> UndoTablesOf(const std::string& data_dir,
                                      const std::vector<std::string>& folders);

}  // namespace importador

#endif  // IMPORTADOR_APP_RECENT_FOLDERS_H_
