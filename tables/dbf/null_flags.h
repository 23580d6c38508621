// The _NullFlags field of a Visual FoxPro record, and the variable-length fields (V, Q) whose
// length it tells.
//
// Each V or Q field has a "varlength" bit: set, the field holds fewer bytes than its width
// and its last byte is their count; clear, the field is full. Each field that accepts NULL
// has a "null" bit: set, the field is NULL whatever its bytes.
//
// NULL on append: a record this engine writes has every null bit clear, every field holding
// a value, the fields the import does not set holding their blank value (spaces, zeros, an
// empty date). That is what Visual FoxPro itself does by default: an INSERT leaves the
// fields it does not name blank unless SET NULL is ON, and REPLACE with an empty text stores
// an empty text, not NULL. (Harbour's blank record sets every null bit instead, and clears one only
// when its field is assigned: its appended records show NULL in Visual FoxPro where the import
// meant a blank.) A V or Q field not set is empty: no bytes, its varlength bit set.
#ifndef IMPORTADOR_TABLES_DBF_NULL_FLAGS_H_
#define IMPORTADOR_TABLES_DBF_NULL_FLAGS_H_

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "tables/dbf/header.h"

namespace importador {

// Where one bit of _NullFlags lies in a record. mask 0: the field has no such bit.
struct FlagBit {
  uint32_t byte = 0;
  uint8_t mask = 0;
};

struct FieldFlagBits {
  FlagBit varlength;
  FlagBit null;
};

// The bits of every field of `schema`, by field index. Walking the fields, a V or Q field
// takes the next bit for its length, then a field that accepts NULL the next one.
std::vector<FieldFlagBits> FlagBitsOf(const TableSchema& schema);

inline void SetFlag(char* record, FlagBit bit, bool on) {
  if (bit.mask == 0) return;
  auto* b = reinterpret_cast<uint8_t*>(record + bit.byte);
  *b = static_cast<uint8_t>(on ? *b | bit.mask : *b & ~bit.mask);
}

inline bool FlagSet(const char* record, FlagBit bit) {
  return bit.mask != 0 && (static_cast<uint8_t>(record[bit.byte]) & bit.mask) != 0;
}

// Stores `text` (its bytes as given) in the V or Q field `f` at `dest`: cut to the width; a
// shorter text is followed by zero bytes, and its length in the last byte. Returns true when
// the text is shorter than the width: the field's varlength bit must then be set, else
// cleared.
bool StoreVarText(const FieldDef& f, std::string_view text, char* dest);

// The stored form of every field of a record not set, the null flags included (see above).
std::string BlankRecord(const TableSchema& schema);

}  // namespace importador

#endif  // IMPORTADOR_TABLES_DBF_NULL_FLAGS_H_
