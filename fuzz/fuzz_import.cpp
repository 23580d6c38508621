// Drives a whole stage of the import over arbitrary tables and export files, and checks the
// outcome the operator relies on:
//  - a refusal is an ImportError, and every file is as it was, byte for byte, none added;
//  - a load leaves the table's files readable by the table reader, index included, with one
//    record for every non-empty line, and adds no file but the previous generation's;
//  - the check (--verificar) finds a problem exactly when the import fails, and its first
//    report is the import's failure in the same words.
// Anything else (another exception, a crash, a hang) is a finding.
//
// Input: byte 0 picks the stage, byte 1 the decimal separator; then the .dbf, optionally
// "#FPT#" and the memo file, "#CDX#" and the structural index, and "#TXT#" and the export file.
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <string_view>

#include "fuzz/fuzz_files.h"
#include "import/import_error.h"
#include "import/import_run.h"
#include "import/verify.h"
#include "kit/error.h"
#include "platform/file.h"
#include "tables/cdx/cdx.h"
#include "tables/table/generation.h"
#include "tables/table/table_reader.h"
#include "tests/support/fixed_clock.h"

namespace {

namespace fs = std::filesystem;
using importador::ImportError;
using importador::fuzz::kIndexMark;
using importador::fuzz::kMemoMark;
using importador::fuzz::kTextMark;
using importador::fuzz::Read;
using importador::fuzz::WorkDir;
using importador::fuzz::Write;

std::map<std::string, std::string> Snapshot(const fs::path& dir) {
  std::map<std::string, std::string> files;
  for (const auto& e : fs::directory_iterator(dir))
    files[e.path().filename().string()] = Read(e.path());
  return files;
}

// Cuts `input` at the last `mark`: the part after it goes to *tail.
bool CutAt(std::string_view* input, std::string_view mark, std::string_view* tail) {
  size_t at = input->find(mark);
  if (at == std::string_view::npos) return false;
  *tail = input->substr(at + mark.size());
  *input = input->substr(0, at);
  return true;
}

// Non-empty lines by the line rules, counted plainly.
uint64_t Records(std::string_view bytes) {
  size_t eof = bytes.find('\x1A');
  if (eof != std::string_view::npos) bytes = bytes.substr(0, eof);
  uint64_t records = 0;
  bool any = false;
  for (char c : bytes) {
    if (c == '\n') {
      records += any;
      any = false;
    } else if (c != '\r') {
      any = true;
    }
  }
  return records + any;
}

void CheckLoaded(const std::string& dbf, const std::string& cdx, uint64_t records) {
  importador::TableReader reader(dbf);
  if (reader.record_count() != records) std::abort();
  for (uint32_t recno = 1; recno <= reader.record_count(); ++recno) {
    std::string record = reader.Record(recno);
    for (const importador::FieldDef& f : reader.schema().fields) reader.Value(record, f);
  }
  if (!reader.schema().has_cdx()) return;
  importador::FileStatus st;
  auto file = importador::File::Open(cdx, importador::File::Mode::kReadShared, &st);
  if (!file) std::abort();
  auto index = importador::CdxIndex::Load(*file, reader.schema(), dbf);
  // A tag with a condition or unique keys holds fewer records than the table, never more.
  for (size_t tag = 0; tag < index->tags().size(); ++tag) {
    if (index->TagOrder(tag).size() > records) std::abort();
    index->TagKeys(tag);
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 2) return 0;
  const auto& stages = importador::Stages();
  const importador::Stage& stage = stages[data[0] % stages.size()];
  std::string_view input(reinterpret_cast<const char*>(data) + 2, size - 2);
  std::string_view text, cdx, memo;
  bool has_text = CutAt(&input, kTextMark, &text);
  bool has_cdx = CutAt(&input, kIndexMark, &cdx);
  bool has_memo = CutAt(&input, kMemoMark, &memo);

  static const WorkDir work("importador-fuzz-import-");
  const fs::path& dir = work.path();
  std::error_code ec;
  for (const auto& e : fs::directory_iterator(dir)) fs::remove_all(e.path(), ec);
  const std::string base = fs::path(stage.table_file).stem().string();
  const std::string dbf = (dir / stage.table_file).string();
  const std::string export_path = (dir / "exportado.txt").string();
  Write(dbf, input);
  if (has_memo) {
    Write(dir / (base + ".fpt"), memo);
    Write(dir / (base + ".dbt"), memo);
  }
  if (has_cdx) Write(dir / (base + ".cdx"), cdx);
  if (has_text) Write(export_path, text);
  const auto before = Snapshot(dir);

  importador::ImportSettings settings;
  settings.data_dir = dir.string();
  settings.tables.decimal_separator = (data[1] & 1) != 0 ? ',' : '.';
  static const importador::FixedClock clock({.year = 2024, .month = 6, .day = 1});
  settings.tables.clock = &clock;

  std::string first_problem;
  uint64_t problems = importador::VerifyExportFile(
      stage, export_path, settings,
      [&](const ImportError& e) {
        if (first_problem.empty())
          first_problem = std::string(e.what()) + "@" + std::to_string(e.line());
      },
      nullptr, nullptr, [](const importador::FileWarning&) {});
  if (Snapshot(dir) != before) std::abort();  // the check changed something

  bool loaded = false;
  try {
    importador::LoadStage(stage, export_path, settings, nullptr);
    loaded = true;
  } catch (const ImportError& e) {
    if (Snapshot(dir) != before) std::abort();  // a refusal must leave every file alone
    if (problems == 0) std::abort();            // the check let it pass
    if (first_problem != std::string(e.what()) + "@" + std::to_string(e.line())) std::abort();
  }
  if (loaded) {
    if (problems != 0) std::abort();  // the check refused what the import loaded
    // Every file is still there; the only new ones are the replaced files kept as the
    // previous generation and the record of the import.
    auto after = Snapshot(dir);
    for (const auto& [name, bytes] : before)
      if (after.count(name) == 0) std::abort();
    for (const auto& [name, bytes] : after) {
      if (before.count(name) != 0) continue;
      const std::string kept = importador::kPreviousSuffix;
      bool previous =
          name.ends_with(kept) && before.count(name.substr(0, name.size() - kept.size())) != 0;
      bool record = fs::path(importador::GenerationRecordOf(dbf)).filename() == name;
      if (!previous && !record) std::abort();  // a stray file
    }
    try {
      CheckLoaded(dbf, (dir / (base + ".cdx")).string(), Records(text));
    } catch (const importador::TableError&) {
      std::abort();  // the loaded table does not read back
    }
  }
  return 0;
}
