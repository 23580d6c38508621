// The structural index: tags of files written by another engine read back as their JSON
// says; indexes rebuilt in bulk keep that order, pass the checker and match the reference
// nodes; indexes that cannot be kept exactly right are refused without a byte written.
#include "tables/cdx/cdx.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <charconv>
#include <cstdio>
#include <cstring>
#include <functional>
#include <map>
#include <random>
#include <set>

#include "kit/calendar.h"
#include "kit/error.h"
#include "platform/file.h"
#include "tables/cdx/format.h"
#include "tables/cdx/keys.h"
#include "tables/cdx/leaf.h"
#include "tables/cdx/sort.h"
#include "tables/cdx/tree.h"
#include "tables/dbf/header.h"
#include "tables/expr/expr.h"
#include "tests/support/cdx_check.h"
#include "tests/support/test_files.h"

namespace importador {
namespace {

using testing::FixtureDir;
using testing::ReadFile;
using testing::ScratchDir;
using testing::WriteFile;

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

std::string Fixture(const std::string& table, const char* extension) {
  return (FixtureDir() / (table + extension)).string();
}

std::unique_ptr<File> OpenFile(const std::string& path, File::Mode mode) {
  FileStatus status;
  std::unique_ptr<File> f = File::Open(path, mode, &status);
  if (f == nullptr) throw std::runtime_error("cannot open " + path);
  return f;
}

// A table's schema and raw records, read straight from its .dbf.
struct Records {
  explicit Records(const std::string& dbf_path) {
    std::string bytes = ReadFile(dbf_path);
    std::string_view head(bytes.data(), std::min(bytes.size(), kMaxHeaderBytes));
    schema = ParseTableHeader(head, bytes.size(), dbf_path);
    for (uint32_t i = 0; i < schema.record_count; i++) {
      rows.push_back(bytes.substr(schema.header_length + size_t{i} * schema.record_length,
                                  schema.record_length));
    }
  }
  TableSchema schema;
  std::vector<std::string> rows;
};

// An index and the file it reads from.
struct OpenIndex {
  OpenIndex(const std::string& cdx_path, const TableSchema& schema, const std::string& name)
      : file(OpenFile(cdx_path, File::Mode::kReadShared)),
        index(CdxIndex::Load(*file, schema, name)) {}
  std::unique_ptr<File> file;
  std::unique_ptr<CdxIndex> index;
};

// Builds a new index for `rows` with the tags of `index`; returns the file's bytes.
std::string Rebuild(const CdxIndex& index, const std::vector<std::string>& rows,
                    const std::string& out_path) {
  std::unique_ptr<CdxBuilder> builder = index.NewBuilder();
  for (size_t i = 0; i < rows.size(); i++) {
    builder->Add(static_cast<uint32_t>(i + 1), rows[i].data());
  }
  uint64_t size;
  {
    std::unique_ptr<File> out = OpenFile(out_path, File::Mode::kCreateExclusive);
    size = builder->WriteTo(*out);
  }
  std::string bytes = ReadFile(out_path);
  EXPECT_EQ(size, bytes.size());
  return bytes;
}

testing::CdxCheckOptions CheckOptionsFor(const CdxIndex& index) {
  testing::CdxCheckOptions options;
  for (const CdxTag& t : index.tags()) options.pad[t.name] = cdx::PadFor(t.key_type);
  return options;
}

std::string Join(const std::vector<std::string>& lines) {
  std::string text;
  for (const std::string& l : lines) text += l + "\n";
  return text;
}

// A stored key as the fixtures' JSON writes it.
std::string KeyText(const CdxTag& tag, const std::string& key) {
  const uint8_t* k = reinterpret_cast<const uint8_t*>(key.data());
  if (tag.key_type == 'C') return key;
  if (tag.key_type == 'N') {
    double v = key.size() == 4 ? cdx::DecodeInteger(k) : cdx::DecodeNumber(k);
    char buf[32];
    return std::string(buf, std::to_chars(buf, buf + sizeof(buf), v).ptr);
  }
  if (tag.key_type == 'D') {
    long jdn = static_cast<long>(cdx::DecodeNumber(k));
    if (jdn == 0) return "";
    int y, m, d;
    FromJulianDay(jdn, &y, &m, &d);
    char buf[16];
    std::snprintf(buf, sizeof(buf), "%04d%02d%02d", y, m, d);
    return buf;
  }
  return "?";
}

std::string JsonKey(const CdxTag& tag, const nlohmann::json& key) {
  std::string text = key.get<std::string>();
  return tag.key_type == 'C' ? testing::Utf8ToCp1252(text) : text;
}

// Every tag of `index` presents the records and keys the JSON lists.
void ExpectTagsMatch(CdxIndex& index, const nlohmann::json& json, bool keys_too) {
  const auto& jtags = json["tags"];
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

TEST(CdxLoad, FixtureTagsPresentTheRecordsAndKeysOfTheirJson) {
  for (const char* table : kIndexedTables) {
    SCOPED_TRACE(table);
    Records records(Fixture(table, ".dbf"));
    OpenIndex open(Fixture(table, ".cdx"), records.schema, table);
    ExpectTagsMatch(*open.index, testing::ReadJson(Fixture(table, ".json")), true);
    // The reference files themselves pass the checker (zap may leave pages unused).
    testing::CdxCheckOptions options = CheckOptionsFor(*open.index);
    options.allow_unused_pages = true;
    EXPECT_EQ(Join(testing::CheckCdx(ReadFile(Fixture(table, ".cdx")), options)), "");
  }
}

TEST(CdxBuild, RebuiltFixturesKeepTheirOrderAndPassTheChecker) {
  ScratchDir dir;
  for (const char* table : kIndexedTables) {
    SCOPED_TRACE(table);
    Records records(Fixture(table, ".dbf"));
    OpenIndex old(Fixture(table, ".cdx"), records.schema, table);
    std::string out = dir / "new.cdx";
    std::string bytes = Rebuild(*old.index, records.rows, out);
    EXPECT_EQ(Join(testing::CheckCdx(bytes, CheckOptionsFor(*old.index))), "");

    OpenIndex rebuilt(out, records.schema, table);
    ExpectTagsMatch(*rebuilt.index, testing::ReadJson(Fixture(table, ".json")), true);
    // Headers: the file header keeps everything but root, counter and private bytes; tag
    // headers everything but root.
    std::string old_bytes = ReadFile(Fixture(table, ".cdx"));
    EXPECT_EQ(bytes.substr(24, 1000), old_bytes.substr(24, 1000));
    // No free pages; "none" written as the old file wrote it.
    const uint8_t* old_data = reinterpret_cast<const uint8_t*>(old_bytes.data());
    uint32_t no_free = GetU32(old_data + 4) == cdx::kNone ? cdx::kNone : 0;
    EXPECT_EQ(GetU32(reinterpret_cast<const uint8_t*>(bytes.data()) + 4), no_free);
    EXPECT_EQ(bytes.substr(16, 8), std::string(8, '\0'));
    uint32_t old_counter = GetU32BE(old_data + 8);
    EXPECT_EQ(GetU32BE(reinterpret_cast<const uint8_t*>(bytes.data()) + 8), old_counter + 1);
    for (size_t i = 0; i < old.index->tags().size(); i++) {
      uint32_t from = old.index->tags()[i].header_offset;
      uint32_t to = rebuilt.index->tags()[i].header_offset;
      EXPECT_EQ(bytes.substr(to + 4, 1020), old_bytes.substr(from + 4, 1020));
    }
  }
}

// Offsets of the leaves of a tree, left to right, read from raw bytes.
std::vector<uint32_t> LeafOffsets(const std::string& bytes, uint32_t root, uint16_t key_length) {
  const uint8_t* data = reinterpret_cast<const uint8_t*>(bytes.data());
  uint32_t at = root;
  while (!(GetU16(data + at) & cdx::kAttrLeaf)) {
    at = GetU32BE(data + at + cdx::kNodeHeaderSize + key_length + 4);
  }
  std::vector<uint32_t> leaves;
  for (; at != cdx::kNone; at = GetU32(data + at + 8)) leaves.push_back(at);
  return leaves;
}

uint32_t RootOf(const std::string& bytes, uint32_t header_offset) {
  return GetU32(reinterpret_cast<const uint8_t*>(bytes.data()) + header_offset);
}

struct RawEntry {
  uint32_t recno;
  int dup;
  int trail;
};

// The entries of a leaf page, decoded with the widths the page gives.
std::vector<RawEntry> RawEntries(const std::string& page) {
  const uint8_t* p = reinterpret_cast<const uint8_t*>(page.data());
  int rec_bits = p[20], dup_bits = p[21], bytes = p[23];
  std::vector<RawEntry> entries;
  for (int i = 0; i < GetU16(p + 2); i++) {
    uint64_t e = 0;
    for (int b = 0; b < bytes; b++) e |= uint64_t{p[24 + i * bytes + b]} << (8 * b);
    entries.push_back({static_cast<uint32_t>(e & GetU32(p + 14)),
                       static_cast<int>((e >> rec_bits) & p[18]),
                       static_cast<int>((e >> (rec_bits + dup_bits)) & p[19])});
  }
  return entries;
}

// Tags of a few records fit one leaf, which a bulk build fills as the reference engine did key
// by key, byte for byte, with one documented exception: that engine lets a key share bytes of
// the previous key's padding ("ANA" then "ANA 1" shares four), this build stops where the
// padding starts. Such entries differ only in the shared count, the leaf in its free space.
TEST(CdxBuild, SingleLeafTagsMatchTheReferenceBytes) {
  ScratchDir dir;
  int identical = 0;
  for (const char* table : kIndexedTables) {
    SCOPED_TRACE(table);
    Records records(Fixture(table, ".dbf"));
    OpenIndex old(Fixture(table, ".cdx"), records.schema, table);
    std::string bytes = Rebuild(*old.index, records.rows, dir / "new.cdx");
    std::string old_bytes = ReadFile(Fixture(table, ".cdx"));
    OpenIndex rebuilt(dir / "new.cdx", records.schema, table);
    for (size_t i = 0; i < old.index->tags().size(); i++) {
      const CdxTag& t = old.index->tags()[i];
      SCOPED_TRACE(t.name);
      std::vector<uint32_t> old_leaves =
          LeafOffsets(old_bytes, RootOf(old_bytes, t.header_offset), t.key_length);
      if (old_leaves.size() != 1) continue;
      std::string ours =
          bytes.substr(RootOf(bytes, rebuilt.index->tags()[i].header_offset), cdx::kPageSize);
      std::string theirs = old_bytes.substr(old_leaves[0], cdx::kPageSize);
      if (ours == theirs) {
        identical++;
        continue;
      }
      EXPECT_EQ(ours.substr(0, 12), theirs.substr(0, 12));
      EXPECT_EQ(ours.substr(14, 10), theirs.substr(14, 10));
      std::vector<RawEntry> a = RawEntries(ours), b = RawEntries(theirs);
      ASSERT_EQ(a.size(), b.size());
      int not_shared = 0;
      for (size_t k = 0; k < a.size(); k++) {
        EXPECT_EQ(a[k].recno, b[k].recno);
        EXPECT_EQ(a[k].trail, b[k].trail);
        if (a[k].dup == b[k].dup) continue;
        ASSERT_GT(k, 0u);
        EXPECT_EQ(a[k].dup, t.key_length - std::max(a[k].trail, a[k - 1].trail)) << k;
        EXPECT_GT(b[k].dup, a[k].dup) << k;
        not_shared += b[k].dup - a[k].dup;
      }
      const uint8_t* free_ours = reinterpret_cast<const uint8_t*>(ours.data()) + 12;
      const uint8_t* free_theirs = reinterpret_cast<const uint8_t*>(theirs.data()) + 12;
      EXPECT_EQ(GetU16(free_ours) + not_shared, GetU16(free_theirs));
    }
  }
  EXPECT_GE(identical, 30);
}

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

// With no records every tag becomes one empty root leaf right after its header, the whole
// file laid out as the reference engine lays out the index of an empty table.
TEST(CdxBuild, ZeroRecordsGiveOneEmptyRootLeafPerTag) {
  ScratchDir dir;
  {
    SCOPED_TRACE("empty");
    Records records(Fixture("format/empty", ".dbf"));
    OpenIndex old(Fixture("format/empty", ".cdx"), records.schema, "empty");
    std::string bytes = Rebuild(*old.index, {}, dir / "empty.cdx");
    std::string expected = ReadFile(Fixture("format/empty", ".cdx"));
    expected[11] = static_cast<char>(expected[11] + 1);  // change counter
    std::fill(expected.begin() + 16, expected.begin() + 24, '\0');
    EXPECT_EQ(bytes, expected);
  }
  // fox2memo zapped by the reference engine: same empty leaves; the pages its records used
  // are not carried over.
  Records records(Fixture("format/fox2memo", ".dbf"));
  OpenIndex old(Fixture("format/fox2memo", ".cdx"), records.schema, "fox2memo");
  std::string bytes = Rebuild(*old.index, {}, dir / "zapped.cdx");
  EXPECT_EQ(Join(testing::CheckCdx(bytes, CheckOptionsFor(*old.index))), "");
  size_t tags = old.index->tags().size();
  EXPECT_EQ(bytes.size(), 1024 + 512 + tags * (1024 + 512));
  std::string zapped = ReadFile(Fixture("format/zapped", ".cdx"));
  OpenIndex rebuilt(dir / "zapped.cdx", records.schema, "fox2memo");
  for (size_t i = 0; i < tags; i++) {
    const CdxTag& t = rebuilt.index->tags()[i];
    SCOPED_TRACE(t.name);
    EXPECT_EQ(t.header_offset, 0x600 + i * 0x600);
    EXPECT_EQ(RootOf(bytes, t.header_offset), t.header_offset + 1024);
    EXPECT_EQ(bytes.substr(t.header_offset + 1024, 512),
              zapped.substr(RootOf(zapped, old.index->tags()[i].header_offset), 512));
    EXPECT_TRUE(rebuilt.index->TagOrder(i).empty());
  }
}

// --- Records made up in bulk ---------------------------------------------------------------

void Put(const TableSchema& s, std::string* row, const char* field, const std::string& text,
         bool right_align = false) {
  const FieldDef& f = s.fields[static_cast<size_t>(s.FindField(field))];
  std::string v = text.substr(0, f.length);
  std::string padded(f.length, ' ');
  padded.replace(right_align ? f.length - v.size() : 0, v.size(), v);
  row->replace(f.offset, f.length, padded);
}

// fox2memo's nine tags (character, numeric, descending, unique, FOR, date) over enough
// records for several levels, with long shared prefixes, duplicates and deleted records.
std::vector<std::string> ManyFox2MemoRows(const TableSchema& s, size_t n) {
  std::mt19937 rng(12345);
  const char* names[] = {"ANA",   "ANA PAULA", "ANA PAULA SOUZA",       "Élida",
                         "zélia", "JOÃO",      "MARIA DA SILVA SANTOS", ""};
  const char* setores[] = {"ADM", "FIN", "JUR", "TI ", "   ", "adm"};
  std::vector<std::string> rows;
  for (size_t i = 0; i < n; i++) {
    std::string row(s.record_length, ' ');
    if (rng() % 17 == 0) row[0] = '*';
    char buf[32];
    std::snprintf(buf, sizeof(buf), "%06u", static_cast<unsigned>(rng() % (n / 2 + 1)));
    Put(s, &row, "CODIGO", buf);
    std::string name = testing::Utf8ToCp1252(names[rng() % 8]);
    if (rng() % 3) name += " " + std::to_string(rng() % 500);
    Put(s, &row, "NOME", name);
    Put(s, &row, "SETOR", setores[rng() % 6]);
    std::snprintf(buf, sizeof(buf), "%.2f", (static_cast<int>(rng() % 2000001) - 1000000) / 100.0);
    Put(s, &row, "SALARIO", rng() % 50 ? buf : "", true);
    Put(s, &row, "QTDE", std::to_string(static_cast<int>(rng() % 1999) - 999), true);
    std::snprintf(buf, sizeof(buf), "%04u%02u%02u", 1950 + static_cast<unsigned>(rng() % 80),
                  1 + static_cast<unsigned>(rng() % 12), 1 + static_cast<unsigned>(rng() % 28));
    Put(s, &row, "ADMISSAO", rng() % 20 ? buf : "");
    Put(s, &row, "ATIVO", rng() % 4 ? "T" : (rng() % 2 ? "F" : " "));
    rows.push_back(row);
  }
  return rows;
}

// A tag's key and FOR condition evaluated straight from its expressions.
struct TagEvaluator {
  TagEvaluator(const CdxTag& t, const TableSchema& s)
      : tag(t),
        key(Expression::Compile(t.key_expr, s.fields)),
        condition(t.for_expr.empty() ? nullptr : Expression::Compile(t.for_expr, s.fields)) {}

  std::string Key(const std::string& row) const {
    std::string k(tag.key_length, '\0');
    if (tag.key_type == 'C') {
      key->EvaluateCharacter(row.data(), k.data());
    } else {
      cdx::EncodeNumber(key->Evaluate(row.data()).num, reinterpret_cast<uint8_t*>(k.data()));
    }
    return k;
  }
  bool Takes(const std::string& row) const {
    return condition == nullptr || condition->Evaluate(row.data()).logical;
  }

  const CdxTag& tag;
  std::unique_ptr<Expression> key;
  std::unique_ptr<Expression> condition;
};

TEST(CdxBuild, ManyRecordsEveryTagHoldsExactlyItsKeysInOrder) {
  ScratchDir dir;
  Records records(Fixture("format/fox2memo", ".dbf"));
  OpenIndex old(Fixture("format/fox2memo", ".cdx"), records.schema, "fox2memo");
  std::vector<std::string> rows = ManyFox2MemoRows(records.schema, 40000);
  std::string bytes = Rebuild(*old.index, rows, dir / "many.cdx");
  EXPECT_EQ(Join(testing::CheckCdx(bytes, CheckOptionsFor(*old.index))), "");

  OpenIndex rebuilt(dir / "many.cdx", records.schema, "fox2memo");
  for (size_t i = 0; i < rebuilt.index->tags().size(); i++) {
    const CdxTag& t = rebuilt.index->tags()[i];
    SCOPED_TRACE(t.name);
    TagEvaluator eval(t, records.schema);
    // The records the tag must hold: those satisfying FOR; with UNIQUE the first of each key.
    std::vector<uint32_t> expected;
    std::set<std::string> seen;
    for (size_t r = 0; r < rows.size(); r++) {
      if (!eval.Takes(rows[r])) continue;
      if (t.unique && !seen.insert(eval.Key(rows[r])).second) continue;
      expected.push_back(static_cast<uint32_t>(r + 1));
    }
    std::vector<uint32_t> order = rebuilt.index->TagOrder(i);
    std::vector<std::string> keys = rebuilt.index->TagKeys(i);
    ASSERT_EQ(order.size(), expected.size());
    // Each key is its record's; the checker saw them in ascending order (here reversed when
    // descending).
    for (size_t k = 0; k < order.size(); k++) {
      ASSERT_EQ(keys[k], eval.Key(rows[order[k] - 1])) << k;
    }
    std::sort(order.begin(), order.end());
    EXPECT_EQ(order, expected);
    if (t.descending) {
      EXPECT_TRUE(std::is_sorted(keys.rbegin(), keys.rend()));
    }
  }
}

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

// --- Leaf packing ------------------------------------------------------------------------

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

// --- Key encoding -----------------------------------------------------------------------

TEST(CdxKeys, NumbersBecomeBytesThatSortLikeTheValues) {
  struct Case {
    double value;
    const char* bytes;
  } cases[] = {
      {7, "\xC0\x1C\x00\x00\x00\x00\x00\x00"},       {30, "\xC0\x3E\x00\x00\x00\x00\x00\x00"},
      {42, "\xC0\x45\x00\x00\x00\x00\x00\x00"},      {-100, "\x3F\xA6\xFF\xFF\xFF\xFF\xFF\xFF"},
      {-1.5, "\x40\x07\xFF\xFF\xFF\xFF\xFF\xFF"},    {123.45, "\xC0\x5E\xDC\xCC\xCC\xCC\xCC\xCD"},
      {0, "\x80\x00\x00\x00\x00\x00\x00\x00"},       {-0.0, "\x80\x00\x00\x00\x00\x00\x00\x00"},
      {2451545, "\xC1\x42\xB4\x2C\x80\x00\x00\x00"},  // 2000-01-01
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.value);
    uint8_t key[8];
    cdx::EncodeNumber(c.value, key);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(key), 8), std::string(c.bytes, 8));
    EXPECT_EQ(cdx::DecodeNumber(key), c.value);
  }
  struct IntCase {
    int32_t value;
    const char* bytes;
  } ints[] = {{-100, "\x7F\xFF\xFF\x9C"},
              {5, "\x80\x00\x00\x05"},
              {INT32_MIN, "\x00\x00\x00\x00"},
              {INT32_MAX, "\xFF\xFF\xFF\xFF"}};
  for (const IntCase& c : ints) {
    SCOPED_TRACE(c.value);
    uint8_t key[4];
    cdx::EncodeInteger(c.value, key);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(key), 4), std::string(c.bytes, 4));
    EXPECT_EQ(cdx::DecodeInteger(key), c.value);
  }
}

TEST(CdxFormat, LeafWidthsFollowKeyLengthAndRecordCount) {
  struct Case {
    uint16_t key_length;
    uint32_t max_record;
    int entry_bytes, rec_bits, count_bits;
  } cases[] = {
      {10, 0, 3, 16, 4}, {10, 65535, 3, 16, 4},    {10, 70000, 4, 24, 4},   {20, 3000, 3, 14, 5},
      {3, 25, 3, 20, 2}, {8, 1000, 3, 16, 4},      {1, 4194303, 3, 22, 1},  {1, 4194304, 4, 30, 1},
      {240, 0, 3, 8, 8}, {240, 1000000, 5, 24, 8}, {50, 1000000, 4, 20, 6},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.key_length) + "/" + std::to_string(c.max_record));
    cdx::LeafWidths w = cdx::LeafWidthsFor(c.key_length, c.max_record);
    EXPECT_EQ(w.entry_bytes, c.entry_bytes);
    EXPECT_EQ(w.rec_bits, c.rec_bits);
    EXPECT_EQ(w.dup_bits, c.count_bits);
    EXPECT_EQ(w.trail_bits, c.count_bits);
    EXPECT_EQ(w.rec_mask, (uint64_t{1} << c.rec_bits) - 1);
    EXPECT_EQ(w.dup_mask, (1u << c.count_bits) - 1);
  }
}

// An integer field indexed with 4-byte keys (as Visual FoxPro makes them) is rebuilt in that
// form, in value order.
TEST(CdxBuild, IntegerFieldTagKeepsItsFourByteKeys) {
  ScratchDir dir;
  std::string cdx_bytes = ReadFile(Fixture("format/vfp", ".cdx"));
  Records records(Fixture("format/vfp", ".dbf"));
  uint32_t qtd_header;
  {
    OpenIndex old(Fixture("format/vfp", ".cdx"), records.schema, "vfp");
    ASSERT_EQ(old.index->tags()[0].name, "QTD");
    qtd_header = old.index->tags()[0].header_offset;
  }
  cdx_bytes[qtd_header + cdx::kHdrKeyLength] = 4;
  WriteFile(dir / "in.cdx", cdx_bytes);
  OpenIndex patched(dir / "in.cdx", records.schema, "vfp");
  EXPECT_EQ(patched.index->tags()[0].key_length, 4);
  EXPECT_EQ(patched.index->tags()[0].key_type, 'N');
  std::string bytes = Rebuild(*patched.index, records.rows, dir / "out.cdx");
  EXPECT_EQ(Join(testing::CheckCdx(bytes, CheckOptionsFor(*patched.index))), "");
  OpenIndex rebuilt(dir / "out.cdx", records.schema, "vfp");
  const CdxTag& t = rebuilt.index->tags()[0];
  EXPECT_EQ(t.key_length, 4);
  nlohmann::json json = testing::ReadJson(Fixture("format/vfp", ".json"));
  const auto& jt = json["tags"][0];
  EXPECT_EQ(rebuilt.index->TagOrder(0), jt["recnos"].get<std::vector<uint32_t>>());
  std::vector<std::string> keys = rebuilt.index->TagKeys(0);
  ASSERT_EQ(keys.size(), jt["keys"].size());
  for (size_t k = 0; k < keys.size(); k++) {
    EXPECT_EQ(keys[k].size(), 4u);
    EXPECT_EQ(KeyText(t, keys[k]), jt["keys"][k].get<std::string>());
  }
}

// A rebuilt file has no free pages and says so as the old file did.
TEST(CdxBuild, EmptyFreeListIsWrittenInTheOldFilesConvention) {
  struct Case {
    uint32_t old_head, new_head;
  } cases[] = {{0, 0}, {cdx::kNone, cdx::kNone}, {0x3A00, 0}};
  ScratchDir dir;
  Records records(Fixture("format/fox2memo", ".dbf"));
  for (const Case& c : cases) {
    SCOPED_TRACE(c.old_head);
    std::string bytes = ReadFile(Fixture("format/fox2memo", ".cdx"));
    PutU32(reinterpret_cast<uint8_t*>(bytes.data()) + cdx::kHdrFreeList, c.old_head);
    WriteFile(dir / "in.cdx", bytes);
    OpenIndex old(dir / "in.cdx", records.schema, "fox2memo");
    std::string out = Rebuild(*old.index, records.rows, dir / "out.cdx");
    EXPECT_EQ(GetU32(reinterpret_cast<const uint8_t*>(out.data()) + cdx::kHdrFreeList), c.new_head);
    EXPECT_EQ(Join(testing::CheckCdx(out, CheckOptionsFor(*old.index))), "");
  }
}

// --- Refusals ---------------------------------------------------------------------------

std::string ExprErrorText(const std::string& text, const TableSchema& schema) {
  try {
    Expression::Compile(text, schema.fields);
  } catch (const ExprError& e) {
    return e.what();
  }
  return "(compiled)";
}

void SetExpression(std::string* bytes, uint32_t header, const std::string& key,
                   const std::string& for_expr) {
  std::string pool = key + '\0' + for_expr + '\0';
  pool.resize(512, '\0');
  bytes->replace(header + 512, 512, pool);
  uint8_t* h = reinterpret_cast<uint8_t*>(bytes->data()) + header;
  PutU16(h + cdx::kHdrKeyOffset, 0);
  PutU16(h + cdx::kHdrKeyLengthInPool, static_cast<uint16_t>(key.size() + 1));
  PutU16(h + cdx::kHdrForOffset, static_cast<uint16_t>(key.size() + 1));
  PutU16(h + cdx::kHdrForLength, static_cast<uint16_t>(for_expr.size() + 1));
}

TEST(CdxLoad, RefusesWhatItCannotKeepRightAndWritesNothing) {
  Records records(Fixture("format/fox2memo", ".dbf"));
  const std::string original = ReadFile(Fixture("format/fox2memo", ".cdx"));
  std::map<std::string, uint32_t> at;  // tag header offsets
  uint32_t last_root = 0;
  {
    OpenIndex old(Fixture("format/fox2memo", ".cdx"), records.schema, "fox2memo");
    for (const CdxTag& t : old.index->tags()) {
      at[t.name] = t.header_offset;
      last_root = std::max(last_root, RootOf(original, t.header_offset));
    }
  }
  auto u8 = [](std::string* b, size_t off, uint8_t v) { (*b)[off] = static_cast<char>(v); };
  auto u16 = [](std::string* b, size_t off, uint16_t v) {
    PutU16(reinterpret_cast<uint8_t*>(b->data()) + off, v);
  };
  auto u32 = [](std::string* b, size_t off, uint32_t v) {
    PutU32(reinterpret_cast<uint8_t*>(b->data()) + off, v);
  };
  auto text = [](std::string* b, size_t off, const std::string& s) {
    b->replace(off, s.size(), s);
  };

  struct Case {
    const char* what;
    std::function<void(std::string*)> patch;
    std::string message;  // "" when the index is accepted
  } cases[] = {
      {"machine collation named", [&](std::string* b) { text(b, at["NOME"] + 494, "MACHINE"); },
       ""},
      {"blank collation", [&](std::string* b) { text(b, at["NOME"] + 494, "        "); }, ""},
      {"general collation", [&](std::string* b) { text(b, at["NOME"] + 494, "GENERAL"); },
       "fox2memo: etiqueta NOME do índice: está na ordenação GENERAL, e o Importador só refaz a "
       "ordem de máquina (MACHINE); recrie a etiqueta com SET COLLATE TO \"MACHINE\" no "
       "programa que a criou"},
      {"temporary bit", [&](std::string* b) { u8(b, at["CODIGO"] + 14, 0x62); },
       "fox2memo: etiqueta CODIGO do índice: tem as opções 0x02 (índice temporário ou parcial), "
       "que o Importador não sabe refazer; recrie a etiqueta sem elas no programa que a criou, "
       "ou apague-a"},
      // A primary or candidate key is rebuilt like the others, its keys checked for repeats.
      {"candidate bit", [&](std::string* b) { u8(b, at["SETORU"] + 14, 0x65); }, ""},
      {"bit-vector bit", [&](std::string* b) { u8(b, at["QTDE"] + 14, 0x70); },
       "fox2memo: etiqueta QTDE do índice: tem as opções 0x10 (índice de vetor de bits)"},
      {"file header bit", [&](std::string* b) { u8(b, 14, 0xE4); },
       "fox2memo: arquivo de índice: tem as opções 0x04 (índice personalizado ou candidato), que o "
       "Importador não sabe refazer; recrie o índice no programa que o criou"},
      {"unknown order", [&](std::string* b) { u16(b, at["SALDESC"] + 502, 2); },
       "fox2memo: etiqueta SALDESC do índice: tem a ordem 2, que não é crescente (0) nem "
       "decrescente (1): índice danificado; recrie o índice no programa que o criou"},
      {"unknown field", [&](std::string* b) { SetExpression(b, at["SETCOD"], "SETOR+NOPE", ""); },
       "fox2memo: etiqueta SETCOD do índice: a expressão da chave \"SETOR+NOPE\" usa o que o "
       "Importador não sabe calcular (" +
           ExprErrorText("SETOR+NOPE", records.schema) +
           "); recrie a etiqueta com outra expressão no programa que a criou, ou apague-a"},
      {"replacement longer than what it replaces",
       [&](std::string* b) { SetExpression(b, at["NOME"], "STRTRAN(NOME,'a','bb')", ""); },
       "fox2memo: etiqueta NOME do índice: a expressão da chave \"STRTRAN(NOME,'a','bb')\" usa o "
       "que o Importador não sabe calcular (function STRTRAN: a replacement longer than the "
       "text it replaces)"},
      {"BINTOC flags",
       [&](std::string* b) { SetExpression(b, at["QTDE"], "BINTOC(QTDE,'RS')", ""); },
       "fox2memo: etiqueta QTDE do índice: a expressão da chave \"BINTOC(QTDE,'RS')\" usa o que "
       "o Importador não sabe calcular (function BINTOC: size RS (only 1, 2, 4 or 8))"},
      {"BINTOC key of another length",
       [&](std::string* b) { SetExpression(b, at["QTDE"], "BINTOC(QTDE)", ""); },
       "fox2memo: etiqueta QTDE do índice: o tamanho da chave, 8 bytes, não é o da expressão, que "
       "dá texto de 4 bytes: a etiqueta não pode ser refeita; recrie o índice no programa que o "
       "criou"},
      {"RECNO() in a condition",
       [&](std::string* b) { SetExpression(b, at["ATIVOS"], "UPPER(NOME)", "RECNO() > 10"); }, ""},
      {"FOR not logical",
       [&](std::string* b) { SetExpression(b, at["ATIVOS"], "UPPER(NOME)", "SETOR"); },
       "fox2memo: etiqueta ATIVOS do índice: a condição FOR \"SETOR\" não é verdadeira nem falsa: "
       "índice danificado; recrie o índice no programa que o criou"},
      {"character key length", [&](std::string* b) { u16(b, at["CODIGO"] + 12, 7); },
       "fox2memo: etiqueta CODIGO do índice: o tamanho da chave, 7 bytes, não é o da expressão, "
       "que dá texto de 6 bytes"},
      {"numeric key length", [&](std::string* b) { u16(b, at["QTDE"] + 12, 4); },
       "fox2memo: etiqueta QTDE do índice: o tamanho da chave, 4 bytes, não é o da expressão, que "
       "dá número de 8 bytes"},
      {"key length out of range", [&](std::string* b) { u16(b, at["NOME"] + 12, 300); },
       "fox2memo: etiqueta NOME do índice: o tamanho da chave, 300 bytes, está fora do que o "
       "formato admite; índice danificado: recrie o índice no programa que o criou"},
      {"truncated inside a page", [&](std::string* b) { b->resize(15000); },
       "fox2memo: arquivo de índice: tem 15000 bytes, o que não é o tamanho de um índice"},
      {"truncated at a page", [&](std::string* b) { b->resize(last_root); },
       "fox2memo: etiqueta ATIVOS do índice: raiz: a página 0x3A00 fica além do fim do arquivo"},
      {"root not a page", [&](std::string* b) { u32(b, at["NOME"], 0x1234); },
       "fox2memo: etiqueta NOME do índice: raiz: o ponteiro 0x1234 não aponta para o início de "
       "uma página; índice danificado: recrie o índice no programa que o criou"},
      {"root not marked", [&](std::string* b) { u8(b, RootOf(*b, at["SETCOD"]), 2); },
       "fox2memo: etiqueta SETCOD do índice: a raiz da árvore não está marcada como raiz"},
      {"tag list outside", [&](std::string* b) { u32(b, 0, 0x10000); },
       "fox2memo: arquivo de índice: lista de etiquetas: a página 0x10000 fica além do fim do "
       "arquivo"},
  };
  ScratchDir dir;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::string bytes = original;
    c.patch(&bytes);
    std::string path = dir / "t.cdx";
    WriteFile(path, bytes);
    std::unique_ptr<File> f = OpenFile(path, File::Mode::kReadWrite);
    std::string message;
    try {
      CdxIndex::Load(*f, records.schema, "fox2memo");
    } catch (const TableError& e) {
      message = e.what();
    }
    if (c.message.empty()) {
      EXPECT_EQ(message, "");
    } else {
      EXPECT_EQ(message.substr(0, c.message.size()), c.message);
    }
    f.reset();
    EXPECT_TRUE(ReadFile(path) == bytes) << "file changed";
  }
}

}  // namespace
}  // namespace importador
