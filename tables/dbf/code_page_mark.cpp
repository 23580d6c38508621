/*
 * Turns the code page mark byte of a table's header into a code page number and its display name
 * by a linear search of a fixed table.
 */
#include "tables/dbf/code_page_mark.h"

namespace importador {

namespace {

struct Entry {
  uint8_t mark;
  int code_page;
  const char* name;
};

constexpr Entry kMarks[] = {
    {0x01, 437, "MS-DOS EUA"},
    {0x02, 850, "MS-DOS internacional"},
    {0x03, 1252, "Windows ANSI (Europa Ocidental)"},
    {0x04, 10000, "Macintosh padrão"},
    {0x64, 852, "MS-DOS Europa Oriental"},
    {0x65, 866, "MS-DOS russo"},
    {0x66, 865, "MS-DOS nórdico"},
    {0x67, 861, "MS-DOS islandês"},
    {0x68, 895, "MS-DOS Kamenicky"},
    {0x69, 620, "MS-DOS Mazovia"},
    {0x6A, 737, "MS-DOS grego"},
    {0x6B, 857, "MS-DOS turco"},
    {0x78, 950, "Windows chinês tradicional"},
    {0x79, 949, "Windows coreano"},
    {0x7A, 936, "Windows chinês simplificado"},
    {0x7B, 932, "Windows japonês"},
    {0x7C, 874, "Windows tailandês"},
    {0x7D, 1255, "Windows hebraico"},
    {0x7E, 1256, "Windows árabe"},
    {0x96, 10007, "Macintosh russo"},
    {0x97, 10029, "Macintosh Europa Oriental"},
    {0x98, 10006, "Macintosh grego"},
    {0xC8, 1250, "Windows Europa Oriental"},
    {0xC9, 1251, "Windows russo"},
    {0xCA, 1254, "Windows turco"},
    {0xCB, 1253, "Windows grego"},
    // dBASE language drivers.
    {0x13, 932, "Windows japonês"},
    {0x1F, 852, "MS-DOS Europa Oriental"},
    {0x26, 866, "MS-DOS russo"},
    {0x57, 1252, "Windows ANSI (Europa Ocidental)"},
};

}  // namespace

CodePageMark DecodeCodePageMark(uint8_t mark) {
  for (const Entry& e : kMarks) {
    // The first entry with the mark wins; several marks share a code page and a name, so 0x03 and
    // 0x57 both give 1252.
    if (e.mark == mark) return {e.code_page, e.name};
  }
  // Marks not in the table, 0 among them, give code page 0 and a null name, the defaults of
  // CodePageMark.
  return {};
}

}  // namespace importador
