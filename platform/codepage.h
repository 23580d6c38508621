// The system's single-byte ANSI code page. Text moves through the program as the bytes it
// was read in; it is decoded only to be shown (messages, terminal output).
#ifndef IMPORTADOR_PLATFORM_CODEPAGE_H_
#define IMPORTADOR_PLATFORM_CODEPAGE_H_

#include <string>
#include <string_view>

namespace importador {

// Decodes bytes of the ANSI code page to UTF-8: on Windows the system's ANSI code page,
// elsewhere Windows-1252 (its five unassigned bytes map to U+0081, U+008D, U+008F, U+0090,
// U+009D as Windows itself does).
std::string AnsiToUtf8(std::string_view ansi);

// The number of that code page (1252 outside Windows): the one the export files' text, and so
// the text the import writes into tables, is in.
int AnsiCodePage();

// Windows-1252 to UTF-8 on every platform.
std::string Cp1252ToUtf8(std::string_view bytes);

}  // namespace importador

#endif  // IMPORTADOR_PLATFORM_CODEPAGE_H_
