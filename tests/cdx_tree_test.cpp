// The tree of a tag built in bulk: full leaves, and interior levels above them.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "kit/coding.h"
#include "tables/cdx/format.h"
#include "tables/cdx/tree.h"
#include "tests/support/cdx_fixtures.h"
#include "tests/support/test_files.h"

namespace importador {
namespace {

using testing::Fixture;
using testing::LeafOffsets;
using testing::OpenIndex;
using testing::ReadFile;
using testing::Rebuild;
using testing::Records;
using testing::RootOf;
using testing::ScratchDir;

// The reference tree of big.cdx grew record by record (leaves split half full); a bulk build
// packs the same keys into fewer, full leaves and interior nodes.
TEST(CdxBuild, MultiLevelTreeHoldsTheReferenceKeysInFullLeaves) {
  ScratchDir dir;
  Records records(Fixture("format/big", ".dbf"));
  OpenIndex old(Fixture("format/big", ".cdx"), records.schema, "big");
  std::string bytes = Rebuild(*old.index, records.rows, dir / "big.cdx");
  OpenIndex rebuilt(dir / "big.cdx", records.schema, "big");
  EXPECT_EQ(rebuilt.index->TagKeys(0), old.index->TagKeys(0));
  EXPECT_EQ(rebuilt.index->TagOrder(0), old.index->TagOrder(0));

  std::string old_bytes = ReadFile(Fixture("format/big", ".cdx"));
  const uint8_t* data = reinterpret_cast<const uint8_t*>(bytes.data());
  uint32_t root = RootOf(bytes, rebuilt.index->tags()[0].header_offset);
  std::vector<uint32_t> leaves = LeafOffsets(bytes, root, 20);
  EXPECT_LT(leaves.size(), LeafOffsets(old_bytes, RootOf(old_bytes, 0x600), 20).size());
  EXPECT_EQ(GetU16(data + root), cdx::kAttrRoot);  // interior root
  // Every leaf but the last is full: its next key would not have fitted.
  for (size_t i = 0; i + 1 < leaves.size(); i++) {
    EXPECT_LT(GetU16(data + leaves[i] + 12), 3 + 20) << "leaf " << i;
  }
  // The reference's leaf widths for 3000 records and key length 20: 14/5/5 in 3 bytes.
  EXPECT_EQ(bytes.substr(leaves[0] + 14, 10),
            std::string("\xff\x3f\x00\x00\x1f\x1f\x0e\x05\x05\x03", 10));
}

}  // namespace
}  // namespace importador
