// What a loaded table must hold, checked against the reference JSON of a fixture.
#ifndef IMPORTADOR_TESTS_SUPPORT_TABLE_EXPECT_H_
#define IMPORTADOR_TESTS_SUPPORT_TABLE_EXPECT_H_

#include <cstdint>
#include <filesystem>
#include <map>
#include <string>

namespace importador::testing {

// Every file under `dir` with its bytes, by path relative to `dir`.
std::map<std::string, std::string> Snapshot(const std::filesystem::path& dir);
// The records of the table at `dbf` must be those its reference JSON lists.
void ExpectRecordsOf(const std::filesystem::path& dbf, const std::filesystem::path& json_path);
// Every tag of the table's index must present the records in the reference's order, and the
// index must be sound.
void ExpectTagsOf(const std::filesystem::path& dbf, const std::filesystem::path& json_path);
uint32_t RecordCount(const std::filesystem::path& dbf);

}  // namespace importador::testing

#endif  // IMPORTADOR_TESTS_SUPPORT_TABLE_EXPECT_H_
