// One column of a table as its descriptor in the .dbf header describes it.
#ifndef IMPORTADOR_TABLES_DBF_FIELD_DEF_H_
#define IMPORTADOR_TABLES_DBF_FIELD_DEF_H_

#include <cstdint>
#include <string>
#include <vector>

namespace importador {

// Field flags (descriptor byte 18, Visual FoxPro family).
enum FieldFlag : uint8_t {
  kFieldSystem = 0x01,
  kFieldNullable = 0x02,
  kFieldBinary = 0x04,
  kFieldAutoIncrement = 0x08,
};

struct FieldDef {
  std::string name;  // as stored, upper case by convention, at most 10 characters
  char type = 'C';   // type letter: C N F D L M I Y T B G P V Q W 0
  uint32_t length = 0;
  uint8_t decimals = 0;
  uint8_t flags = 0;
  uint32_t offset = 0;  // position in the record; byte 0 is the deletion flag
  uint32_t autoinc_next = 0;
  uint8_t autoinc_step = 0;
  int null_bit = -1;       // bit in _NullFlags for nullable fields, -1 when none
  int varlength_bit = -1;  // bit in _NullFlags telling a V or Q field is short, -1 when none

  bool is_system() const { return (flags & kFieldSystem) != 0 || type == '0'; }
  bool is_autoincrement() const { return type == 'I' && (flags & kFieldAutoIncrement) != 0; }
};

// What a field makes of the text it is handed.
enum class FieldKind {
  kCharacter,    // C
  kDecimal,      // N or F with decimals, or wider than 4
  kSmallInt,     // N or F without decimals, at most 4 wide (-32768..32767)
  kInteger,      // I (-2147483648..2147483647)
  kDate,         // D
  kLogical,      // L
  kMemo,         // M
  kVarchar,      // V or Q: the text's bytes, their length in the record's _NullFlags
  kUnsupported,  // every other type: cannot be named
};

inline FieldKind KindOf(const FieldDef& f) {
  switch (f.type) {
    case 'C':
      return FieldKind::kCharacter;
    case 'N':
    case 'F':
      return (f.decimals > 0 || f.length > 4) ? FieldKind::kDecimal : FieldKind::kSmallInt;
    case 'I':
      return FieldKind::kInteger;
    case 'D':
      return FieldKind::kDate;
    case 'L':
      return FieldKind::kLogical;
    case 'M':
      return FieldKind::kMemo;
    case 'V':
    case 'Q':
      return FieldKind::kVarchar;
    default:
      return FieldKind::kUnsupported;
  }
}

}  // namespace importador

#endif  // IMPORTADOR_TABLES_DBF_FIELD_DEF_H_
