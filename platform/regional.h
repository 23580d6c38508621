// What the system takes from the machine it runs on. One implementation per platform
// (regional_posix.cpp, regional_windows.cpp).
#ifndef IMPORTADOR_PLATFORM_REGIONAL_H_
#define IMPORTADOR_PLATFORM_REGIONAL_H_

#include <string>

namespace importador {

// The decimal separator of the user's regional settings ("." when they name none that fits
// in one byte).
char RegionalDecimalSeparator();

// The full path of the running executable in UTF-8, where paths have drives (Windows);
// empty elsewhere.
std::string ExecutablePathWithDrive();

}  // namespace importador

#endif  // IMPORTADOR_PLATFORM_REGIONAL_H_
