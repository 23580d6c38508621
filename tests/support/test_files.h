// Files and fixtures for tests: scratch directories, copies of fixture tables, whole-file reads.
#ifndef IMPORTADOR_TESTS_SUPPORT_TEST_FILES_H_
#define IMPORTADOR_TESTS_SUPPORT_TEST_FILES_H_

#include <cstdint>
#include <filesystem>
#include <nlohmann/json.hpp>
#include <string>

namespace importador::testing {

namespace fs = std::filesystem;

// A path the build system gave (a host path) as this program must name it.
fs::path HostPath(const std::string& path);
// The tests' fixture directory (tests/fixtures).
fs::path FixtureDir();
// The release's version as the VERSION file of the source tree gives it, such as "1.0.0.1":
// what every program must show.
std::string SourceVersion();
// A new empty directory, removed when the object goes.
class ScratchDir {
 public:
  ScratchDir();
  ~ScratchDir();
  const fs::path& path() const { return path_; }
  std::string operator/(const std::string& name) const { return (path_ / name).string(); }

 private:
  fs::path path_;
};

// Copies a fixture file or directory (relative to FixtureDir) into `to`, writable.
void CopyFixture(const std::string& relative, const fs::path& to);
std::string ReadFile(const fs::path& path);
// Little-endian bytes, as table headers store their numbers.
std::string U16(uint16_t v);
std::string U32(uint32_t v);
void WriteFile(const fs::path& path, const std::string& bytes);
nlohmann::json ReadJson(const fs::path& path);
// An employee export file of `lines` lines (at most 99999), made from the fixture's lines with
// new codes, each its own.
std::string EmployeeExport(int lines);
// UTF-8 text (as the fixtures' JSON gives it) back to Windows-1252 bytes.
std::string Utf8ToCp1252(const std::string& utf8);

}  // namespace importador::testing

#endif  // IMPORTADOR_TESTS_SUPPORT_TEST_FILES_H_
