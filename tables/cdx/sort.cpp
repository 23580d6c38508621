#include "tables/cdx/sort.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <future>
#include <memory>
#include <span>
#include <system_error>
#include <utility>

#include "kit/coding.h"
#include "kit/thread.h"

namespace importador {
namespace cdx {

namespace {

// A key position with eight of its bytes (from the current depth on) as two numbers that
// compare like the bytes.
struct Item {
  uint32_t hi;
  uint32_t lo;
  uint32_t pos;
};

// What breaks ties between equal prefixes: both grow with the record number.
uint32_t Tie(const Item& item) {
  return item.pos;
}
uint32_t Tie(const ShortKey& key) {
  return key.recno;
}

template <class T>
bool SamePrefix(const T& a, const T& b) {
  return a.hi == b.hi && a.lo == b.lo;
}

// Below this a comparison sort beats another round of radix passes.
constexpr size_t kSmallRun = 64;
// From this size on, digits of 11 bits: fewer passes over the items, for larger tables of
// counts to clear. Eight bytes of prefix then take six passes instead of eight.
constexpr size_t kWideRun = size_t{1} << 16;
constexpr int kMaxPasses = 8;
// How far ahead keys are fetched when they are visited out of storage order.
constexpr size_t kAhead = 16;

// Eight bytes of a key from `depth` on as a prefix, zeros past the key's `rest` bytes. The
// store keeps eight readable bytes past every key, so this is always one load.
template <class T>
void LoadPrefix(const uint8_t* key, size_t rest, T* item) {
  uint64_t v = GetU64BE(key);
  if (rest < 8) v &= ~uint64_t{0} << (64 - 8 * rest);
  item->hi = static_cast<uint32_t>(v >> 32);
  item->lo = static_cast<uint32_t>(v);
}

// Least significant digit first over the first `bits` bits of the prefixes (those after are
// zero in every item), of which the first `same` are known to be the same in every item,
// skipping digits that are the same in every item. Stable. With `wide`, digits of 11 bits
// whatever n. Measured against std::sort over the same prefixes, at 1,000,000 employee lines
// with index: 36% of the import's CPU time for the names' tag (SortKeys), 72% for the four
// tags of short keys (ShortKeySorter); load 7 to 10.
template <class T>
void RadixSort(T* items, T* scratch, size_t n, int bits, int same = 0, bool wide = false) {
  const int sorted_bits = bits - same;
  if (sorted_bits <= 0) return;
  const int widest = wide || n >= kWideRun ? 11 : 8;
  const int passes = (sorted_bits + widest - 1) / widest;
  const int digit_bits = (sorted_bits + passes - 1) / passes;  // the passes share them evenly
  const int shift = 64 - bits;
  const uint32_t mask = (1u << digit_bits) - 1;
  const size_t buckets = size_t{1} << digit_bits;
  auto digit = [&](const T& item, int pass) {
    return static_cast<uint32_t>((item.hi * (uint64_t{1} << 32) + item.lo) >> shift >>
                                 (digit_bits * pass)) &
           mask;
  };
  uint32_t counts[kMaxPasses][2048];
  for (int p = 0; p < passes; p++) std::memset(counts[p], 0, buckets * sizeof(uint32_t));
  for (size_t i = 0; i < n; i++) {
    const uint64_t v = (uint64_t{items[i].hi} << 32 | items[i].lo) >> shift;
    for (int p = 0; p < passes; p++) counts[p][(v >> (digit_bits * p)) & mask]++;
  }
  T* src = items;
  T* dst = scratch;
  for (int p = 0; p < passes; p++) {
    uint32_t* c = counts[p];
    if (c[digit(src[0], p)] == n) continue;
    uint32_t sum = 0;
    for (size_t v = 0; v < buckets; v++) {
      uint32_t k = c[v];
      c[v] = sum;
      sum += k;
    }
    for (size_t i = 0; i < n; i++) dst[c[digit(src[i], p)]++] = src[i];
    std::swap(src, dst);
  }
  if (src != items) std::memcpy(items, src, n * sizeof(T));
}

class Sorter {
 public:
  explicit Sorter(const KeyStore& keys) : keys_(keys), key_length_(keys.key_length()) {}

  // Sorts n items that are in position order, by their keys from `depth` on.
  void Sort(Item* items, Item* scratch, size_t n, size_t depth) {
    Load(items, n, depth);
    SortLoaded(items, scratch, n, depth);
  }

  // The same from depth 0 for many items, on this thread and one more: the items are first
  // split into groups by the first bits in which their prefixes differ, and each thread sorts
  // the groups of about half the items.
  // The items are positions 0 to n-1 once this starts: it sets them itself, on both threads.
  void SortOnTwoThreads(Item* items, Item* scratch, size_t n) {
    constexpr size_t kGroups = size_t{1} << kGroupBits;
    const size_t mid = n / 2;
    auto begin_of = [mid](int half) { return half == 0 ? size_t{0} : mid; };
    auto end_of = [mid, n](int half) { return half == 0 ? mid : n; };
    // Each thread loads one half, noting the bits in which its prefixes differ from the first.
    Item first;
    LoadPrefix(keys_.key(0), key_length_, &first);
    uint64_t varying[2] = {0, 0};
    OnTwoThreads([&](int half) {
      uint64_t v = 0;
      for (size_t i = begin_of(half); i < end_of(half); i++) {
        items[i].pos = static_cast<uint32_t>(i);
        if (i + kAhead < n) __builtin_prefetch(keys_.key(i + kAhead));
        LoadPrefix(keys_.key(i), key_length_, &items[i]);
        v |= Value(items[i]) ^ Value(first);
      }
      varying[half] = v;
    });
    // The leading bits all prefixes share say nothing: the groups start past them.
    const uint64_t all_varying = varying[0] | varying[1];
    const int shared = all_varying == 0 ? 64 - kGroupBits
                                        : std::min(std::countl_zero(all_varying), 64 - kGroupBits);
    auto group = [shared](const Item& item) {
      return static_cast<size_t>(Value(item) << shared >> (64 - kGroupBits));
    };
    // Then each counts its half's groups, and moves its items there: the first half's items
    // go before the second's in every group, which keeps position order.
    std::vector<uint32_t> counts[2] = {std::vector<uint32_t>(kGroups, 0),
                                       std::vector<uint32_t>(kGroups, 0)};
    OnTwoThreads([&](int half) {
      for (size_t i = begin_of(half); i < end_of(half); i++) counts[half][group(items[i])]++;
    });
    std::vector<uint32_t> start(kGroups + 1, 0);
    for (size_t g = 0; g < kGroups; g++) start[g + 1] = start[g] + counts[0][g] + counts[1][g];
    OnTwoThreads([&](int half) {
      std::vector<uint32_t> at(kGroups);
      for (size_t g = 0; g < kGroups; g++) at[g] = start[g] + (half == 0 ? 0 : counts[0][g]);
      for (size_t i = begin_of(half); i < end_of(half); i++)
        scratch[at[group(items[i])]++] = items[i];
    });
    // Each group is sorted into the scratch array, then moved back whole; each thread takes
    // the groups of about half the items.
    size_t split = 0;
    while (split < kGroups && start[split] < mid) split++;
    const int same = shared + kGroupBits;  // bits alike within a group
    OnTwoThreads([&](int half) {
      const size_t first_group = half == 0 ? 0 : split, end = half == 0 ? split : kGroups;
      for (size_t g = first_group; g < end; g++) {
        const size_t size = start[g + 1] - start[g];
        if (size > 1) SortLoaded(scratch + start[g], items + start[g], size, 0, same);
      }
      std::memcpy(items + start[first_group], scratch + start[first_group],
                  (start[end] - start[first_group]) * sizeof(Item));
    });
  }

  // Runs work(1) on a thread of its own and work(0) on this one, and waits for both; when no
  // thread is to be had, this one does both.
  template <class Work>
  static void OnTwoThreads(const Work& work) {
    std::future<void> other;
    try {
      other = StartTask([&work] { work(1); });
    } catch (const ThreadError&) {
      work(1);
    }
    work(0);
    if (other.valid()) other.get();
  }

  // Orders items by their prefixes, then by the key bytes past them.
  template <class T>
  void CompareSort(T* items, size_t n, size_t depth) const {
    size_t rest_at = depth + 8;
    size_t rest = key_length_ > rest_at ? key_length_ - rest_at : 0;
    std::sort(items, items + n, [&](const T& a, const T& b) {
      if (a.hi != b.hi) return a.hi < b.hi;
      if (a.lo != b.lo) return a.lo < b.lo;
      if (rest > 0) {
        int c = std::memcmp(keys_.key(Tie(a)) + rest_at, keys_.key(Tie(b)) + rest_at, rest);
        if (c != 0) return c < 0;
      }
      return Tie(a) < Tie(b);
    });
  }

 private:
  // The prefixes of the keys from `depth` on.
  void Load(Item* items, size_t n, size_t depth) const {
    const size_t rest = key_length_ - depth;
    for (size_t i = 0; i < n; i++) {
      if (i + kAhead < n) __builtin_prefetch(keys_.key(items[i + kAhead].pos) + depth);
      LoadPrefix(keys_.key(items[i].pos) + depth, rest, &items[i]);
    }
  }

  // Sort of items whose prefixes from `depth` on are loaded.
  // `same`: top bits of the prefixes known to be the same in every item.
  void SortLoaded(Item* items, Item* scratch, size_t n, size_t depth, int same = 0) {
    if (n < kSmallRun) {
      CompareSort(items, n, depth);
      return;
    }
    const int bits = 8 * static_cast<int>(std::min<size_t>(8, key_length_ - depth));
    // The groups of a split sort take wide digits whatever their size: their tables of
    // counts are cleared a few hundred times in all, and the items take fewer passes.
    RadixSort(items, scratch, n, bits, std::min(same, bits), /*wide=*/same > 0);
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

  // Groups of the split for two threads: by this many bits of the prefix.
  static constexpr int kGroupBits = 11;
  static uint64_t Value(const Item& item) { return uint64_t{item.hi} << 32 | item.lo; }

  const KeyStore& keys_;
  const size_t key_length_;
};

}  // namespace

std::vector<uint32_t> SortKeys(const KeyStore& keys, bool unique) {
  size_t n = keys.size();
  std::vector<uint32_t> order;
  if (n == 0) return order;
  {
    // Left uninitialized: a large sort first touches them on both of its threads.
    auto items = std::make_unique_for_overwrite<Item[]>(n);
    auto scratch = std::make_unique_for_overwrite<Item[]>(n);
    Sorter sorter(keys);
    // Two threads against one for the names' tag at 1,000,000 employee lines: between 24%
    // less and 6% more of the import's wall time in five runs, load 3 to 10, not distinguishable
    // from noise on the shared 2-core machine; kept until a quiet machine says.
    if (n >= kTwoThreadSort) {
      sorter.SortOnTwoThreads(items.get(), scratch.get(), n);
    } else {
      for (size_t i = 0; i < n; i++) items[i].pos = static_cast<uint32_t>(i);
      sorter.Sort(items.get(), scratch.get(), n, 0);
    }
    scratch.reset();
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

std::span<const ShortKey> ShortKeySorter::Sort(const KeyStore& keys, bool unique) {
  const size_t n = keys.size();
  const size_t length = keys.key_length();
  if (n > keys_.size) keys_.Grow(n);
  ShortKey* sorted = keys_.items.get();
  if (n == 0) return {};
  // Read once, in storage order; the record number goes with the key, so the prefix is the
  // whole key and equal keys fall in record order.
  uint64_t varying = 0;
  for (size_t i = 0; i < n; i++) {
    LoadPrefix(keys.key(i), length, &sorted[i]);
    sorted[i].recno = keys.recno(i);
    varying |= sorted[i].value() ^ sorted[0].value();
  }
  if (n < kSmallRun) {
    Sorter(keys).CompareSort(sorted, n, 0);
  } else if (varying != 0) {
    // Sorting by only the bits in which the keys differ, gathered into fewer radix digits
    // (digits vary in four bits of each byte), measured nothing against this at 1,000,000
    // employee lines: between 0.3% less and 5% more CPU time in four runs, load 7 to 10.
    if (n > scratch_.size) scratch_.Grow(n);
    RadixSort(sorted, scratch_.items.get(), n, 8 * static_cast<int>(length));
  }
  size_t kept = n;
  if (unique) {
    kept = 1;
    for (size_t i = 1; i < n; i++) {
      if (!SamePrefix(sorted[i], sorted[kept - 1])) sorted[kept++] = sorted[i];
    }
  }
  return {sorted, kept};
}

}  // namespace cdx
}  // namespace importador
