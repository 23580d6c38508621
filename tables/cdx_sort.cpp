#include "tables/cdx_sort.h"

#include <algorithm>
#include <cstring>
#include <utility>

namespace importador {
namespace cdx {

namespace {

// Eight key bytes from `depth` on, as a number that compares like the bytes.
struct Item {
  uint64_t prefix;
  uint32_t pos;
};

// Below this a comparison sort beats another round of radix passes.
constexpr size_t kSmallRun = 64;

class Sorter {
 public:
  explicit Sorter(const KeyStore& keys) : keys_(keys), key_length_(keys.key_length()) {}

  void Sort(Item* items, Item* scratch, size_t n, size_t depth) {
    for (size_t i = 0; i < n; i++) items[i].prefix = Prefix(items[i].pos, depth);
    if (n < kSmallRun) {
      CompareSort(items, n, depth);
      return;
    }
    RadixSort(items, scratch, n);
    if (depth + 8 >= key_length_) return;
    // Items are still in position order within each run of equal prefixes (the radix passes
    // are stable), which the deeper rounds rely on.
    size_t run = 0;
    for (size_t i = 1; i <= n; i++) {
      if (i == n || items[i].prefix != items[run].prefix) {
        if (i - run > 1) Sort(items + run, scratch + run, i - run, depth + 8);
        run = i;
      }
    }
  }

 private:
  uint64_t Prefix(uint32_t pos, size_t depth) const {
    const uint8_t* k = keys_.key(pos) + depth;
    size_t len = std::min<size_t>(8, key_length_ - depth);
    uint64_t v = 0;
    for (size_t i = 0; i < 8; i++) v = v << 8 | (i < len ? k[i] : 0);
    return v;
  }

  void CompareSort(Item* items, size_t n, size_t depth) {
    size_t rest_at = depth + 8;
    size_t rest = key_length_ > rest_at ? key_length_ - rest_at : 0;
    std::sort(items, items + n, [&](const Item& a, const Item& b) {
      if (a.prefix != b.prefix) return a.prefix < b.prefix;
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
      uint64_t p = items[i].prefix;
      for (int b = 0; b < 8; b++) counts[b][(p >> (8 * b)) & 0xFF]++;
    }
    Item* src = items;
    Item* dst = scratch;
    for (int b = 0; b < 8; b++) {
      size_t* c = counts[b];
      if (c[(src[0].prefix >> (8 * b)) & 0xFF] == n) continue;
      size_t sum = 0;
      for (int v = 0; v < 256; v++) {
        size_t k = c[v];
        c[v] = sum;
        sum += k;
      }
      for (size_t i = 0; i < n; i++) dst[c[(src[i].prefix >> (8 * b)) & 0xFF]++] = src[i];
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
