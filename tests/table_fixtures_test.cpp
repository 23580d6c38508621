// Tables made by another engine read back exactly as their JSON describes them.
#include <gtest/gtest.h>

#include "tables/table/table_reader.h"
#include "tests/support/test_files.h"

namespace importador {
namespace {

using testing::FixtureDir;
using testing::fs::path;

// Collects every .json file anywhere under the fixture folder. Sorting fixes the test's order, and
// so its failure traces, because directory iteration order is unspecified.
std::vector<path> FixtureTables() {
  std::vector<path> tables;
  for (auto& e : testing::fs::recursive_directory_iterator(FixtureDir()))
    if (e.path().extension() == ".json") tables.push_back(e.path());
  std::sort(tables.begin(), tables.end());
  return tables;
}

// Compares every header value, field descriptor and record of `dbf` with `json`.
void ExpectMatches(const std::string& dbf, const nlohmann::json& json) {
  TableReader reader(dbf);
  const TableSchema& s = reader.schema();
  const auto& h = json["header"];
  EXPECT_EQ(s.version, h["version"].get<int>());
  EXPECT_EQ(s.record_count, h["record_count"].get<uint32_t>());
  EXPECT_EQ(s.header_length, h["header_length"].get<int>());
  EXPECT_EQ(s.record_length, h["record_length"].get<int>());
  EXPECT_EQ(s.flags, h["flags"].get<int>());
  EXPECT_EQ(s.code_page, h["code_page"].get<int>());

  // This is an ASSERT rather than an EXPECT because the loop below indexes json["fields"][i] by
  // the schema's count, so a shorter JSON list would be read past its end.
  ASSERT_EQ(s.fields.size(), json["fields"].size());
  for (size_t i = 0; i < s.fields.size(); ++i) {
    const auto& jf = json["fields"][i];
    const FieldDef& f = s.fields[i];
    SCOPED_TRACE(f.name);
    EXPECT_EQ(f.name, jf["name"].get<std::string>());
    // The type is a single char. Wrapping it in a one-character string lets it compare with the
    // JSON string, for example 'C' against "C".
    EXPECT_EQ(std::string(1, f.type), jf["type"].get<std::string>());
    EXPECT_EQ(f.length, jf["length"].get<uint32_t>());
    EXPECT_EQ(f.decimals, jf["decimals"].get<int>());
    EXPECT_EQ(f.flags, jf["flags"].get<int>());
    EXPECT_EQ(f.offset, jf["offset"].get<uint32_t>());
    // The auto-increment counters are compared only for fields whose JSON carries them.
    if (jf.contains("autoinc_next")) {
      EXPECT_EQ(f.autoinc_next, jf["autoinc_next"].get<uint32_t>());
      EXPECT_EQ(f.autoinc_step, jf["autoinc_step"].get<int>());
    }
  }

  // With the counts equal, the records listed in the JSON are looked up by their own recno rather
  // than by position.
  ASSERT_EQ(json["records"].size(), s.record_count);
  for (const auto& jr : json["records"]) {
    uint32_t recno = jr["recno"].get<uint32_t>();
    SCOPED_TRACE("record " + std::to_string(recno));
    std::string rec = reader.Record(recno);
    // The first byte of a record is its deletion flag, and '*' marks a deleted record.
    EXPECT_EQ(rec[0] == '*', jr["deleted"].get<bool>());
    for (const FieldDef& f : s.fields) {
      // System fields are not compared with the JSON values.
      if (f.is_system()) continue;
      SCOPED_TRACE(f.name);
      const auto& expected = jr["values"][f.name];
      std::optional<std::string> value = reader.Value(rec, f);
      // A JSON null means the reader must return no value at all, which is not the same as an
      // empty string.
      if (expected.is_null()) {
        EXPECT_FALSE(value.has_value());
      } else {
        ASSERT_TRUE(value.has_value());
        // The JSON holds UTF-8 text while the reader returns the table's bytes, so the expected
        // text is converted to CP1252 first.
        EXPECT_EQ(*value, testing::Utf8ToCp1252(expected.get<std::string>()));
      }
    }
  }
}

TEST(TableFixtures, EveryTableReadsAsItsJsonSays) {
  std::vector<path> tables = FixtureTables();
  // A missing or empty fixture folder would otherwise make the loop below run zero times and pass.
  ASSERT_GE(tables.size(), 14u);
  for (const path& json_path : tables) {
    SCOPED_TRACE(json_path.string());
    nlohmann::json json = testing::ReadJson(json_path);
    // The table file named in the JSON is resolved against the JSON file's own folder.
    ExpectMatches((json_path.parent_path() / json["file"].get<std::string>()).string(), json);
  }
}

}  // namespace
}  // namespace importador
