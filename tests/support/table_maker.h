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
};

// An empty table: `version` byte, header flags byte 28, the fields in order. Visual FoxPro
// tables get their field offsets and the 263-byte back-link area.
std::string MakeTable(uint8_t version, uint8_t flags, const std::vector<FieldSpec>& fields);

// An empty .fpt memo file with blocks of 64 bytes.
std::string MakeEmptyFpt();

struct TagSpec {
  const char* name;
  const char* key;
  uint16_t key_length;  // as the program that made the tag sized it
  const char* condition = "";
};

// The structural index of an empty table, written from the format's description alone: the
// file header, the list of tags (names in order), and for each tag its header and one empty
// root leaf. Machine order, ascending, not unique.
std::string MakeEmptyCdx(const std::vector<TagSpec>& tags);

}  // namespace importador::testing

#endif  // IMPORTADOR_TESTS_SUPPORT_TABLE_MAKER_H_
