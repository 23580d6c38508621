#include <windows.h>

#include <string>

#include "platform/regional.h"
#include "platform/wide_windows.h"

namespace importador {

char RegionalDecimalSeparator() {
  wchar_t buf[8] = {};
  int n = GetLocaleInfoEx(LOCALE_NAME_USER_DEFAULT, LOCALE_SDECIMAL, buf, 8);
  // n counts the closing zero: a one-character separator gives 2.
  if (n == 2 && buf[0] > 0 && buf[0] < 0x80) return static_cast<char>(buf[0]);
  return '.';
}

std::string ExecutablePathWithDrive() {
  return Narrow(ExecutablePath());
}

}  // namespace importador
