#include "import/verify.h"

#include <algorithm>
#include <exception>
#include <map>
#include <memory>

#include "import/export_reader.h"
#include "import/line_converter.h"
#include "import/line_failure.h"
#include "import/record_lines.h"
#include "import/repeated_key.h"
#include "kit/ascii.h"
#include "kit/error.h"
#include "kit/utf8.h"
#include "platform/codepage.h"
#include "platform/file.h"
#include "tables/cdx/cdx.h"
#include "tables/dbf/code_page_mark.h"
#include "tables/dbf/header.h"

namespace importador {

namespace {

// True when every byte above 127 of `text` belongs to a well-formed UTF-8 sequence of two to
// four bytes, and there is at least one: text written as UTF-8. Text in a single-byte code
// page rarely has that form (an accented letter is followed by an ordinary one).
bool LooksUtf8(std::string_view text) {
  bool any = false;
  for (size_t i = 0; i < text.size();) {
    if (static_cast<unsigned char>(text[i]) < 0x80) {
      i++;
      continue;
    }
    char32_t cp;
    if (!DecodeUtf8(text, &i, &cp)) return false;
    any = true;
  }
  return any;
}

// Whether the file at `path` is a table: named so, or beginning with a table's header.
bool IsTableFile(const std::string& path) {
  if (EndsWithIgnoringAsciiCase(path, ".dbf")) return true;
  try {
    FileStatus status;
    std::unique_ptr<File> file = File::Open(path, File::Mode::kReadToEnd, &status);
    if (!file) return false;
    std::string head(kMaxHeaderBytes, '\0');
    head.resize(file->ReadAt(0, head.data(), head.size()));
    ParseTableHeader(head, file->Size(), path);
    return true;
  } catch (const std::exception&) {
    return false;
  }
}

// Gathers, line by line, what makes a file look like the wrong kind of file.
class WrongFileSigns {
 public:
  WrongFileSigns(const Stage& stage, std::string path)
      : stage_(stage), path_(std::move(path)), expected_(LineLength(*stage.layout)) {}

  void Line(uint64_t number, std::string_view text, uint64_t length, bool ended) {
    if (LooksUtf8(text) || (number == 1 && text.starts_with("\xEF\xBB\xBF"))) {
      if (utf8_.lines++ == 0) utf8_.line = number;
    }
    if (length != expected_) {
      for (const Stage& other : Stages()) {
        if (other.index == stage_.index || LineLength(*other.layout) != length) continue;
        FileWarning& w = other_[other.index];
        if (w.lines++ == 0) w.line = number;
      }
    }
    last_ = {number, length, ended};
  }

  void Finish(const WarningFn& warn) {
    if (IsTableFile(path_)) warn(Make(FileWarning::Kind::kTableFile, {}));
    if (utf8_.lines > 0) warn(Make(FileWarning::Kind::kUtf8, utf8_));
    for (const auto& [other, w] : other_) {
      FileWarning o = Make(FileWarning::Kind::kOtherLayout, w);
      o.other = &Stages()[other];
      warn(o);
    }
    if (last_.number > 0 && !last_.ended && last_.length < expected_) {
      FileWarning w = Make(FileWarning::Kind::kLastLineShort, {});
      w.line = last_.number;
      w.lines = 1;
      w.length = last_.length;
      warn(w);
    }
  }

 private:
  FileWarning Make(FileWarning::Kind kind, const FileWarning& counts) const {
    FileWarning w = counts;
    w.kind = kind;
    w.path = path_;
    w.expected = expected_;
    return w;
  }

  struct Last {
    uint64_t number = 0;
    uint64_t length = 0;
    bool ended = true;
  };
  const Stage& stage_;
  const std::string path_;
  const uint64_t expected_;
  FileWarning utf8_{};
  std::map<int, FileWarning> other_;  // by the other stage's index
  Last last_;
};

// The import opens the table's files for writing, the check only for reading: a file the
// import could not write is refused here in the words the import would use.
void CheckWritable(const Table& table) {
  const std::string full = table.FullPath();
  auto check = [&](const std::string& path, const std::string& what) {
    FileStatus st;
    if (File::Open(path, File::Mode::kReadWrite, &st) || st.code != FileStatus::kAccessDenied)
      return;
    std::string reason = OpenFailureReason(path, st);
    if (!what.empty()) reason = what + " " + AbsolutePath(path) + ": " + reason;
    throw TableError("Unable to open table: " + full + " (" + reason + ")");
  };
  check(full, "");
  const char* memo_kind = table.schema().memo_kind();
  if (*memo_kind != '\0') check(CompanionPath(full, memo_kind), "o arquivo de memo");
  if (table.schema().has_cdx()) check(CompanionPath(full, "cdx"), "o índice estrutural");
  // The new contents are written beside the table before they take its place.
  if (int error = CreateFilesError(DirectoryOf(full)); error != 0)
    throw TableError(NoNewFilesMessage(full, full + ".novo", error));
}

// The import copies the export file's bytes, which are in the system's ANSI code page, into
// the table as they are; a table marked with another code page will show them wrongly.
void WarnOfCodePage(const Table& table, const WarningFn& warn) {
  const uint8_t mark = table.schema().code_page;
  const int written = AnsiCodePage();
  const int named = DecodeCodePageMark(mark).code_page;
  if (mark == 0 || named == written) return;  // unmarked: the reading program asks
  FileWarning w{};
  w.kind = FileWarning::Kind::kTableCodePage;
  w.path = table.FullPath();
  w.mark = mark;
  w.table_code_page = named;
  w.written_code_page = written;
  warn(w);
}

}  // namespace

uint64_t VerifyExportFile(const Stage& stage, const std::string& export_path,
                          const ImportSettings& settings, const ProblemFn& report,
                          const ProgressFn& progress, const NoteFn& note, const WarningFn& warn) {
  // The files are opened in the import's order: the export file, then the table.
  std::unique_ptr<ExportReader> reader;
  StageTable stage_table(stage, export_path, settings);
  Table& table = stage_table.table();
  try {
    reader = std::make_unique<ExportReader>(export_path);
    reader->KeepOnly(LineLength(*stage.layout));
    RefuseWorkFileAsExport(table, export_path);
    // Shared and never posted to: the table's files are only read.
    TableSettings shared = settings.tables;
    shared.Exclusive = false;
    table.Open(shared);
    CheckWritable(table);
    if (note && !table.swap_note().empty()) note(table.swap_note());
    if (warn) WarnOfCodePage(table, warn);
  } catch (const std::exception& e) {
    report(FileFailureOf(e, export_path));
    return 1;
  }

  const Layout& layout = *stage.layout;
  WrongFileSigns signs(stage, export_path);
  // Each line is converted as the import converts it, into a record that is never written;
  // every refused field of a line is listed, the first being the import's.
  const LineConverter converter(layout, table);
  std::string record(converter.record_length(), '\0');
  std::string scratch;
  LineOutcome outcome;
  uint64_t bad_lines = 0;
  // The keys a primary or candidate tag would refuse to hold twice, of the lines that
  // convert: those lines are the records the import would write.
  std::unique_ptr<CdxKeyCheck> keys = table.NewKeyCheck();
  RecordLines records;
  uint64_t posted = 0;  // as the import would post them, to meet the table's limit as it does
  bool too_large = false;
  const uint64_t progress_every = std::max<uint64_t>(settings.schedule.progress_every_lines, 1);
  std::string_view text;
  try {
    while (reader->Next(&text)) {
      uint64_t number = reader->line_number();
      if (progress && number % progress_every == 0) {
        progress({reader->bytes_done(), reader->size(), number});
      }
      if (text.empty()) continue;
      if (warn) signs.Line(number, text, reader->line_length(), reader->line_ended());
      if (!too_large) {
        std::string refusal = table.TableSizeRefusal(++posted);
        if (!refusal.empty()) {
          too_large = true;
          bad_lines++;
          report(LineFailure(TableError(refusal), export_path, number, text, layout, "", table));
        }
      }
      if (converter.WriteRecord(text, record.data(), &scratch, /*every_refusal=*/true, &outcome)) {
        if (keys) {
          records.Add(number);
          keys->Add(records.records(), record.data());
        }
        continue;
      }
      bad_lines++;
      for (const FieldRefusal& refusal : outcome.refusals) {
        report(LineFailure(TableError(refusal.message), export_path, number, text, layout,
                           converter.field_name(refusal.field), table));
        if (refusal.kind == FieldRefusal::Kind::kLookup) {
          table.Close();
          return bad_lines;
        }
      }
    }
  } catch (const std::exception& e) {
    // The export file could not be read to its end, or the system failed.
    report(FileFailureOf(e, export_path));
    bad_lines++;
  }
  if (keys) {
    for (const RepeatedKey& r : keys->Repeats()) {
      report(RepeatedKeyFailure(r, table.FullPath(), export_path, records));
      bad_lines++;
    }
  }
  if (progress) progress({reader->bytes_done(), reader->size(), reader->line_number(), true});
  table.Close();
  if (warn) signs.Finish(warn);
  return bad_lines;
}

}  // namespace importador
