#include "tables/cdx/tree.h"

#include <algorithm>
#include <cstring>

#include "kit/coding.h"
#include "tables/cdx/leaf.h"

namespace importador {
namespace cdx {

namespace {

constexpr uint32_t kPage = static_cast<uint32_t>(kPageSize);

// Writes the levels above the leaves, whose pages start at `level_first`. `bounds` holds the
// greatest key (with its record number) under each leaf, one per leaf, in order.
// REQUIRES: bounds.size() >= 2.
uint32_t WriteInteriorLevels(const KeyStore& bounds, uint32_t level_first, PageSink& sink) {
  const uint16_t key_length = bounds.key_length();
  const size_t entry_size = InteriorEntrySize(key_length);
  const uint32_t capacity = static_cast<uint32_t>(InteriorCapacity(key_length));
  std::vector<uint32_t> last(bounds.size());  // index into bounds for each node of a level
  for (uint32_t i = 0; i < last.size(); i++) last[i] = i;
  uint32_t pages = 0;
  while (last.size() > 1) {
    const uint32_t children = static_cast<uint32_t>(last.size());
    const uint32_t count = (children + capacity - 1) / capacity;
    const uint32_t first = level_first + children * kPage;
    std::vector<uint32_t> next(count);
    for (uint32_t j = 0; j < count; j++) {
      uint8_t* page = sink.NextPage();
      std::memset(page, 0, kPageSize);
      uint32_t begin = j * capacity;
      uint32_t end = std::min(begin + capacity, children);
      uint8_t* e = page + kNodeHeaderSize;
      for (uint32_t c = begin; c < end; c++, e += entry_size) {
        std::memcpy(e, bounds.key(last[c]), key_length);
        PutU32BE(e + InteriorRecnoAt(key_length), bounds.recno(last[c]));
        PutU32BE(e + InteriorChildAt(key_length), level_first + c * kPage);
      }
      NodeHeader h;
      h.attributes = count == 1 ? kAttrRoot : 0;
      h.key_count = static_cast<uint16_t>(end - begin);
      h.left = j == 0 ? kNone : first + (j - 1) * kPage;
      h.right = j + 1 == count ? kNone : first + (j + 1) * kPage;
      WriteNodeHeader(h, page);
      next[j] = last[end - 1];
    }
    pages += count;
    last.swap(next);
    level_first = first;
  }
  return pages;
}

// Finishes the leaf in `page`, the next of those from `first` on, and hands it to the sink.
template <class Packer>
void HandOverLeaf(Packer& packer, const uint8_t* page, uint32_t first, bool is_last, PageSink& sink,
                  uint32_t* leaves) {
  const uint32_t self = first + *leaves * kPage;
  const uint16_t attributes = (is_last && *leaves == 0) ? kAttrLeaf | kAttrRoot : kAttrLeaf;
  packer.Finish(attributes, *leaves == 0 ? kNone : self - kPage, is_last ? kNone : self + kPage);
  std::memcpy(sink.NextPage(), page, kPageSize);
  ++*leaves;
}

// Lays out the leaves from the keys a packer takes one at a time: each leaf is filled in a
// page of its own and handed over once the next one starts, when its right sibling is known.
// `add(i)` adds key i to the packer, `bound(i)` records key i as the greatest of its leaf.
template <class Packer, class Add, class Bound>
uint32_t WriteLeaves(Packer& packer, uint8_t* page, size_t n, uint32_t first, PageSink& sink,
                     Add add, Bound bound) {
  uint32_t leaves = 0;
  auto hand_over = [&](bool is_last) { HandOverLeaf(packer, page, first, is_last, sink, &leaves); };
  for (size_t i = 0; i < n; i++) {
    if (!add(i)) {
      hand_over(false);
      bound(i - 1);
      packer.Clear();
      add(i);
    }
  }
  hand_over(true);
  if (n > 0) bound(n - 1);
  return leaves;
}

}  // namespace

uint32_t WriteTree(const KeyStore& keys, const std::vector<uint32_t>& order, uint8_t pad,
                   uint32_t max_record, uint32_t first, PageSink& sink) {
  // One pass over the keys: they are read in index order, not stored order, so every visit
  // costs a cache miss.
  uint8_t page[kPageSize];
  LeafPacker packer(keys.key_length(), pad, LeafWidthsFor(keys.key_length(), max_record), page);
  KeyStore bounds(keys.key_length(), true);
  constexpr size_t kAhead = 16;
  const size_t n = order.size();
  uint32_t leaves = WriteLeaves(
      packer, page, n, first, sink,
      [&](size_t i) {
        if (i + kAhead < n) __builtin_prefetch(keys.key(order[i + kAhead]));
        return packer.Add(keys.key(order[i]), keys.recno(order[i]));
      },
      [&](size_t i) {
        std::memcpy(bounds.Append(keys.recno(order[i])), keys.key(order[i]), keys.key_length());
      });
  if (leaves == 1) return 1;
  return leaves + WriteInteriorLevels(bounds, first, sink);
}

uint32_t WriteTree(std::span<const ShortKey> keys, uint16_t key_length, uint8_t pad,
                   uint32_t max_record, uint32_t first, PageSink& sink) {
  // Each key is put back into its bytes for the packer, in two places taken in turn: the
  // packer compares a key with the one before. A packer of its own working on the numbers
  // (counts by word arithmetic, no bytes written out) measured nothing against this at
  // 1,000,000 employee lines: between 4% less and 8% more CPU time in three runs, load 7 to 10.
  uint8_t page[kPageSize];
  LeafPacker packer(key_length, pad, LeafWidthsFor(key_length, max_record), page);
  KeyStore bounds(key_length, true);
  uint8_t held[2][8];
  uint32_t leaves = WriteLeaves(
      packer, page, keys.size(), first, sink,
      [&](size_t i) {
        PutU64BE(held[i & 1], keys[i].value());
        return packer.Add(held[i & 1], keys[i].recno);
      },
      [&](size_t i) {
        uint8_t* key = bounds.Append(keys[i].recno);
        const uint64_t v = keys[i].value();
        for (int b = 0; b < key_length; b++) key[b] = static_cast<uint8_t>(v >> (56 - 8 * b));
      });
  if (leaves == 1) return 1;
  return leaves + WriteInteriorLevels(bounds, first, sink);
}

uint32_t WriteTree(KeySource& keys, uint16_t key_length, uint8_t pad, uint32_t max_record,
                   uint32_t first, PageSink& sink) {
  uint8_t page[kPageSize];
  LeafPacker packer(key_length, pad, LeafWidthsFor(key_length, max_record), page);
  KeyStore bounds(key_length, true);
  uint32_t leaves = 0;
  // The keys come one at a time, so the greatest key of a full leaf is the one before the key
  // that did not fit.
  const uint8_t* key;
  uint32_t recno;
  const uint8_t* last = nullptr;
  uint32_t last_recno = 0;
  while (keys.Next(&key, &recno)) {
    if (!packer.Add(key, recno)) {
      HandOverLeaf(packer, page, first, false, sink, &leaves);
      std::memcpy(bounds.Append(last_recno), last, key_length);
      packer.Clear();
      packer.Add(key, recno);
    }
    last = key;
    last_recno = recno;
  }
  HandOverLeaf(packer, page, first, true, sink, &leaves);
  if (last != nullptr) std::memcpy(bounds.Append(last_recno), last, key_length);
  if (leaves == 1) return 1;
  return leaves + WriteInteriorLevels(bounds, first, sink);
}

uint64_t MaxTreePages(uint64_t key_count, uint16_t key_length, uint32_t max_record) {
  LeafWidths w = LeafWidthsFor(key_length, max_record);
  uint64_t per_leaf = kLeafSpace / (static_cast<size_t>(w.entry_bytes) + key_length);
  uint64_t nodes = std::max<uint64_t>(1, (key_count + per_leaf - 1) / per_leaf);
  uint64_t pages = nodes;
  uint64_t capacity = InteriorCapacity(key_length);
  while (nodes > 1) {
    nodes = (nodes + capacity - 1) / capacity;
    pages += nodes;
  }
  return pages;
}

}  // namespace cdx
}  // namespace importador
