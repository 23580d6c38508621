// Index fixtures for the tests of the structural index: the fixture tables that carry an
// index, their records read straight from the .dbf, an index opened or rebuilt from them, and
// the raw bytes of its trees read without the engine.
#ifndef IMPORTADOR_TESTS_SUPPORT_CDX_FIXTURES_H_
#define IMPORTADOR_TESTS_SUPPORT_CDX_FIXTURES_H_

#include <cstdint>
#include <memory>
#include <nlohmann/json.hpp>
#include <span>
#include <string>
#include <vector>

#include "platform/file.h"
#include "tables/cdx/cdx.h"
#include "tables/dbf/header.h"
#include "tests/support/cdx_check.h"

namespace importador::testing {

// The fixture tables (without extension, under FixtureDir) that have a .cdx and a .json of
// what their tags hold.
std::span<const char* const> IndexedTables();

// The fixture file of `table` with `extension` (".dbf", ".cdx", ".json").
std::string Fixture(const std::string& table, const char* extension);

// Opens `path`; throws when it cannot.
std::unique_ptr<File> OpenFile(const std::string& path, File::Mode mode);

// A table's schema and raw records, read straight from its .dbf.
struct Records {
  explicit Records(const std::string& dbf_path);
  TableSchema schema;
  std::vector<std::string> rows;
};

// An index and the file it reads from.
struct OpenIndex {
  OpenIndex(const std::string& cdx_path, const TableSchema& schema, const std::string& name);
  std::unique_ptr<File> file;
  std::unique_ptr<CdxIndex> index;
};

// Builds a new index for `rows` with the tags of `index`; returns the file's bytes.
std::string Rebuild(const CdxIndex& index, const std::vector<std::string>& rows,
                    const std::string& out_path);

// The checker's options for the tags of `index` (each tag's pad byte).
CdxCheckOptions CheckOptionsFor(const CdxIndex& index);

// The lines, each ended by a line feed: a list of problems shown whole in a failure.
std::string Join(const std::vector<std::string>& lines);

// A stored key as the fixtures' JSON writes it.
std::string KeyText(const CdxTag& tag, const std::string& key);

// Every tag of `index` presents the records (and, with `keys_too`, the keys) the JSON lists.
void ExpectTagsMatch(CdxIndex& index, const nlohmann::json& json, bool keys_too);

// Offsets of the leaves of a tree, left to right, read from raw bytes.
std::vector<uint32_t> LeafOffsets(const std::string& bytes, uint32_t root, uint16_t key_length);

// The root page of the tag whose header is at `header_offset`, read from raw bytes.
uint32_t RootOf(const std::string& bytes, uint32_t header_offset);

}  // namespace importador::testing

#endif  // IMPORTADOR_TESTS_SUPPORT_CDX_FIXTURES_H_
