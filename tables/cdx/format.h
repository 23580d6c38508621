// Byte layouts of the compound index: the 1024-byte headers (file header and tag headers),
// the 12-byte node header and interior entries, and the bit widths of compact leaf entries.
#ifndef IMPORTADOR_TABLES_CDX_FORMAT_H_
#define IMPORTADOR_TABLES_CDX_FORMAT_H_

#include <cstddef>
#include <cstdint>
#include <string>

#include "kit/coding.h"

namespace importador {
namespace cdx {

constexpr size_t kPageSize = 512;
constexpr size_t kHeaderSize = 1024;
constexpr size_t kHeaderPages = kHeaderSize / kPageSize;  // a file or tag header takes two
constexpr uint32_t kNone = 0xFFFFFFFF;  // sibling pointer of the first/last node of a level
constexpr size_t kNodeHeaderSize = 12;
constexpr size_t kLeafHeaderSize = 24;
constexpr size_t kLeafSpace = kPageSize - kLeafHeaderSize;  // entries + key bytes: 488
constexpr size_t kInteriorSpace = kPageSize - kNodeHeaderSize;
constexpr uint16_t kMaxKeyLength = 240;

// The node header, first in every node, interior or leaf (kNodeHeaderSize bytes).
constexpr size_t kNodeAttributes = 0;  // u16: NodeAttribute bits
constexpr size_t kNodeKeyCount = 2;    // u16
constexpr size_t kNodeLeft = 4;        // u32: left sibling, kNone for the first of its level
constexpr size_t kNodeRight = 8;       // u32: right sibling, kNone for the last

// A leaf's header goes on after the node header, up to kLeafHeaderSize; its entries follow.
constexpr size_t kLeafFreeBytes = 12;   // u16: kLeafSpace less the entries and stored key bytes
constexpr size_t kLeafRecMask = 14;     // u32: 2^rec_bits - 1
constexpr size_t kLeafDupMask = 18;     // u8: 2^dup_bits - 1
constexpr size_t kLeafTrailMask = 19;   // u8: 2^trail_bits - 1
constexpr size_t kLeafRecBits = 20;     // u8
constexpr size_t kLeafDupBits = 21;     // u8
constexpr size_t kLeafTrailBits = 22;   // u8
constexpr size_t kLeafEntryBytes = 23;  // u8: bytes of one entry
// The narrowest leaf entry; a wider one adds whole bytes, all of them to the record number.
constexpr int kLeafMinEntryBytes = 3;
// The widest leaf entry this engine reads: one 64-bit word.
constexpr int kLeafMaxEntryBytes = 8;

// An interior node's entries follow its node header: each is the greatest key under a child,
// in full, then that key's record number and the child's offset, both big-endian u32.
constexpr size_t kInteriorPointerSize = 4;
inline size_t InteriorRecnoAt(uint16_t key_length) {  // within an entry
  return key_length;
}
inline size_t InteriorChildAt(uint16_t key_length) {  // within an entry
  return key_length + kInteriorPointerSize;
}
inline size_t InteriorEntrySize(uint16_t key_length) {
  return key_length + 2 * kInteriorPointerSize;
}

// Key lengths of the encodings of numbers, dates and datetimes (a double), of an integer field
// in its own four-byte form, and of a logical value.
constexpr uint16_t kNumberKeyLength = 8;
constexpr uint16_t kIntegerKeyLength = 4;
constexpr uint16_t kLogicalKeyLength = 1;

enum NodeAttribute : uint16_t { kAttrRoot = 0x01, kAttrLeaf = 0x02 };

enum IndexOption : uint8_t {
  kOptUnique = 0x01,
  // In a Visual FoxPro table: the key involves a field that accepts NULL and starts with a
  // marker byte (kNullMarkerPresent or kNullMarkerNull). Elsewhere the bit means a temporary
  // or partial index, which cannot be rebuilt from the records.
  kOptPartial = 0x02,
  kOptNullMarker = 0x02,
  // A primary or candidate key: no two records may have the same key.
  kOptCustom = 0x04,
  kOptCandidate = 0x04,
  kOptFor = 0x08,
  kOptBitVector = 0x10,
  kOptCompact = 0x20,
  kOptCompound = 0x40,
  kOptStructural = 0x80,
};
// Bits whose meaning this engine knows and keeps, in any header; a tag may also carry
// kOptCandidate, and in a Visual FoxPro table kOptNullMarker.
constexpr uint8_t kKnownOptions =
    kOptUnique | kOptFor | kOptCompact | kOptCompound | kOptStructural;

// First byte of a key with a NULL marker: NULL keys sort before every value.
constexpr uint8_t kNullMarkerNull = 0x00;
constexpr uint8_t kNullMarkerPresent = 0x80;

// Header field offsets.
constexpr size_t kHdrRoot = 0;
constexpr size_t kHdrFreeList = 4;
constexpr size_t kHdrCounter = 8;
constexpr size_t kHdrKeyLength = 12;
constexpr size_t kHdrOptions = 14;
constexpr size_t kHdrPrivate = 16;  // 8 bytes some writers fill with their own data
constexpr size_t kHdrPrivateSize = 8;
constexpr size_t kHdrCollation = 494;
constexpr size_t kHdrCollationSize = 8;
constexpr size_t kHdrDescending = 502;
constexpr size_t kHdrForOffset = 504;
constexpr size_t kHdrForLength = 506;
constexpr size_t kHdrKeyOffset = 508;
constexpr size_t kHdrKeyLengthInPool = 510;
constexpr size_t kHdrPool = 512;
constexpr size_t kHdrPoolSize = 512;

// The fields of a header this engine uses. The header bytes themselves are kept as read so
// that a rewrite changes nothing else.
struct IndexHeader {
  uint32_t root = 0;
  uint32_t free_list = 0;
  uint32_t counter = 0;
  uint16_t key_length = 0;
  uint8_t options = 0;
  uint16_t order = 0;     // 0 ascending, 1 descending
  std::string collation;  // trimmed of NULs and blanks
  std::string key_expr;
  std::string for_expr;
};

// Decodes a 1024-byte header. Returns "" or the reason the header cannot be used (an
// expression outside the pool, a key length out of range).
std::string ParseIndexHeader(const uint8_t* p, IndexHeader* out);

struct NodeHeader {
  uint16_t attributes = 0;
  uint16_t key_count = 0;
  uint32_t left = kNone;
  uint32_t right = kNone;
};

NodeHeader ReadNodeHeader(const uint8_t* page);
void WriteNodeHeader(const NodeHeader& h, uint8_t* page);

// Interior nodes hold full keys with a big-endian record number and child offset.
inline size_t InteriorCapacity(uint16_t key_length) {
  return kInteriorSpace / InteriorEntrySize(key_length);
}

// How a compact leaf packs record number, duplicate count and trailing count into each entry.
struct LeafWidths {
  int rec_bits = 0;
  int dup_bits = 0;
  int trail_bits = 0;
  int entry_bytes = 0;
  uint32_t rec_mask = 0;
  uint8_t dup_mask = 0;
  uint8_t trail_mask = 0;
};

// The widths for keys of `key_length` bytes and record numbers up to `max_record`: both
// counts get the bits that hold the key length, three-byte entries grow a byte at a time
// until the record numbers fit.
LeafWidths LeafWidthsFor(uint16_t key_length, uint32_t max_record);

// Reads the widths stored in a leaf header; "" or the reason they are unusable.
std::string ReadLeafWidths(const uint8_t* page, LeafWidths* out);
void WriteLeafWidths(const LeafWidths& w, uint8_t* page);

// One leaf entry: record number, then duplicate and trailing counts, in `w`'s bit widths.
inline uint64_t LeafEntry(const LeafWidths& w, uint32_t recno, int dup, int trail) {
  return uint64_t{recno} | uint64_t(dup) << w.rec_bits |
         uint64_t(trail) << (w.rec_bits + w.dup_bits);
}

}  // namespace cdx
}  // namespace importador

#endif  // IMPORTADOR_TABLES_CDX_FORMAT_H_
