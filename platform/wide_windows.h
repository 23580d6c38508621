// UTF-8 inside the program, UTF-16 at the Windows API.
#ifndef IMPORTADOR_PLATFORM_WIDE_WINDOWS_H_
#define IMPORTADOR_PLATFORM_WIDE_WINDOWS_H_

#include <string>

namespace importador {

std::wstring Widen(const std::string& utf8);
std::string Narrow(const std::wstring& utf16);
// The running executable's full path.
std::wstring ExecutablePath();

}  // namespace importador

#endif  // IMPORTADOR_PLATFORM_WIDE_WINDOWS_H_
