// Opens arbitrary bytes as a table. The input is the .dbf, optionally followed by "#FPT#" and
// the memo file, and by "#CDX#" and the structural index, so that one input can pair a header
// with companions that disagree with it. Every outcome must be a table read to the end or a
// TableError, and opening must leave the files as they were.
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <string_view>

#include "fuzz/fuzz_files.h"
#include "kit/error.h"
#include "platform/file.h"
#include "tables/cdx/cdx.h"
#include "tables/table/table.h"
#include "tables/table/table_reader.h"

namespace {

namespace fs = std::filesystem;
using importador::TableError;
using importador::fuzz::kIndexMark;
using importador::fuzz::kMemoMark;
using importador::fuzz::Read;
using importador::fuzz::WorkDir;
using importador::fuzz::Write;

struct Parts {
  std::string_view dbf, memo, cdx;
  bool has_memo = false, has_cdx = false;
};

Parts Split(std::string_view input) {
  Parts p;
  size_t cut = input.find(kIndexMark);
  if (cut != std::string_view::npos) {
    p.cdx = input.substr(cut + kIndexMark.size());
    p.has_cdx = true;
    input = input.substr(0, cut);
  }
  cut = input.find(kMemoMark);
  if (cut != std::string_view::npos) {
    p.memo = input.substr(cut + kMemoMark.size());
    p.has_memo = true;
    input = input.substr(0, cut);
  }
  p.dbf = input;
  return p;
}

void ReadEverything(const std::string& dbf) {
  importador::TableReader reader(dbf);
  const importador::TableSchema& schema = reader.schema();
  for (uint32_t recno = 1; recno <= reader.record_count(); ++recno) {
    std::string record = reader.Record(recno);
    for (const importador::FieldDef& f : schema.fields) reader.Value(record, f);
  }
}

void WalkIndex(const std::string& dbf, const std::string& cdx) {
  importador::TableReader reader(dbf);
  importador::FileStatus st;
  auto file = importador::File::Open(cdx, importador::File::Mode::kReadShared, &st);
  if (!file || !reader.schema().has_cdx()) return;
  auto index = importador::CdxIndex::Load(*file, reader.schema(), dbf);
  for (size_t tag = 0; tag < index->tags().size(); ++tag) {
    index->TagOrder(tag);
    index->TagKeys(tag);
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  Parts parts = Split(std::string_view(reinterpret_cast<const char*>(data), size));
  static const WorkDir work("importador-fuzz-");
  const fs::path& dir = work.path();
  const std::string dbf = (dir / "t.dbf").string();
  std::error_code ec;
  for (const char* name : {"t.fpt", "t.dbt", "t.cdx"}) fs::remove(dir / name, ec);
  Write(dbf, parts.dbf);
  // The header decides which memo file it wants; offer the bytes under both names.
  if (parts.has_memo) {
    Write(dir / "t.fpt", parts.memo);
    Write(dir / "t.dbt", parts.memo);
  }
  if (parts.has_cdx) Write(dir / "t.cdx", parts.cdx);

  {
    importador::Table table("fuzz", {});
    table.TableName = dbf;
    try {
      table.Open({.Exclusive = true});
      table.Close();
    } catch (const TableError&) {
    }
  }
  // Opening and closing without writing must not change a byte.
  if (Read(dbf) != parts.dbf || (parts.has_memo && Read(dir / "t.fpt") != parts.memo) ||
      (parts.has_cdx && Read(dir / "t.cdx") != parts.cdx)) {
    std::abort();
  }
  try {
    ReadEverything(dbf);
  } catch (const TableError&) {
  }
  if (parts.has_cdx) {
    try {
      WalkIndex(dbf, (dir / "t.cdx").string());
    } catch (const TableError&) {
    }
  }
  return 0;
}
