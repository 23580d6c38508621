// The company data folder of a run, worked out from where the executable lies.
#ifndef IMPORTADOR_IMPORT_DATA_DIR_H_
#define IMPORTADOR_IMPORT_DATA_DIR_H_

#include <string>

namespace importador {

// The drive of the executable's folder followed by "\FOLHA\FIRMA1": "C:\Sistemas\Import\x.exe"
// gives "C:\FOLHA\FIRMA1". For a network folder ("\\server\share\...") the share's root takes
// the drive's place ("\\server\share\FOLHA\FIRMA1"): its first two characters alone would name
// nothing. `exe_path` is the executable's full path, in UTF-8.
std::string DataDirFor(const std::string& exe_path);

// The company data folder of the running executable, as the window program works it out.
// Empty where paths have no drive, so that it has to be given.
std::string DefaultDataDir();

}  // namespace importador

#endif  // IMPORTADOR_IMPORT_DATA_DIR_H_
