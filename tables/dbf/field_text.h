// Conversion of the text handed to a field into the bytes stored in the record.
//
// Each field kind (see FieldKind) accepts texts by its own rules and refuses the
// others with a fixed message. Values shown inside a message are decoded from the
// ANSI code page (kit/codepage.h) so that the message is UTF-8.
#ifndef IMPORTADOR_TABLES_DBF_FIELD_TEXT_H_
#define IMPORTADOR_TABLES_DBF_FIELD_TEXT_H_

#include <cstdint>
#include <cstring>
#include <string_view>

#include "kit/bytes.h"
#include "tables/dbf/field_def.h"

namespace importador {

// A character field's stored form: the bytes cut to the width, padded with blanks. Inline:
// character fields are most of what an import sets.
inline void PutPadded(std::string_view bytes, uint32_t width, char* dest) {
  const size_t n = bytes.size() < width ? bytes.size() : width;
  // Most texts are a few bytes: moved without a library call. Measured: 7 to 8% of the import's
  // CPU time without index at 1,000,000 employee lines (two runs, load 7 to 10).
  CopyFewBytes(dest, bytes.data(), n);
  if (n < width) std::memset(dest + n, ' ', width - n);
}

struct ConversionSettings {
  char decimal_separator = '.';  // from the regional settings
  int current_year = 0;  // the clock's year (the table sets it): two-number dates, 2000 rule
};

enum class StoreResult {
  kStored,
  kOutOfBounds,  // the value is valid but does not fit the field; Post refuses the record
};

// The words with which writing a record refuses a value stored as kOutOfBounds.
inline constexpr char kOutOfBoundsMessage[] = "Translate error. Value out of bounds";

// Writes the stored form of `text` for field `f` into dest[0, f.length).
// Not for memo fields (their text goes to the memo file), V and Q fields (their length goes
// to _NullFlags: StoreVarText in null_flags.h) nor unsupported kinds.
// Throws TableError with the field kind's message when the text is refused.
StoreResult StoreFieldText(const FieldDef& f, std::string_view text, const ConversionSettings& s,
                           char* dest);

// The stored form of a field that was never set: blanks, or zero bytes for the binary
// fields of the Visual FoxPro family (I, Y, T, B and 4-byte memo pointers).
void StoreEmptyField(const FieldDef& f, char* dest);

}  // namespace importador

#endif  // IMPORTADOR_TABLES_DBF_FIELD_TEXT_H_
