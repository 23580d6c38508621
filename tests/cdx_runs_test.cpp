// An index whose keys do not fit in the memory allowed: sorted in runs on disk and merged, it
// comes out byte for byte as the sort in memory makes it, and it is refused with the size it
// would have when it passes its limit.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/file.h"
#include "tables/cdx/cdx.h"
#include "tables/cdx/keys.h"
#include "tables/dbf/file_limit.h"
#include "tables/dbf/header.h"
#include "tests/support/cdx_check.h"
#include "tests/support/test_files.h"

namespace importador {
namespace {

using testing::FixtureDir;
using testing::ReadFile;
using testing::ScratchDir;

std::unique_ptr<File> NewFile(const std::string& path) {
  FileStatus status;
  std::unique_ptr<File> f = File::Open(path, File::Mode::kCreateExclusive, &status);
  if (f == nullptr) throw std::runtime_error("cannot create " + path);
  return f;
}

// A fixture's records, each repeated `copies` times in turn: many equal keys, whose ties the
// record numbers break, in every run.
std::vector<std::string> Rows(const std::string& dbf_path, int copies, TableSchema* schema) {
  std::string bytes = ReadFile(dbf_path);
  *schema =
      ParseTableHeader(std::string_view(bytes).substr(0, kMaxHeaderBytes), bytes.size(), dbf_path);
  std::vector<std::string> rows;
  for (int c = 0; c < copies; c++) {
    for (uint32_t i = 0; i < schema->record_count; i++)
      rows.push_back(bytes.substr(schema->header_length + size_t{i} * schema->record_length,
                                  schema->record_length));
  }
  return rows;
}

// How an index is built: in memory, or with keys past `memory` bytes sorted in runs.
struct Build {
  uint64_t memory = 0;  // 0: in memory
  uint64_t max_size = kMaxTableFileSize;
};

struct Built {
  std::string bytes;
  bool runs = false;  // the file of runs was made
};

Built BuildIndex(const CdxIndex& index, const std::vector<std::string>& rows, const Build& how,
                 const ScratchDir& dir) {
  static int n = 0;
  const std::string out_path = dir / ("out" + std::to_string(++n) + ".cdx");
  const std::string runs_path = out_path + ".chaves";
  Built built;
  std::unique_ptr<CdxBuilder> builder = index.NewBuilder();
  if (how.memory != 0) {
    builder->SpillKeysTo({how.memory, [&] {
                            built.runs = true;
                            return NewFile(runs_path);
                          }});
  }
  for (size_t i = 0; i < rows.size(); i++)
    builder->Add(static_cast<uint32_t>(i + 1), rows[i].data());
  std::unique_ptr<File> out = NewFile(out_path);
  const uint64_t size = builder->WriteTo(*out, how.max_size);
  out.reset();
  built.bytes = ReadFile(out_path);
  EXPECT_EQ(size, built.bytes.size());
  return built;
}

const char* const kTables[] = {"format/fox2memo", "format/vfp", "format/big",
                               "ponto-loaded/export/funciona"};

TEST(CdxRunsTest, MergedRunsGiveTheBytesOfTheSortInMemory) {
  ScratchDir dir;
  for (const char* table : kTables) {
    SCOPED_TRACE(table);
    TableSchema schema;
    const std::string base = (FixtureDir() / table).string();
    std::vector<std::string> rows = Rows(base + ".dbf", 60, &schema);
    FileStatus status;
    std::unique_ptr<File> cdx = File::Open(base + ".cdx", File::Mode::kReadShared, &status);
    ASSERT_NE(cdx, nullptr);
    std::unique_ptr<CdxIndex> index = CdxIndex::Load(*cdx, schema, table);
    const std::string in_memory = BuildIndex(*index, rows, {}, dir).bytes;
    testing::CdxCheckOptions options;
    for (const CdxTag& t : index->tags()) options.pad[t.name] = cdx::PadFor(t.key_type);
    EXPECT_EQ(testing::CheckCdx(in_memory, options), std::vector<std::string>());
    // From a run every few dozen records to a few runs.
    for (uint64_t memory : {uint64_t{1} << 10, uint64_t{8} << 10, uint64_t{32} << 10}) {
      SCOPED_TRACE(memory);
      Built merged = BuildIndex(*index, rows, {.memory = memory}, dir);
      EXPECT_TRUE(merged.runs);
      EXPECT_TRUE(merged.bytes == in_memory) << "the merged index differs";
    }
    Built unspilled = BuildIndex(*index, rows, {.memory = uint64_t{1} << 40}, dir);
    EXPECT_FALSE(unspilled.runs);
    EXPECT_TRUE(unspilled.bytes == in_memory);
  }
}

TEST(CdxRunsTest, IndexPassingItsLimitIsRefusedWithItsSize) {
  ScratchDir dir;
  TableSchema schema;
  const std::string base = (FixtureDir() / "format/fox2memo").string();
  std::vector<std::string> rows = Rows(base + ".dbf", 100, &schema);
  FileStatus status;
  std::unique_ptr<File> cdx = File::Open(base + ".cdx", File::Mode::kReadShared, &status);
  ASSERT_NE(cdx, nullptr);
  std::unique_ptr<CdxIndex> index = CdxIndex::Load(*cdx, schema, "fox2memo");
  const uint64_t size = BuildIndex(*index, rows, {}, dir).bytes.size();
  for (uint64_t memory : {uint64_t{0}, uint64_t{4} << 10}) {
    SCOPED_TRACE(memory);
    EXPECT_EQ(BuildIndex(*index, rows, {.memory = memory, .max_size = size}, dir).bytes.size(),
              size);
    for (uint64_t limit : {size - 1, size / 2, uint64_t{512}}) {
      SCOPED_TRACE(limit);
      try {
        BuildIndex(*index, rows, {.memory = memory, .max_size = limit}, dir);
        ADD_FAILURE() << "not refused";
      } catch (const FileLimitExceeded& e) {
        EXPECT_EQ(e.size(), size);
      }
    }
  }
}

}  // namespace
}  // namespace importador
