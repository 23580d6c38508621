#include <windows.h>

#include <string>

#include "platform/regional.h"

namespace importador {

char RegionalDecimalSeparator() {
  wchar_t buf[8] = {};
  int n = GetLocaleInfoEx(LOCALE_NAME_USER_DEFAULT, LOCALE_SDECIMAL, buf, 8);
  // n counts the closing zero: a one-character separator gives 2.
  if (n == 2 && buf[0] > 0 && buf[0] < 0x80) return static_cast<char>(buf[0]);
  return '.';
}

std::string ExecutablePathWithDrive() {
  std::wstring exe(MAX_PATH, L'\0');
  for (;;) {
    DWORD n = GetModuleFileNameW(nullptr, exe.data(), static_cast<DWORD>(exe.size()));
    if (n == 0) return std::string();
    if (n < exe.size()) {
      exe.resize(n);
      break;
    }
    exe.resize(exe.size() * 2);
  }
  int len = WideCharToMultiByte(CP_UTF8, 0, exe.data(), static_cast<int>(exe.size()), nullptr, 0,
                                nullptr, nullptr);
  std::string utf8(static_cast<size_t>(len), '\0');
  WideCharToMultiByte(CP_UTF8, 0, exe.data(), static_cast<int>(exe.size()), utf8.data(), len,
                      nullptr, nullptr);
  return utf8;
}

}  // namespace importador
