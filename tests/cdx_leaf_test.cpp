// Compact leaves: what a key shares with the one before, how many keys a leaf takes, and the
// same leaves whether short keys are packed as numbers or read from the store.
#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "kit/coding.h"
#include "tables/cdx/format.h"
#include "tables/cdx/key_store.h"
#include "tables/cdx/leaf.h"
#include "tables/cdx/sort.h"
#include "tables/cdx/tree.h"

namespace importador {
namespace {

// A key shares its leading bytes with the key before it, but never bytes of either key's
// padding, which every reader decodes the same way.
TEST(CdxLeaf, KeysShareLeadingBytesUpToThePadding) {
  struct Case {
    const char* prev;
    const char* key;
    int key_length;
    uint8_t pad;
    int dup, trail;
  } cases[] = {
      {"ANA       ", "ANA 1     ", 10, ' ', 3, 5},  // the blank after ANA is padding of ANA
      {"ANA 1     ", "ANA 2     ", 10, ' ', 4, 5},
      {"ABC       ", "ABC       ", 10, ' ', 3, 7},
      {"ABCDEFGHIJ", "ABCDEFGHIJ", 10, ' ', 10, 0},
      {"ABCDEFGHIJ", "ABCDEFGHIK", 10, ' ', 9, 0},
      {"CLIENTE 00012 XYZ   ", "CLIENTE 00012 XZ    ", 20, ' ', 15, 4},
      {"CLIENTE 00012 XYZ   ", "CLIENTE 00012 XYZ   ", 20, ' ', 17, 3},
      {"ABC       ", "          ", 10, ' ', 0, 10},
      {"\xC0\x1C\0\0\0\0\0\0", "\xC0\x3E\0\0\0\0\0\0", 8, 0, 1, 6},
      {"\x80\0\0\0\0\0\0\0", "\x80\0\0\0\0\0\0\0", 8, 0, 1, 7},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.prev, c.key_length) + "|" + std::string(c.key, c.key_length));
    const uint8_t* prev = reinterpret_cast<const uint8_t*>(c.prev);
    const uint8_t* key = reinterpret_cast<const uint8_t*>(c.key);
    int trail = cdx::TrailCount(key, c.key_length, c.pad);
    EXPECT_EQ(trail, c.trail);
    int prev_trail = cdx::TrailCount(prev, c.key_length, c.pad);
    EXPECT_EQ(cdx::DupCount(prev, prev_trail, key, c.key_length, trail), c.dup);

    // Packed into a leaf, both keys decode back whole, and the free space counts what the
    // second key really stores.
    uint16_t length = static_cast<uint16_t>(c.key_length);
    cdx::LeafWidths w = cdx::LeafWidthsFor(length, 2);
    uint8_t page[cdx::kPageSize];
    cdx::LeafPacker packer(length, c.pad, w, page);
    ASSERT_TRUE(packer.Add(prev, 1));
    ASSERT_TRUE(packer.Add(key, 2));
    packer.Finish(cdx::kAttrLeaf | cdx::kAttrRoot, cdx::kNone, cdx::kNone);
    EXPECT_EQ(GetU16(page + 12), cdx::kLeafSpace - 2 * w.entry_bytes - (c.key_length - prev_trail) -
                                     (c.key_length - c.dup - c.trail));
    std::vector<std::string> decoded;
    std::vector<uint8_t> buffer(length);
    EXPECT_EQ(cdx::DecodeLeaf(page, length, c.pad, buffer.data(),
                              [&](const uint8_t* k, uint32_t) {
                                decoded.emplace_back(reinterpret_cast<const char*>(k), length);
                              }),
              "");
    EXPECT_EQ(decoded, (std::vector<std::string>{std::string(c.prev, c.key_length),
                                                 std::string(c.key, c.key_length)}));
  }
}

// A leaf takes keys until the next one would not fit its 488 bytes.
TEST(CdxLeaf, LeafTakesKeysUntilTheNextDoesNotFit) {
  cdx::LeafWidths w = cdx::LeafWidthsFor(20, 1000);  // 3-byte entries
  uint8_t page[cdx::kPageSize];
  cdx::LeafPacker packer(20, ' ', w, page);
  std::string keys[2] = {std::string(20, 'A'), std::string(19, 'A') + "B"};
  int added = 0;
  for (uint32_t r = 1;; r++) {
    // Each key shares 19 bytes with the one before and stores 1.
    if (!packer.Add(reinterpret_cast<const uint8_t*>(keys[r % 2].data()), r)) break;
    added++;
  }
  // The first key stores 20 bytes, every other 1: 23 + 4 * (added - 1) <= 488 < that + 4.
  EXPECT_EQ(added, 1 + (488 - 23) / 4);
  EXPECT_EQ(packer.free_bytes(), static_cast<size_t>(488 - 23 - 4 * (added - 1)));
}

// Keys of up to eight bytes are sorted as numbers and their tree written from those, without
// reading them back from the store. Both trees, from the same keys, must be the same bytes: short
// keys in runs of equal values, keys that are all padding, keys that fill whole leaves, one record
// and many.
TEST(CdxLeaf, ShortKeysGiveTheSameTreeAsKeysReadFromTheStore) {
  class Pages : public cdx::PageSink {
   public:
    uint8_t* NextPage() override {
      bytes.resize(bytes.size() + cdx::kPageSize);
      return bytes.data() + bytes.size() - cdx::kPageSize;
    }
    std::vector<uint8_t> bytes;
  };
  struct Case {
    uint16_t key_length;
    uint8_t pad;
    int count;
    int distinct;     // values drawn from this many, so that equal keys sit side by side
    int pad_percent;  // share of keys that are all padding
    bool with_recnos;
    bool unique;
  } cases[] = {
      {1, ' ', 1, 1, 0, false, false},          {5, ' ', 3000, 100000, 5, false, false},
      {5, ' ', 3000, 40, 10, true, false},      {8, 0, 5000, 1000000, 0, false, false},
      {8, ' ', 70000, 1 << 30, 2, true, false}, {8, 0, 70000, 300, 0, false, true},
      {3, 0, 200, 7, 30, true, true},           {6, ' ', 1000, 1000, 50, false, false},
      {4, 0, 5000, 1, 0, true, false},          {7, ' ', 70000, 2, 0, false, false},
  };
  std::mt19937 rng(12);
  cdx::ShortKeySorter room;  // one for every case, as a builder thread keeps it from tag to tag
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << "length " << c.key_length << " count " << c.count
                                      << " distinct " << c.distinct);
    cdx::KeyStore keys(c.key_length, c.with_recnos);
    uint32_t recno = 0;
    for (int i = 0; i < c.count; i++) {
      recno += c.with_recnos ? 1 + rng() % 3 : 1;
      uint8_t* key = keys.Append(recno);
      const uint8_t pad = c.pad;
      std::memset(key, pad, c.key_length);
      if (static_cast<int>(rng() % 100) < c.pad_percent) continue;
      uint32_t v = rng() % static_cast<uint32_t>(c.distinct);
      // Digits, letters and pad bytes, with a tail of padding of varying length: a pad byte
      // inside a key is shared with the next key only up to either key's own padding.
      int used = 1 + static_cast<int>(v % c.key_length);
      for (int b = 0; b < used; b++, v /= 7)
        key[b] = v % 7 == 0 ? pad : static_cast<uint8_t>('0' + v % 7 * 9);
    }
    const uint8_t pad = c.pad;
    Pages from_store, from_numbers;
    uint32_t a = cdx::WriteTree(keys, cdx::SortKeys(keys, c.unique), pad, recno, 2048, from_store);
    uint32_t b =
        cdx::WriteTree(room.Sort(keys, c.unique), c.key_length, pad, recno, 2048, from_numbers);
    EXPECT_EQ(a, b);
    ASSERT_EQ(from_store.bytes.size(), from_numbers.bytes.size());
    EXPECT_TRUE(from_store.bytes == from_numbers.bytes);
  }
}

}  // namespace
}  // namespace importador
