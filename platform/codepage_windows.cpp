#include <windows.h>

#include <climits>
#include <string>

#include "platform/codepage.h"
#include "platform/wide_windows.h"

namespace importador {

std::string AnsiToUtf8(std::string_view ansi) {
  // The API counts in int; texts this long are never shown, so they fall back to the
  // table-driven decoding instead of being cut.
  if (ansi.empty() || ansi.size() > INT_MAX / 2) return Cp1252ToUtf8(ansi);
  const int size = static_cast<int>(ansi.size());
  const int wide_size = MultiByteToWideChar(CP_ACP, 0, ansi.data(), size, nullptr, 0);
  if (wide_size <= 0) return Cp1252ToUtf8(ansi);
  std::wstring wide(static_cast<size_t>(wide_size), L'\0');
  MultiByteToWideChar(CP_ACP, 0, ansi.data(), size, wide.data(), wide_size);

  return Narrow(wide);
}

int AnsiCodePage() {
  return static_cast<int>(GetACP());
}

}  // namespace importador
