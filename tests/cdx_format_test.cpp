// The bit widths of compact leaf entries, as the reference engine chooses them.
#include <gtest/gtest.h>

#include <string>

#include "tables/cdx/format.h"

namespace importador {
namespace {

// Each case gives a key length, the highest record number and the widths expected. No case has an
// entry shorter than 3 bytes.
TEST(CdxFormat, LeafWidthsFollowKeyLengthAndRecordCount) {
  struct Case {
    uint16_t key_length;
    uint32_t max_record;
    // count_bits is expected for both the duplicate and the trailing count. In every case it is
    // the fewest bits that hold the key length: 10 takes 4 and 240 takes 8.
    int entry_bytes, rec_bits, count_bits;
  } cases[] = {
      {10, 0, 3, 16, 4}, {10, 65535, 3, 16, 4},    {10, 70000, 4, 24, 4},   {20, 3000, 3, 14, 5},
      {3, 25, 3, 20, 2}, {8, 1000, 3, 16, 4},      {1, 4194303, 3, 22, 1},  {1, 4194304, 4, 30, 1},
      {240, 0, 3, 8, 8}, {240, 1000000, 5, 24, 8}, {50, 1000000, 4, 20, 6},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.key_length) + "/" + std::to_string(c.max_record));
    // In the cases, rec_bits takes what the two counts leave of the entry. For key length 10 and
    // record 70000, 16 bits no longer hold the record, so the entry grows to 4 bytes and 32 - 2 *
    // 4 = 24 bits go to the record.
    cdx::LeafWidths w = cdx::LeafWidthsFor(c.key_length, c.max_record);
    EXPECT_EQ(w.entry_bytes, c.entry_bytes);
    EXPECT_EQ(w.rec_bits, c.rec_bits);
    EXPECT_EQ(w.dup_bits, c.count_bits);
    EXPECT_EQ(w.trail_bits, c.count_bits);
    // rec_mask is built in 64 bits and dup_mask in 32.
    EXPECT_EQ(w.rec_mask, (uint64_t{1} << c.rec_bits) - 1);
    EXPECT_EQ(w.dup_mask, (1u << c.count_bits) - 1);
  }
}

}  // namespace
}  // namespace importador
