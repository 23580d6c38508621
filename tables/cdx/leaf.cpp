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
// LeafPacker writes entries and key bytes into the page as keys come: the entries grow from
// the front, the key bytes from the back, and the leaf is full when they would meet.
#include "tables/cdx/leaf.h"

#include <algorithm>
#include <cstring>

#include "kit/bytes.h"
#include "kit/coding.h"

namespace importador {
namespace cdx {

namespace {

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

// Keys run to dozens of bytes (the 50-byte names), so both counts go a word at a time.
// Measured: 1 to 8% of the CPU time of the import with index at 1,000,000 employee lines,
// about 4% (five runs, load 3 to 10).
int TrailCount(const uint8_t* key, int key_length, uint8_t pad) {
  int n = static_cast<int>(DropTrailingWordsOf(key, static_cast<size_t>(key_length), pad));
  while (n > 0 && key[n - 1] == pad) n--;
  return key_length - n;
}

int DupCount(const uint8_t* prev, int prev_trail, const uint8_t* key, int key_length, int trail) {
  const int limit = key_length - std::max(trail, prev_trail);
  return limit <= 0 ? 0 : static_cast<int>(SameLeadingBytes(prev, key, static_cast<size_t>(limit)));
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
