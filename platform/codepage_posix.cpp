#include "platform/codepage.h"

namespace importador {

// Without a system ANSI code page, Windows-1252 stands for it: the export files come from
// Windows machines with Western European settings.
std::string AnsiToUtf8(std::string_view ansi) {
  return Cp1252ToUtf8(ansi);
}

int AnsiCodePage() {
  return 1252;
}

}  // namespace importador
