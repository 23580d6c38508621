// Index keys as stored: the bytes a tag keeps for a record, ordered by plain byte comparison.
#ifndef IMPORTADOR_TABLES_CDX_KEYS_H_
#define IMPORTADOR_TABLES_CDX_KEYS_H_

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "tables/dbf/header.h"
#include "tables/expr/expr.h"

namespace importador {
namespace cdx {

// Numbers (and dates, as Julian day numbers) become big-endian doubles whose bytes sort like
// the values: the sign bit is flipped for values >= 0, every bit inverted for negatives.
void EncodeNumber(double value, uint8_t* out8);
double DecodeNumber(const uint8_t* in8);
// The 4-byte form some integer-field tags use: the value with its sign bit flipped, big-endian.
void EncodeInteger(int32_t value, uint8_t* out4);
int32_t DecodeInteger(const uint8_t* in4);

// Pad byte of keys of a type: blanks for character keys, zeros for the binary ones.
inline uint8_t PadFor(char key_type) {
  return key_type == 'C' ? ' ' : 0;
}

// Decides how a tag with key expression `key` (its text `key_text`) and the header's key
// length stores its keys. `null_marker`: the keys start with a NULL marker byte, which the
// length counts. Returns "" and sets *key_type ('C', 'N', 'D', 'T', 'L') and *integer_form
// (4-byte integer keys), or returns why the length does not fit the expression.
std::string ResolveKeyType(const Expression& key, const std::string& key_text, uint16_t key_length,
                           bool null_marker, const TableSchema& schema, char* key_type,
                           bool* integer_form);

// Where a field's NULL bit lies in a record: byte offset and mask.
struct NullBit {
  uint32_t byte = 0;
  uint8_t mask = 0;
};

// The NULL bits of the fields that accept NULL and that the expression `text` reads: a key of
// such a tag is NULL when one of them is set. Found by compiling the expression once without
// each such field: it reads the field when it then no longer compiles.
std::vector<NullBit> NullBitsRead(const std::string& text, const TableSchema& schema);

// Makes the key of a record for one tag.
class KeyMaker {
 public:
  // `null_bits`: with a NULL marker, the bits that make the key NULL (NullBitsRead); without
  // one, unused.
  KeyMaker(std::shared_ptr<const Expression> key, char key_type, bool integer_form,
           uint16_t key_length, bool null_marker = false, std::vector<NullBit> null_bits = {});
  // Writes key_length bytes.
  void Make(const char* record, uint8_t* out) const;
  uint16_t key_length() const { return key_length_; }

 private:
  std::shared_ptr<const Expression> key_;
  char key_type_;
  bool integer_form_;
  uint16_t key_length_;
  bool null_marker_;
  std::vector<NullBit> null_bits_;
};

// A stored key as the operator would write the value: a text without its trailing blanks
// (UTF-8; in hexadecimal, 0x..., when it holds control bytes), a number, a date as
// dd/mm/yyyy, .T./.F., or .NULL.
std::string KeyText(const uint8_t* key, uint16_t key_length, char key_type, bool integer_form,
                    bool null_marker);

}  // namespace cdx
}  // namespace importador

#endif  // IMPORTADOR_TABLES_CDX_KEYS_H_
