/*
 * Checks a table on disk against the reference JSON of its fixture. It compares the record count,
 * each record's deletion flag and every field's value converted to Windows-1252. It then compares
 * each index tag's name and record order, and runs a structural check over the .cdx. Snapshot
 * captures a whole directory so a test can compare it before and after an operation.
 */
#include "tests/support/table_expect.h"

#include <gtest/gtest.h>

#include <memory>

#include "platform/file.h"
#include "tables/cdx/cdx.h"
#include "tables/table/table.h"
#include "tables/table/table_reader.h"
#include "tests/support/cdx_check.h"
#include "tests/support/test_files.h"

namespace importador::testing {

std::map<std::string, std::string> Snapshot(const fs::path& dir) {
  std::map<std::string, std::string> files;
  for (const auto& e : fs::recursive_directory_iterator(dir)) {
    if (e.is_regular_file()) {
      // Keys use generic_string, so separators are '/' on every platform and two snapshots compare
      // equal whatever the host.
      files[fs::relative(e.path(), dir).generic_string()] = ReadFile(e.path());
    }
  }
  return files;
}

void ExpectRecordsOf(const fs::path& dbf, const fs::path& json_path) {
  nlohmann::json json = ReadJson(json_path);
  TableReader reader(dbf.string());
  // ASSERT stops the test on a count mismatch, which keeps json["records"][recno - 1] in range
  // below.
  ASSERT_EQ(reader.record_count(), json["records"].size()) << dbf;
  // Record numbers start at 1; the JSON array starts at 0.
  for (uint32_t recno = 1; recno <= reader.record_count(); recno++) {
    const nlohmann::json& want = json["records"][recno - 1];
    std::string record = reader.Record(recno);
    // A record's first byte is its deletion flag: '*' means deleted.
    EXPECT_EQ(record[0] == '*', want["deleted"].get<bool>());
    for (const FieldDef& f : reader.schema().fields) {
      // A null value is compared as the text "NULL", so the JSON must give that string for it.
      EXPECT_EQ(reader.Value(record, f).value_or("NULL"),
                Utf8ToCp1252(want["values"][f.name].get<std::string>()))
          << dbf.filename() << " #" << recno << " " << f.name;
    }
  }
}

void ExpectTagsOf(const fs::path& dbf, const fs::path& json_path) {
  nlohmann::json json = ReadJson(json_path);
  TableReader reader(dbf.string());
  fs::path cdx = CompanionPath(dbf.string(), "cdx");  // under whatever letter case it has
  FileStatus st;
  std::unique_ptr<File> file = File::Open(cdx.string(), File::Mode::kReadShared, &st);
  ASSERT_TRUE(file) << cdx;
  std::unique_ptr<CdxIndex> index = CdxIndex::Load(*file, reader.schema(), dbf.string());
  // Asserting the count first keeps tags()[i] in range in the loop.
  ASSERT_EQ(index->tags().size(), json["tags"].size());
  for (size_t i = 0; i < json["tags"].size(); i++) {
    const nlohmann::json& tag = json["tags"][i];
    EXPECT_EQ(index->tags()[i].name, tag["name"].get<std::string>());
    EXPECT_EQ(index->TagOrder(i), tag["recnos"].get<std::vector<uint32_t>>())
        << dbf.filename() << " tag " << tag["name"];
  }
  // CheckCdx returns the problems it finds; an empty vector means none.
  EXPECT_EQ(CheckCdx(ReadFile(cdx)), std::vector<std::string>()) << cdx;
}

uint32_t RecordCount(const fs::path& dbf) {
  return TableReader(dbf.string()).record_count();
}

}  // namespace importador::testing
