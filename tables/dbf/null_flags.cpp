/*
 * Places the _NullFlags bits of a Visual FoxPro table and builds records for fields left unset.
 * FlagBitsOf gives each field its bits in field order. BlankRecord fills every field, then sets
 * the varlength bit of each V or Q field through those bits. StoreVarText writes one V or Q value
 * and returns which state the caller must give that field's varlength bit with SetFlag.
 */
#include "tables/dbf/null_flags.h"

#include <cstring>
#include <string>

#include "tables/dbf/field_text.h"

namespace importador {

namespace {

FlagBit BitAt(const FieldDef& flags, int k) {
  // Bit k sits in byte k / 8 of the flags field, lowest bit first: k = 10 gives byte offset + 1,
  // mask 0x04.
  return {flags.offset + static_cast<uint32_t>(k / 8), static_cast<uint8_t>(1u << (k % 8))};
}

}  // namespace

std::vector<FieldFlagBits> FlagBitsOf(const TableSchema& schema) {
  std::vector<FieldFlagBits> bits(schema.fields.size());
  // Other tables get every mask 0, so SetFlag and FlagSet do nothing for them.
  if (!schema.is_vfp() || schema.null_flags_field < 0) return bits;
  const FieldDef& flags = schema.fields[static_cast<size_t>(schema.null_flags_field)];
  int k = 0;
  for (size_t i = 0; i < schema.fields.size(); i++) {
    const FieldDef& f = schema.fields[i];
    // A nullable V or Q field takes two bits, its varlength bit first. Fields C nullable, V, V
    // nullable give bit 0 (null), bit 1 (varlength), bits 2 and 3 (varlength, null).
    if (f.type == 'V' || f.type == 'Q') bits[i].varlength = BitAt(flags, k++);
    if ((f.flags & kFieldNullable) != 0) bits[i].null = BitAt(flags, k++);
  }
  return bits;
}

bool StoreVarText(const FieldDef& f, std::string_view text, char* dest) {
  if (text.size() >= f.length) {
    std::memcpy(dest, text.data(), f.length);
    return false;
  }
  std::memset(dest, 0, f.length);
  if (!text.empty()) std::memcpy(dest, text.data(), text.size());  // empty may be a null view
  // Width 10 and "abc": the bytes a, b, c, then zeros, with byte 9 set to 3.
  dest[f.length - 1] = static_cast<char>(text.size());
  return true;
}

std::string BlankRecord(const TableSchema& schema) {
  // Spaces stay in a field only where no branch below writes it: an unsupported C field, or any
  // unsupported field of a table that is not Visual FoxPro.
  std::string blank(schema.record_length, ' ');
  const std::vector<FieldFlagBits> bits = FlagBitsOf(schema);
  for (const FieldDef& f : schema.fields) {
    if (f.is_system())
      std::memset(&blank[f.offset], 0, f.length);  // _NullFlags: nothing NULL (see the header)
    else if (KindOf(f) != FieldKind::kUnsupported)
      StoreEmptyField(f, &blank[f.offset]);
    else if (schema.is_vfp() && f.type != 'C')
      std::memset(&blank[f.offset], 0, f.length);
  }
  // Null bits stay clear, because _NullFlags was zeroed above.
  for (size_t i = 0; i < schema.fields.size(); i++) SetFlag(blank.data(), bits[i].varlength, true);
  return blank;
}

}  // namespace importador
