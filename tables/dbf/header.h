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

  // Where record `recno` (1 for the first) starts in the file.
  uint64_t RecordOffset(uint32_t recno) const {
    return header_length + static_cast<uint64_t>(recno - 1) * record_length;
  }
  // The size of the file holding `records` records: the header, the records and the
  // end-of-file marker after them.
  uint64_t FileSize(uint64_t records) const { return header_length + records * record_length + 1; }
};

// The byte after the last record.
constexpr char kEndOfFileMarker = 0x1A;

// The header bytes a writer changes, in `header`: the table's header as read, its field
// descriptors included. The byte positions are this file's alone.
//
// The date of last update, in the convention the header already uses for its year
// (year - 1900 or year % 100).
void SetLastUpdate(int year, int month, int day, std::string* header);
// The number of records.
void SetNumberOfRecords(uint32_t count, std::string* header);
// The autoincrement next value in the descriptor of field `field` (Visual FoxPro).
uint32_t AutoincrementNext(std::string_view header, size_t field);
void SetAutoincrementNext(size_t field, uint32_t next, std::string* header);

// How many bytes from the start of a table's file NumberOfRecords needs.
constexpr size_t kBytesForNumberOfRecords = 8;
// The number of records in `head`, the first kBytesForNumberOfRecords bytes of a table's
// file at least.
uint32_t NumberOfRecords(std::string_view head);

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
