// Small tables written byte by byte, as other programs write them, for tests that need a
// table of given fields.
#ifndef IMPORTADOR_TESTS_SUPPORT_TABLE_MAKER_H_
#define IMPORTADOR_TESTS_SUPPORT_TABLE_MAKER_H_

#include <cstdint>
#include <string>
#include <vector>

namespace importador::testing {

struct FieldSpec {
  const char* name;
  char type;
  uint8_t length;
  uint8_t decimals = 0;
  uint8_t flags = 0;  // Visual FoxPro field flags: 0x01 system (_NullFlags), 0x02 nullable
};

// A tag of an index made by MakeIndex.
struct TagSpec {
  const char* name;
  const char* key;
  uint16_t key_length;
  uint8_t options = 0x60;  // compact, compound; 0x08 is added for a FOR expression
  const char* for_expr = "";
};

// An empty table: `version` byte, header flags byte 28, the fields in order. Visual FoxPro
// tables get their field offsets and the 263-byte back-link area.
std::string MakeTable(uint8_t version, uint8_t flags, const std::vector<FieldSpec>& fields);

// An empty .fpt memo file with blocks of 64 bytes.
std::string MakeEmptyFpt();

// A structural index of an empty table: the file header, the list of tags (one leaf), and
// for each tag its header and an empty root leaf. Written by hand from the format, apart
// from the engine's writer.
std::string MakeIndex(const std::vector<TagSpec>& tags);

}  // namespace importador::testing

#endif  // IMPORTADOR_TESTS_SUPPORT_TABLE_MAKER_H_
