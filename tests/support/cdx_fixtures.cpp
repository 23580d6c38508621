/*
 * Helpers for the index tests. Records are read by slicing the raw .dbf bytes at the header's
 * offsets. An index is opened from a fixture, or rebuilt from those rows into a new file. Tree
 * pages are read straight from bytes, without the engine. Rebuild feeds rows to the engine's
 * builder, writes the new file, and checks the reported size against the bytes on disk.
 * ExpectTagsMatch compares each tag's attributes, record order and, optionally, keys with the
 * fixture JSON. Stored keys go through KeyText first, so both sides are compared as text.
 */
#include "tests/support/cdx_fixtures.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <charconv>
#include <cstdio>
#include <stdexcept>

#include "kit/calendar.h"
#include "kit/coding.h"
#include "tables/cdx/format.h"
#include "tables/cdx/keys.h"
#include "tests/support/test_files.h"

namespace importador::testing {

namespace {

const char* const kIndexedTables[] = {
    "format/fox2memo",
    "format/vfp",
    "format/empty",
    "format/zapped",
    "format/big",
    "ponto/FOLHA/FIRMA1/FUNCAO",
    "ponto/FOLHA/FIRMA1/secao",
    "ponto/export/funciona",
    "ponto/export/sindicat",
    "ponto-loaded/FOLHA/FIRMA1/FUNCAO",
    "ponto-loaded/FOLHA/FIRMA1/secao",
    "ponto-loaded/export/funciona",
    "ponto-loaded/export/sindicat",
};

// The key as the JSON gives it, in the table's code page.
std::string JsonKey(const CdxTag& tag, const nlohmann::json& key) {
  std::string text = key.get<std::string>();
  // Only character keys are converted. Numeric and date keys are compared as the plain text that
  // KeyText produces.
  return tag.key_type == 'C' ? Utf8ToCp1252(text) : text;
}

}  // namespace

std::span<const char* const> IndexedTables() {
  return kIndexedTables;
}

std::string Fixture(const std::string& table, const char* extension) {
  return (FixtureDir() / (table + extension)).string();
}

std::unique_ptr<File> OpenFile(const std::string& path, File::Mode mode) {
  FileStatus status;
  std::unique_ptr<File> f = File::Open(path, mode, &status);
  if (f == nullptr) throw std::runtime_error("cannot open " + path);
  return f;
}

Records::Records(const std::string& dbf_path) {
  std::string bytes = ReadFile(dbf_path);
  // The header parser sees at most kMaxHeaderBytes, or less for a short file. The whole file's
  // size is passed apart.
  std::string_view head(bytes.data(), std::min(bytes.size(), kMaxHeaderBytes));
  schema = ParseTableHeader(head, bytes.size(), dbf_path);
  for (uint32_t i = 0; i < schema.record_count; i++) {
    // Record i (counting from 0) starts at header_length + i * record_length. size_t{i} widens
    // before the multiply, so the offset is not computed in 32 bits. substr returns fewer bytes
    // when the record runs past the end of the file.
    rows.push_back(bytes.substr(schema.header_length + size_t{i} * schema.record_length,
                                schema.record_length));
  }
}

// The members start in declaration order, so the file is open before CdxIndex::Load reads from it.
OpenIndex::OpenIndex(const std::string& cdx_path, const TableSchema& schema,
                     const std::string& name)
    : file(OpenFile(cdx_path, File::Mode::kReadShared)),
      index(CdxIndex::Load(*file, schema, name)) {}

std::string Rebuild(const CdxIndex& index, const std::vector<std::string>& rows,
                    const std::string& out_path) {
  std::unique_ptr<CdxBuilder> builder = index.NewBuilder();
  for (size_t i = 0; i < rows.size(); i++) {
    // Record numbers count from 1, so row i is added as record i + 1, from its raw bytes.
    builder->Add(static_cast<uint32_t>(i + 1), rows[i].data());
  }
  uint64_t size;
  {
    // The inner scope destroys the output File before ReadFile reads the path back.
    std::unique_ptr<File> out = OpenFile(out_path, File::Mode::kCreateExclusive);
    size = builder->WriteTo(*out);
  }
  std::string bytes = ReadFile(out_path);
  // EXPECT rather than ASSERT, so the bytes are still returned to the caller for further checks.
  EXPECT_EQ(size, bytes.size());
  return bytes;
}

CdxCheckOptions CheckOptionsFor(const CdxIndex& index) {
  CdxCheckOptions options;
  // Each tag's pad byte comes from its key type, which the checker needs for numeric, date and
  // datetime keys.
  for (const CdxTag& t : index.tags()) options.pad[t.name] = cdx::PadFor(t.key_type);
  return options;
}

std::string Join(const std::vector<std::string>& lines) {
  std::string text;
  for (const std::string& l : lines) text += l + "\n";
  return text;
}

std::string KeyText(const CdxTag& tag, const std::string& key) {
  const uint8_t* k = reinterpret_cast<const uint8_t*>(key.data());
  if (tag.key_type == 'C') return key;
  if (tag.key_type == 'N') {
    // Keys of 4 bytes decode as integers, others as numbers. to_chars writes the shortest text
    // that reads back the same value, so 3 gives "3" and 12.5 gives "12.5".
    double v = key.size() == 4 ? cdx::DecodeInteger(k) : cdx::DecodeNumber(k);
    char buf[32];
    return std::string(buf, std::to_chars(buf, buf + sizeof(buf), v).ptr);
  }
  if (tag.key_type == 'D') {
    // Date keys hold a day number. Zero stands for an empty date and shows as "". Any other day is
    // written as YYYYMMDD.
    long jdn = static_cast<long>(cdx::DecodeNumber(k));
    if (jdn == 0) return "";
    int y, m, d;
    FromJulianDay(jdn, &y, &m, &d);
    char buf[16];
    std::snprintf(buf, sizeof(buf), "%04d%02d%02d", y, m, d);
    return buf;
  }
  // Every other key type shows as "?".
  return "?";
}

void ExpectTagsMatch(CdxIndex& index, const nlohmann::json& json, bool keys_too) {
  const auto& jtags = json["tags"];
  // Tags are compared by position, so the engine's order must match the JSON's order. ASSERT stops
  // the test before a short list is indexed.
  ASSERT_EQ(index.tags().size(), jtags.size());
  for (size_t i = 0; i < jtags.size(); i++) {
    const CdxTag& t = index.tags()[i];
    const auto& jt = jtags[i];
    SCOPED_TRACE("tag " + t.name);
    EXPECT_EQ(t.name, jt["name"].get<std::string>());
    EXPECT_EQ(t.key_expr, jt["key"].get<std::string>());
    EXPECT_EQ(t.for_expr, jt["for"].get<std::string>());
    EXPECT_EQ(t.unique, jt["unique"].get<bool>());
    EXPECT_EQ(t.descending, jt["descending"].get<bool>());
    EXPECT_EQ(std::string(1, t.key_type), jt["key_type"].get<std::string>());
    EXPECT_EQ(t.key_length, jt["key_size"].get<int>());
    // TagOrder gives the record numbers in the tag's order, compared with "recnos".
    EXPECT_EQ(index.TagOrder(i), jt["recnos"].get<std::vector<uint32_t>>());
    if (!keys_too) continue;
    std::vector<std::string> keys = index.TagKeys(i);
    ASSERT_EQ(keys.size(), jt["keys"].size());
    for (size_t k = 0; k < keys.size(); k++) {
      EXPECT_EQ(keys[k].size(), t.key_length);
      EXPECT_EQ(KeyText(t, keys[k]), JsonKey(t, jt["keys"][k])) << "key " << k;
    }
  }
}

std::vector<uint32_t> LeafOffsets(const std::string& bytes, uint32_t root, uint16_t key_length) {
  const uint8_t* data = reinterpret_cast<const uint8_t*>(bytes.data());
  uint32_t at = root;
  // Until a leaf is reached, the code follows the big-endian pointer at the node header size + key
  // length + 4, which takes it to the leftmost leaf.
  while (!(GetU16(data + at) & cdx::kAttrLeaf)) {
    at = GetU32BE(data + at + cdx::kNodeHeaderSize + key_length + 4);
  }
  std::vector<uint32_t> leaves;
  // Leaves are then walked through the little-endian link at offset 8 of each node, until kNone.
  for (; at != cdx::kNone; at = GetU32(data + at + 8)) leaves.push_back(at);
  return leaves;
}

uint32_t RootOf(const std::string& bytes, uint32_t header_offset) {
  // The first 4 bytes of a tag header, read little-endian, are its root's offset.
  return GetU32(reinterpret_cast<const uint8_t*>(bytes.data()) + header_offset);
}

}  // namespace importador::testing
