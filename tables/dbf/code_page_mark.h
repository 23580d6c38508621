// The code page mark of a table (header byte 29): which code page its text is stored in.
#ifndef IMPORTADOR_TABLES_DBF_CODE_PAGE_MARK_H_
#define IMPORTADOR_TABLES_DBF_CODE_PAGE_MARK_H_

#include <cstdint>

namespace importador {

struct CodePageMark {
  int code_page = 0;           // e.g. 1252; 0 when the mark is 0 (unmarked) or unknown
  const char* name = nullptr;  // "Windows ANSI (Europa Ocidental)" ...; null when code_page is 0
};

// Reads the marks of the FoxPro family and the dBASE language drivers met in such tables.
CodePageMark DecodeCodePageMark(uint8_t mark);

}  // namespace importador

#endif  // IMPORTADOR_TABLES_DBF_CODE_PAGE_MARK_H_
