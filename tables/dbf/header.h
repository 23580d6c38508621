// The .dbf header: version byte, counts, lengths, flags and the field descriptors.
#ifndef IMPORTADOR_TABLES_DBF_HEADER_H_
#define IMPORTADOR_TABLES_DBF_HEADER_H_

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "tables/dbf/field_def.h"

namespace importador {

enum TableFlag : uint8_t {
  kTableHasCdx = 0x01,
  kTableHasMemo = 0x02,  // Visual FoxPro family only
};

struct TableSchema {
  uint8_t version = 0;
  uint8_t flags = 0;
  uint8_t code_page = 0;
  uint32_t record_count = 0;
  uint16_t header_length = 0;
  uint16_t record_length = 0;
  std::vector<FieldDef> fields;  // in file order, _NullFlags included (is_system())
  int null_flags_field = -1;     // index of _NullFlags, -1 when absent

  bool is_vfp() const { return version == 0x30 || version == 0x31 || version == 0x32; }
  bool has_cdx() const { return (flags & kTableHasCdx) != 0; }
  // Which memo file the table uses: "" (none), "fpt" or "dbt".
  const char* memo_kind() const;

  // Index of the field with this name, case ignored; -1 when there is none.
  int FindField(std::string_view name) const;
};

// Parses and validates the header of a table file. `head` holds at least the first
// header_length bytes of the file (or the whole file when it is shorter); `file_size` is
// the size of the whole file. Throws TableError naming `path` when the bytes are not a table
// this engine can use (unknown version, truncated header, absurd lengths or field list).
TableSchema ParseTableHeader(std::string_view head, uint64_t file_size, const std::string& path);

// How many header bytes to read before calling ParseTableHeader: enough for the 32-byte
// header and the largest descriptor area a valid table can have.
constexpr size_t kMaxHeaderBytes = 65536;

}  // namespace importador

#endif  // IMPORTADOR_TABLES_DBF_HEADER_H_
