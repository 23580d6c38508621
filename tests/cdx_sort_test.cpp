// The index order of collected keys, sorted on one thread or two.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <random>
#include <vector>

#include "tables/cdx/key_store.h"
#include "tables/cdx/sort.h"

namespace importador {
namespace {

// Sorts large enough to be split between two threads give the order of a plain stable sort:
// by the key bytes, equal keys by position, and with `unique` the first of each key.
TEST(CdxSort, LargeSortsGiveThePlainStableOrder) {
  struct Case {
    const char* what;
    uint16_t key_length;
    int alphabet;  // bytes drawn from this many letters: long shared prefixes when few
    int lead;      // the first `lead` bytes are the same in every key
    int varied;    // then `varied` bytes vary; the rest are blanks
    bool unique;
  } cases[] = {
      {"names", 20, 3, 0, 20, false},
      {"names, unique", 12, 2, 0, 12, true},
      {"one key for all", 16, 1, 0, 16, false},
      {"first byte alone", 10, 26, 0, 1, false},
      {"a prefix shared by all", 14, 10, 3, 6, false},
  };
  std::mt19937 rng(7);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const size_t n = 200000;
    cdx::KeyStore keys(c.key_length, false);
    for (size_t i = 0; i < n; i++) {
      uint8_t* key = keys.Append(static_cast<uint32_t>(i + 1));
      std::memset(key, ' ', c.key_length);
      std::memset(key, '2', c.lead);
      for (int b = c.lead; b < c.lead + c.varied; b++)
        key[b] = static_cast<uint8_t>('A' + rng() % c.alphabet);
    }
    std::vector<uint32_t> want(n);
    for (uint32_t i = 0; i < n; i++) want[i] = i;
    std::stable_sort(want.begin(), want.end(), [&](uint32_t a, uint32_t b) {
      return std::memcmp(keys.key(a), keys.key(b), c.key_length) < 0;
    });
    if (c.unique) {
      auto same = [&](uint32_t a, uint32_t b) {
        return std::memcmp(keys.key(a), keys.key(b), c.key_length) == 0;
      };
      want.erase(std::unique(want.begin(), want.end(), same), want.end());
    }
    EXPECT_TRUE(cdx::SortKeys(keys, c.unique) == want);
  }
}

}  // namespace
}  // namespace importador
