/*
 * Converts text between the program's UTF-8 and the UTF-16 the Windows API takes, and reads the
 * running executable's full path. Each conversion asks the system twice, once for the length and
 * once to fill a string of that size.
 */
#include "platform/wide_windows.h"

#include <windows.h>

namespace importador {

std::wstring Widen(const std::string& utf8) {
  if (utf8.empty()) return std::wstring();
  // The first call, with no buffer, returns only the UTF-16 length that the second call fills in.
  int n = MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), nullptr, 0);
  std::wstring out(static_cast<size_t>(n), L'\0');
  MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), out.data(), n);
  return out;
}

std::string Narrow(const std::wstring& utf16) {
  if (utf16.empty()) return std::string();
  int n = WideCharToMultiByte(CP_UTF8, 0, utf16.data(), static_cast<int>(utf16.size()), nullptr, 0,
                              nullptr, nullptr);
  std::string out(static_cast<size_t>(n), '\0');
  WideCharToMultiByte(CP_UTF8, 0, utf16.data(), static_cast<int>(utf16.size()), out.data(), n,
                      nullptr, nullptr);
  return out;
}

std::wstring ExecutablePath() {
  std::wstring path(MAX_PATH, L'\0');
  for (;;) {
    DWORD n = GetModuleFileNameW(nullptr, path.data(), static_cast<DWORD>(path.size()));
    if (n == 0) return std::wstring();
    // A result that fits is shorter than the buffer. Filling it entirely means the path was cut,
    // so the buffer doubles (260, 520, …) and the read is repeated.
    if (n < path.size()) {
      path.resize(n);
      return path;
    }
    path.resize(path.size() * 2);
  }
}

}  // namespace importador
