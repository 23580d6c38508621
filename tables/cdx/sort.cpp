#include "tables/cdx/sort.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <utility>

namespace importador {
namespace cdx {

namespace {

// A key position with eight of its bytes (from the current depth on) as two numbers that
// compare like the bytes. Twelve bytes: with a million keys per tag every byte counts.
struct Item {
  uint32_t hi;
  uint32_t lo;
  uint32_t pos;
};

bool SamePrefix(const Item& a, const Item& b) {
  return a.hi == b.hi && a.lo == b.lo;
}

uint8_t Digit(const Item& item, int byte) {
  return static_cast<uint8_t>(byte < 4 ? item.lo >> (8 * byte) : item.hi >> (8 * (byte - 4)));
}

// Below this a comparison sort beats another round of radix passes.
constexpr size_t kSmallRun = 64;
// How far ahead keys are fetched when they are visited out of storage order.
constexpr size_t kAhead = 16;

class Sorter {
 public:
  explicit Sorter(const KeyStore& keys) : keys_(keys), key_length_(keys.key_length()) {}

  // Sorts n items that are in position order, by their keys from `depth` on.
  void Sort(Item* items, Item* scratch, size_t n, size_t depth) {
    for (size_t i = 0; i < n; i++) {
      if (i + kAhead < n) __builtin_prefetch(keys_.key(items[i + kAhead].pos) + depth);
      LoadPrefix(depth, &items[i]);
    }
    if (n < kSmallRun) {
      CompareSort(items, n, depth);
      return;
    }
    RadixSort(items, scratch, n);
    if (depth + 8 >= key_length_) return;
    // The radix passes are stable, so each run of equal prefixes is still in position order.
    size_t run = 0;
    for (size_t i = 1; i <= n; i++) {
      if (i == n || !SamePrefix(items[i], items[run])) {
        if (i - run > 1) Sort(items + run, scratch + run, i - run, depth + 8);
        run = i;
      }
    }
  }

 private:
  void LoadPrefix(size_t depth, Item* item) const {
    const uint8_t* key = keys_.key(item->pos) + depth;
    if (key_length_ - depth >= 8) {  // the usual case: one load, no call
      uint64_t v;
      std::memcpy(&v, key, 8);
      if constexpr (std::endian::native == std::endian::little) v = __builtin_bswap64(v);
      item->hi = static_cast<uint32_t>(v >> 32);
      item->lo = static_cast<uint32_t>(v);
      return;
    }
    uint8_t b[8] = {};
    std::memcpy(b, keys_.key(item->pos) + depth, std::min<size_t>(8, key_length_ - depth));
    item->hi = uint32_t{b[0]} << 24 | uint32_t{b[1]} << 16 | uint32_t{b[2]} << 8 | b[3];
    item->lo = uint32_t{b[4]} << 24 | uint32_t{b[5]} << 16 | uint32_t{b[6]} << 8 | b[7];
  }

  void CompareSort(Item* items, size_t n, size_t depth) const {
    size_t rest_at = depth + 8;
    size_t rest = key_length_ > rest_at ? key_length_ - rest_at : 0;
    std::sort(items, items + n, [&](const Item& a, const Item& b) {
      if (a.hi != b.hi) return a.hi < b.hi;
      if (a.lo != b.lo) return a.lo < b.lo;
      if (rest > 0) {
        int c = std::memcmp(keys_.key(a.pos) + rest_at, keys_.key(b.pos) + rest_at, rest);
        if (c != 0) return c < 0;
      }
      return a.pos < b.pos;
    });
  }

  // Least significant byte first, skipping bytes that are the same in every item.
  static void RadixSort(Item* items, Item* scratch, size_t n) {
    size_t counts[8][256] = {};
    for (size_t i = 0; i < n; i++) {
      for (int b = 0; b < 8; b++) counts[b][Digit(items[i], b)]++;
    }
    Item* src = items;
    Item* dst = scratch;
    for (int b = 0; b < 8; b++) {
      size_t* c = counts[b];
      if (c[Digit(src[0], b)] == n) continue;
      size_t sum = 0;
      for (int v = 0; v < 256; v++) {
        size_t k = c[v];
        c[v] = sum;
        sum += k;
      }
      for (size_t i = 0; i < n; i++) dst[c[Digit(src[i], b)]++] = src[i];
      std::swap(src, dst);
    }
    if (src != items) std::memcpy(items, src, n * sizeof(Item));
  }

  const KeyStore& keys_;
  const size_t key_length_;
};

}  // namespace

std::vector<uint32_t> SortKeys(const KeyStore& keys, bool unique) {
  size_t n = keys.size();
  std::vector<uint32_t> order;
  if (n == 0) return order;
  {
    std::vector<Item> items(n);
    std::vector<Item> scratch(n);
    for (size_t i = 0; i < n; i++) items[i].pos = static_cast<uint32_t>(i);
    Sorter(keys).Sort(items.data(), scratch.data(), n, 0);
    scratch = std::vector<Item>();
    order.resize(n);
    for (size_t i = 0; i < n; i++) order[i] = items[i].pos;
  }
  if (unique) {
    size_t kept = 1;
    for (size_t i = 1; i < n; i++) {
      if (std::memcmp(keys.key(order[i]), keys.key(order[kept - 1]), keys.key_length()) != 0) {
        order[kept++] = order[i];
      }
    }
    order.resize(kept);
    order.shrink_to_fit();
  }
  return order;
}

}  // namespace cdx
}  // namespace importador
