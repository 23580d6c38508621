// The leaf packers lay out compact leaf nodes, the pages that hold a tag's keys. A leaf is one
// page of kPageSize bytes:
//
//   offset size  the node header, as in every node
//        0    2  attributes      kAttrLeaf, with kAttrRoot when the tag has one leaf
//        2    2  key count
//        4    4  left sibling    page offset; kNone for the first leaf
//        8    4  right sibling   page offset; kNone for the last leaf
//                the leaf header
//       12    2  free bytes      kLeafSpace - count * entry bytes - stored key bytes
//       14    4  record mask     2^rec_bits - 1
//       18    1  dup mask        2^dup_bits - 1
//       19    1  trail mask      2^trail_bits - 1
//       20    1  rec_bits
//       21    1  dup_bits
//       22    1  trail_bits
//       23    1  entry bytes     kLeafMinEntryBytes and up
//       24       entry 0 | entry 1 | ... | entry n-1 -->  free  <-- key n-1 | ... | key 1 | key 0
//                                                                                 (page end) ^
//
// An entry is one little-endian number of `entry bytes` bytes, read from its low bit:
//
//   | record number: rec_bits | dup: dup_bits | trail: trail_bits |
//
// Key i keeps only key_length - dup - trail of its bytes: its first `dup` bytes are those of
// key i - 1, and its last `trail` are the pad byte (a blank for character keys, 0 for numbers
// and dates). Those stored bytes are laid from the end of the page backwards, key 0's at the very
// end: for C(10) keys "SILVA     " and "SILVEIRA  ", key 0 is (dup 0, trail 5) with "SILVA" in the
// page's last five bytes, key 1 (dup 4, trail 2) with "EIRA" in the four before them.
//
// Why so: keys in index order share their first bytes and end in padding (codes, names), and
// dropping both fits many more keys in a page, so the tree is shallower and the file
// smaller. Entries have one width throughout the leaf, so a reader finds entry i at once, and
// grow from the front while the key bytes grow from the back, so that neither has a fixed share
// of the page: a leaf is full only when the two meet, whatever the mix of short and long
// stored parts. The first key of every leaf has dup 0, so each leaf decodes on its own. dup and
// trail both get the bits that hold the key length, and entries start at kLeafMinEntryBytes
// and grow a byte at a time until the table's largest record number fits (LeafWidthsFor):
// the widths the programs that share the file write themselves.
//
// LeafPacker writes entries and key bytes into the page as keys come; ShortLeafPacker, which
// stores whole words, gathers its entries aside and copies them in when the leaf is finished.
#include "tables/cdx/leaf.h"

#include <algorithm>
#include <bit>
#include <cstring>

#include "kit/coding.h"

namespace importador {
namespace cdx {

namespace {

uint64_t Load8(const uint8_t* p) {
  uint64_t v;
  std::memcpy(&v, p, 8);
  return v;
}

// Index of the first differing byte of two different words loaded from memory.
int FirstDifference(uint64_t a, uint64_t b) {
  uint64_t x = a ^ b;
  int bit = std::endian::native == std::endian::little ? std::countr_zero(x) : std::countl_zero(x);
  return bit / 8;
}

// The header of a leaf page: node header, free bytes, entry widths.
void WriteLeafHeader(uint16_t attributes, int count, uint32_t left, uint32_t right,
                     size_t free_bytes, const LeafWidths& widths, uint8_t* page) {
  NodeHeader h;
  h.attributes = attributes;
  h.key_count = static_cast<uint16_t>(count);
  h.left = left;
  h.right = right;
  WriteNodeHeader(h, page);
  PutU16(page + kLeafFreeBytes, static_cast<uint16_t>(free_bytes));
  WriteLeafWidths(widths, page);
}

}  // namespace

// Keys run to dozens of bytes and every key is measured twice (layout, then writing), so both
// counts go a word at a time.
int TrailCount(const uint8_t* key, int key_length, uint8_t pad) {
  const uint64_t pads = 0x0101010101010101ull * pad;
  int n = key_length;
  while (n >= 8 && Load8(key + n - 8) == pads) n -= 8;
  while (n > 0 && key[n - 1] == pad) n--;
  return key_length - n;
}

int DupCount(const uint8_t* prev, int prev_trail, const uint8_t* key, int key_length, int trail) {
  int limit = key_length - std::max(trail, prev_trail);
  int n = 0;
  for (; n + 8 <= limit; n += 8) {
    uint64_t a = Load8(prev + n), b = Load8(key + n);
    if (a != b) return n + FirstDifference(a, b);
  }
  while (n < limit && prev[n] == key[n]) n++;
  return n;
}

LeafPacker::LeafPacker(uint16_t key_length, uint8_t pad, const LeafWidths& widths, uint8_t* page)
    : key_length_(key_length), pad_(pad), widths_(widths), page_(page) {
  Clear();
}

void LeafPacker::Clear() {
  count_ = 0;
  used_ = 0;
  prev_ = nullptr;
  prev_trail_ = 0;
  if (page_ != nullptr) std::memset(page_, 0, kPageSize);
}

bool LeafPacker::Add(const uint8_t* key, uint32_t recno) {
  int trail = TrailCount(key, key_length_, pad_);
  int dup = prev_ == nullptr ? 0 : DupCount(prev_, prev_trail_, key, key_length_, trail);
  size_t stored = static_cast<size_t>(key_length_ - dup - trail);
  size_t cost = static_cast<size_t>(widths_.entry_bytes) + stored;
  if (used_ + cost > kLeafSpace) return false;

  if (page_ != nullptr) {
    const uint64_t entry = LeafEntry(widths_, recno, dup, trail);
    uint8_t* e = page_ + kLeafHeaderSize + static_cast<size_t>(count_) * widths_.entry_bytes;
    PutUintLE(e, entry, widths_.entry_bytes);
    // Key bytes fill the page from its end; those before hold the entries' share of used_.
    size_t key_bytes_before = used_ - static_cast<size_t>(count_) * widths_.entry_bytes;
    std::memcpy(page_ + kPageSize - key_bytes_before - stored, key + dup, stored);
  }
  used_ += cost;
  count_++;
  prev_ = key;
  prev_trail_ = trail;
  return true;
}

void LeafPacker::Finish(uint16_t attributes, uint32_t left, uint32_t right) {
  WriteLeafHeader(attributes, count_, left, right, free_bytes(), widths_, page_);
}

ShortLeafPacker::ShortLeafPacker(uint16_t key_length, uint8_t pad, const LeafWidths& widths,
                                 uint8_t* page)
    : key_length_(key_length),
      pads_((0x0101010101010101ull * pad) & ~uint64_t{0} << (64 - 8 * key_length)),
      widths_(widths),
      page_(page) {
  Clear();
}

void ShortLeafPacker::Clear() {
  count_ = 0;
  used_ = 0;
  key_start_ = kPageSize;
  prev_trail_ = -1;
  std::memset(page_, 0, kPageSize);
}

bool ShortLeafPacker::Add(uint64_t key, uint32_t recno) {
  // The bytes below the key are zero in both words, so they count as trailing pad bytes.
  const uint64_t x = key ^ pads_;
  const int trail = x == 0 ? key_length_ : std::countr_zero(x) / 8 - (8 - key_length_);
  int dup = 0;
  if (prev_trail_ >= 0) {
    const uint64_t d = key ^ prev_;
    const int same = d == 0 ? 8 : std::countl_zero(d) / 8;
    dup = std::min(same, key_length_ - std::max(trail, prev_trail_));
  }
  const int stored = key_length_ - dup - trail;
  const size_t cost = static_cast<size_t>(widths_.entry_bytes + stored);
  if (used_ + cost > kLeafSpace) return false;

  const uint64_t entry = LeafEntry(widths_, recno, dup, trail);
  PutU64LE(entries_ + static_cast<size_t>(count_) * widths_.entry_bytes, entry);
  if (stored > 0) {
    // The stored bytes end the word written just below the previous key; the zeros before
    // them land in free space or in the entries' area, which Finish fills.
    uint64_t word = key << (8 * dup) >> (64 - 8 * stored);
    PutU64BE(page_ + key_start_ - 8, word);
    key_start_ -= static_cast<size_t>(stored);
  }
  used_ += cost;
  count_++;
  prev_ = key;
  prev_trail_ = trail;
  return true;
}

void ShortLeafPacker::Finish(uint16_t attributes, uint32_t left, uint32_t right) {
  std::memcpy(page_ + kLeafHeaderSize, entries_, static_cast<size_t>(count_) * widths_.entry_bytes);
  WriteLeafHeader(attributes, count_, left, right, kLeafSpace - used_, widths_, page_);
}

std::string DecodeLeaf(const uint8_t* page, uint16_t key_length, uint8_t pad, uint8_t* key,
                       const std::function<void(const uint8_t* key, uint32_t recno)>& visit) {
  LeafWidths w;
  std::string why = ReadLeafWidths(page, &w);
  if (!why.empty()) return why;
  NodeHeader h = ReadNodeHeader(page);
  size_t entries_end = kLeafHeaderSize + size_t{h.key_count} * w.entry_bytes;
  if (entries_end > kPageSize) return "a folha tem mais entradas do que cabem numa página";
  size_t key_end = kPageSize;
  for (int i = 0; i < h.key_count; i++) {
    const uint8_t* e = page + kLeafHeaderSize + static_cast<size_t>(i) * w.entry_bytes;
    uint64_t entry = 0;
    for (int b = 0; b < w.entry_bytes; b++) entry |= uint64_t{e[b]} << (8 * b);
    uint32_t recno = static_cast<uint32_t>(entry & w.rec_mask);
    int dup = static_cast<int>((entry >> w.rec_bits) & w.dup_mask);
    int trail = static_cast<int>((entry >> (w.rec_bits + w.dup_bits)) & w.trail_mask);
    if (dup + trail > key_length) return "uma entrada da folha conta mais bytes do que a chave tem";
    size_t stored = static_cast<size_t>(key_length - dup - trail);
    if (key_end < entries_end + stored) return "as chaves da folha invadem as suas entradas";
    key_end -= stored;
    std::memcpy(key + dup, page + key_end, stored);
    std::memset(key + key_length - trail, pad, static_cast<size_t>(trail));
    visit(key, recno);
  }
  return "";
}

}  // namespace cdx
}  // namespace importador
