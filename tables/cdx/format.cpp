/*
 * Decodes and encodes the fixed byte layouts declared in format.h: file and tag headers, node
 * headers and the bit widths of compact leaf entries. ParseIndexHeader and ReadLeafWidths fill a
 * struct and return "" or a reason, never throwing, so the caller decides how to report a problem.
 * Each Write function stores exactly the fields its Read counterpart loads, at the same offsets.
 * LeafWidthsFor computes the widths a newly written leaf uses.
 */
#include "tables/cdx/format.h"

#include <bit>

namespace importador {
namespace cdx {

namespace {

// An expression in the pool: `length` counts the terminating NUL.
bool PoolString(const uint8_t* header, size_t offset_field, size_t length_field, std::string* out) {
  // Offset and length count from the pool at kHdrPool, and both are bounded by the pool's 512
  // bytes, so a pool string stays inside the 1024-byte header; offset 500 with length 20 reaches
  // 520 and is refused.
  size_t offset = GetU16(header + offset_field);
  size_t length = GetU16(header + length_field);
  if (offset + length > kHdrPoolSize) return false;
  const uint8_t* p = header + kHdrPool + offset;
  size_t n = 0;
  while (n < length && p[n] != 0) n++;
  out->assign(reinterpret_cast<const char*>(p), n);
  return true;
}

// Callers keep bits in 0..8; 8 gives 0xFF.
uint8_t LowMask8(int bits) {
  return static_cast<uint8_t>((1u << bits) - 1);
}

// 32 bits is special-cased to all ones; narrower widths shift a 64-bit one, e.g. 24 gives
// 0xFFFFFF.
uint32_t LowMask32(int bits) {
  return bits >= 32 ? 0xFFFFFFFFu : static_cast<uint32_t>((uint64_t{1} << bits) - 1);
}

}  // namespace

std::string ParseIndexHeader(const uint8_t* p, IndexHeader* out) {
  out->root = GetU32(p + kHdrRoot);
  out->free_list = GetU32(p + kHdrFreeList);
  // The counter is the one field read big-endian.
  out->counter = GetU32BE(p + kHdrCounter);
  out->key_length = GetU16(p + kHdrKeyLength);
  out->options = p[kHdrOptions];
  out->order = GetU16(p + kHdrDescending);

  const char* c = reinterpret_cast<const char*>(p + kHdrCollation);
  // The collation is trimmed of NULs and blanks at both ends.
  size_t begin = 0, end = kHdrCollationSize;
  while (begin < end && (c[begin] == 0 || c[begin] == ' ')) begin++;
  while (end > begin && (c[end - 1] == 0 || c[end - 1] == ' ')) end--;
  out->collation.assign(c + begin, end - begin);

  // The fields above stay filled even when a reason is returned; valid key lengths are 1..240.
  if (out->key_length == 0 || out->key_length > kMaxKeyLength) {
    return "o tamanho da chave, " + std::to_string(out->key_length) +
           " bytes, está fora do que o formato admite";
  }
  if (!PoolString(p, kHdrKeyOffset, kHdrKeyLengthInPool, &out->key_expr)) {
    return "a expressão da chave passa do fim do cabeçalho";
  }
  if (!PoolString(p, kHdrForOffset, kHdrForLength, &out->for_expr)) {
    return "a condição FOR passa do fim do cabeçalho";
  }
  return "";
}

NodeHeader ReadNodeHeader(const uint8_t* page) {
  NodeHeader h;
  h.attributes = GetU16(page + kNodeAttributes);
  h.key_count = GetU16(page + kNodeKeyCount);
  h.left = GetU32(page + kNodeLeft);
  h.right = GetU32(page + kNodeRight);
  return h;
}

void WriteNodeHeader(const NodeHeader& h, uint8_t* page) {
  PutU16(page + kNodeAttributes, h.attributes);
  PutU16(page + kNodeKeyCount, h.key_count);
  PutU32(page + kNodeLeft, h.left);
  PutU32(page + kNodeRight, h.right);
}

// Key length 10 gives bit_width 4, so dup and trail get 4 bits each and a 3-byte entry leaves 16
// record bits. A max_record of 70000 exceeds 65535, so the entry grows to 4 bytes with 24 record
// bits, a rec_mask of 0xFFFFFF and 0x0F masks.
LeafWidths LeafWidthsFor(uint16_t key_length, uint32_t max_record) {
  LeafWidths w;
  int b = std::bit_width(key_length);
  w.dup_bits = w.trail_bits = b;
  w.entry_bytes = kLeafMinEntryBytes;
  w.rec_bits = 8 * kLeafMinEntryBytes - 2 * b;
  // The loop stops once record bits reach 32, so any uint32_t record number fits.
  while (w.rec_bits < 32 && max_record > LowMask32(w.rec_bits)) {
    w.entry_bytes++;
    w.rec_bits += 8;
  }
  w.rec_mask = LowMask32(w.rec_bits);
  w.dup_mask = w.trail_mask = LowMask8(b);
  return w;
}

std::string ReadLeafWidths(const uint8_t* page, LeafWidths* out) {
  out->rec_mask = GetU32(page + kLeafRecMask);
  out->dup_mask = page[kLeafDupMask];
  out->trail_mask = page[kLeafTrailMask];
  out->rec_bits = page[kLeafRecBits];
  out->dup_bits = page[kLeafDupBits];
  out->trail_bits = page[kLeafTrailBits];
  out->entry_bytes = page[kLeafEntryBytes];
  // The counts are checked before the masks, so LowMask8 never sees more than 8 bits and LowMask32
  // never more than 32. An entry of 1 to 8 bytes fits one 64-bit word, which LeafEntry builds.
  if (out->entry_bytes < 1 || out->entry_bytes > kLeafMaxEntryBytes ||
      out->rec_bits + out->dup_bits + out->trail_bits > 8 * out->entry_bytes ||
      out->rec_bits > 32 || out->dup_bits > 8 || out->trail_bits > 8) {
    return "o formato das entradas da folha não é válido";
  }
  // A stored mask must match its bit count exactly; a leaf with 16 record bits but a mask of
  // 0xFFFFFF is refused.
  if (out->rec_mask != LowMask32(out->rec_bits) || out->dup_mask != LowMask8(out->dup_bits) ||
      out->trail_mask != LowMask8(out->trail_bits)) {
    return "as máscaras da folha não conferem com as suas contagens de bits";
  }
  return "";
}

// Only the width fields are written; the node header and the free-byte count are left to the
// caller.
void WriteLeafWidths(const LeafWidths& w, uint8_t* page) {
  PutU32(page + kLeafRecMask, w.rec_mask);
  page[kLeafDupMask] = w.dup_mask;
  page[kLeafTrailMask] = w.trail_mask;
  page[kLeafRecBits] = static_cast<uint8_t>(w.rec_bits);
  page[kLeafDupBits] = static_cast<uint8_t>(w.dup_bits);
  page[kLeafTrailBits] = static_cast<uint8_t>(w.trail_bits);
  page[kLeafEntryBytes] = static_cast<uint8_t>(w.entry_bytes);
}

}  // namespace cdx
}  // namespace importador
