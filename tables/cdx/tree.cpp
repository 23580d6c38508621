#include "tables/cdx/tree.h"

#include <algorithm>
#include <cstring>

#include "tables/cdx/leaf.h"

namespace importador {
namespace cdx {

namespace {

constexpr uint32_t kPage = static_cast<uint32_t>(kPageSize);

// Writes the levels above the leaves. `last[i]`: index into `order` of the greatest key under
// node i of the level below, whose `count` nodes start at `level_first`.
uint32_t WriteInteriorLevels(const KeyStore& keys, const std::vector<uint32_t>& order,
                             std::vector<uint32_t> last, uint32_t level_first, PageSink& sink) {
  const uint16_t key_length = keys.key_length();
  const size_t entry_size = key_length + 8u;
  const uint32_t capacity = static_cast<uint32_t>(InteriorCapacity(key_length));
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
        uint32_t pos = order[last[c]];
        std::memcpy(e, keys.key(pos), key_length);
        PutU32BE(e + key_length, keys.recno(pos));
        PutU32BE(e + key_length + 4, level_first + c * kPage);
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

}  // namespace

uint32_t WriteTree(const KeyStore& keys, const std::vector<uint32_t>& order, uint8_t pad,
                   uint32_t max_record, uint32_t first, PageSink& sink) {
  // Each leaf is filled in a page of its own and handed over once the next one starts, when
  // its right sibling is known. One pass over the keys: they are read in index order, not
  // stored order, so every visit costs a cache miss.
  uint8_t page[kPageSize];
  LeafPacker packer(keys.key_length(), pad, LeafWidthsFor(keys.key_length(), max_record), page);
  std::vector<uint32_t> last;  // index into order of each leaf's last key
  auto hand_over = [&](bool is_last) {
    uint32_t n = static_cast<uint32_t>(last.size());
    uint32_t self = first + n * kPage;
    uint16_t attributes = (is_last && n == 0) ? kAttrLeaf | kAttrRoot : kAttrLeaf;
    packer.Finish(attributes, n == 0 ? kNone : self - kPage, is_last ? kNone : self + kPage);
    std::memcpy(sink.NextPage(), page, kPageSize);
  };
  constexpr uint32_t kAhead = 16;
  for (uint32_t i = 0; i < order.size(); i++) {
    if (i + kAhead < order.size()) __builtin_prefetch(keys.key(order[i + kAhead]));
    const uint8_t* key = keys.key(order[i]);
    uint32_t recno = keys.recno(order[i]);
    if (!packer.Add(key, recno)) {
      hand_over(false);
      last.push_back(i - 1);
      packer.Clear();
      packer.Add(key, recno);
    }
  }
  hand_over(true);
  last.push_back(static_cast<uint32_t>(order.size()) - 1);  // unused when it is the only leaf
  uint32_t leaves = static_cast<uint32_t>(last.size());
  return leaves + WriteInteriorLevels(keys, order, std::move(last), first, sink);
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
