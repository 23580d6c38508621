// Indexes rebuilt in bulk from the records of a table: they keep the order of the files
// another engine wrote, pass the checker, match the reference nodes and keep the old headers.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <memory>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "kit/coding.h"
#include "tables/cdx/build.h"
#include "tables/cdx/cdx.h"
#include "tables/cdx/format.h"
#include "tables/cdx/keys.h"
#include "tables/expr/expr.h"
#include "tests/support/cdx_check.h"
#include "tests/support/cdx_fixtures.h"
#include "tests/support/test_files.h"

namespace importador {
namespace {

using testing::CheckOptionsFor;
using testing::ExpectTagsMatch;
using testing::Fixture;
using testing::Join;
using testing::KeyText;
using testing::LeafOffsets;
using testing::OpenIndex;
using testing::ReadFile;
using testing::Rebuild;
using testing::Records;
using testing::RootOf;
using testing::ScratchDir;
using testing::WriteFile;

TEST(CdxBuild, RebuiltFixturesKeepTheirOrderAndPassTheChecker) {
  ScratchDir dir;
  for (const char* table : testing::IndexedTables()) {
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
  for (const char* table : testing::IndexedTables()) {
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

}  // namespace
}  // namespace importador
