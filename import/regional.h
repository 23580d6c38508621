// What the system takes from the machine it runs on. One implementation per platform
// (regional_posix.cpp, regional_windows.cpp).
#ifndef IMPORTADOR_IMPORT_REGIONAL_H_
#define IMPORTADOR_IMPORT_REGIONAL_H_

#include <string>

namespace importador {

// The decimal separator of the user's regional settings ("." when they name none that fits
// in one byte).
char RegionalDecimalSeparator();

// The company data folder: the drive of the running executable followed by "\FOLHA\FIRMA1".
// Empty where paths have no drive, so that it has to be given.
std::string DefaultDataDir();

}  // namespace importador

#endif  // IMPORTADOR_IMPORT_REGIONAL_H_
