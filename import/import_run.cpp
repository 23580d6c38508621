#include "import/import_run.h"

#include <algorithm>
#include <array>
#include <chrono>
#include <exception>

#include "import/batch_converter.h"
#include "import/export_reader.h"
#include "import/file_look.h"
#include "import/import_error.h"
#include "import/line_converter.h"
#include "import/line_failure.h"
#include "import/line_loader.h"
#include "import/record_lines.h"
#include "import/repeated_key.h"
#include "import/texts.h"
#include "platform/file.h"
#include "tables/table/generation.h"

namespace importador {

namespace {

// Where a stage stands, for the failure's annotation.
struct Position {
  uint64_t line = 0;
  const char* field = nullptr;  // as the layout names it
  std::string text;             // the line that failed, kept for the failure's message
  RecordLines records;          // the line of every record posted
};

// Lines are taken in batches: the batch converter turns those that convert cleanly into
// records on two threads, and they are posted in file order; any other line goes the
// one-line path, which posts it with its memo texts or fails exactly as the run must. The
// next batch is read while the helper converts the current one (sizes in LoadSchedule).
constexpr size_t kBatchBytes = 4 << 20;  // records of a batch, at most: wide tables take fewer

// A batch with the texts its lines view and the numbers of those lines in the file.
struct ReadBatch {
  std::string text;
  std::vector<uint64_t> numbers;
  std::string records;
  std::vector<uint8_t> ok;
  LineBatch lines;
};

// Reads up to `max_lines` non-empty lines into `batch`. Returns false once the file has no
// more lines to give.
bool ReadLines(ExportReader* reader, size_t max_lines, uint64_t progress_every,
               const ProgressFn& progress, ReadBatch* batch) {
  batch->text.clear();
  batch->numbers.clear();
  batch->lines.lines.clear();
  std::vector<size_t> starts;
  starts.reserve(max_lines);
  bool more = true;
  std::string_view text;
  while (batch->numbers.size() < max_lines && (more = reader->Next(&text))) {
    if (progress && reader->line_number() % progress_every == 0) {
      progress({reader->bytes_done(), reader->size(), reader->line_number()});
    }
    if (text.empty()) continue;
    starts.push_back(batch->text.size());
    batch->text.append(text);
    batch->numbers.push_back(reader->line_number());
  }
  const std::string_view all(batch->text);
  for (size_t i = 0; i < starts.size(); i++) {
    size_t end = i + 1 < starts.size() ? starts[i + 1] : all.size();
    batch->lines.lines.push_back(all.substr(starts[i], end - starts[i]));
  }
  return more;
}

uint64_t LoadLines(ExportReader* reader, Table* table, const Layout& layout,
                   const LoadSchedule& schedule, Position* at, const ProgressFn& progress) {
  const LineConverter converter(layout, *table);
  const size_t length = converter.record_length();
  const size_t batch_lines = std::max<size_t>(
      1, std::min(schedule.batch_lines, std::max<size_t>(kBatchBytes / length, 16)));
  const uint64_t progress_every = std::max<uint64_t>(schedule.progress_every_lines, 1);
  // Two batches: one converting, one being read. Declared before the converter, whose helper
  // must be gone before they are.
  ReadBatch batches[2];
  for (ReadBatch& b : batches) {
    b.records.assign(batch_lines * length, '\0');
    b.ok.assign(batch_lines, 0);
    b.lines.records = b.records.data();
    b.lines.ok = b.ok.data();
  }
  BatchConverter batch(converter);
  LineLoader one_line(converter, table);
  uint64_t loaded = 0;
  at->line = 0;  // a failure while reading names no line already loaded
  size_t next_lines = std::clamp<size_t>(schedule.first_batch_lines, 1, batch_lines);
  bool more = ReadLines(reader, next_lines, progress_every, progress, &batches[0]);
  if (!batches[0].lines.lines.empty()) batch.Start(&batches[0].lines);
  for (size_t cur = 0; !batches[cur].lines.lines.empty(); cur = 1 - cur) {
    ReadBatch& now = batches[cur];
    ReadBatch& next = batches[1 - cur];
    // A failure to read the next batch is reported after this batch's lines are posted: a line
    // of this batch that fails is the failure reported, as when a batch is read only once the
    // one before it is posted. (Within one batch, a failure to read it comes first.)
    std::exception_ptr read_failure;
    next.lines.lines.clear();
    if (more) {
      try {
        next_lines = std::min(next_lines * 2, batch_lines);
        more = ReadLines(reader, next_lines, progress_every, progress, &next);
      } catch (...) {
        read_failure = std::current_exception();  // ReadLines left no lines in `next`
      }
      if (!next.lines.lines.empty()) batch.Start(&next.lines);
    }
    batch.Finish(&now.lines);
    for (size_t i = 0; i < now.lines.lines.size(); i++) {
      at->line = now.numbers[i];
      at->records.Add(at->line);
      if (now.ok[i]) {
        table->PostRecord(&now.records[i * length]);
      } else {
        try {
          one_line.Load(now.lines.lines[i], &at->field);
        } catch (...) {
          at->text = now.lines.lines[i];  // the batch's texts go with this function
          throw;
        }
      }
      loaded++;
    }
    at->line = 0;
    if (read_failure) std::rethrow_exception(read_failure);
  }
  if (progress) progress({reader->bytes_done(), reader->size(), reader->line_number(), true});
  return loaded;
}

}  // namespace

namespace {

// Every file that loading the table at `dbf` writes, renames or removes.
std::vector<std::string> FilesALoadTouches(const std::string& dbf) {
  std::vector<std::string> taken = WorkFilesOf(dbf);
  for (const char* ext : {"dbf", "fpt", "dbt", "cdx"}) {
    taken.push_back(CompanionPath(dbf, ext));
    taken.push_back(CompanionPath(dbf, ext) + kPreviousSuffix);
  }
  taken.push_back(GenerationRecordOf(dbf));
  return taken;
}

}  // namespace

void RefuseExportFilesTheRunTouches(const ImportSettings& settings,
                                    const std::array<std::string, 4>& export_files) {
  for (size_t writer = 0; writer < Stages().size(); writer++) {
    if (export_files[writer].empty()) continue;
    std::string dbf;
    try {
      StageTable stage_table(Stages()[writer], export_files[writer], settings);
      dbf = stage_table.table().Locate();
    } catch (const std::exception&) {
      continue;  // no table: that stage fails at its turn, writing nothing
    }
    for (const std::string& path : FilesALoadTouches(dbf)) {
      for (size_t reader = 0; reader < Stages().size(); reader++) {
        const std::string& export_path = export_files[reader];
        if (reader == writer || export_path.empty() || !SameFile(path, export_path)) continue;
        throw ImportError("O arquivo de exportação " + AbsolutePath(export_path) + " (" +
                              Stages()[reader].table_file + ") é o arquivo " + AbsolutePath(path) +
                              ", que a carga de " + AbsolutePath(dbf) +
                              " nesta mesma importação grava, renomeia ou apaga: ele seria "
                              "perdido. Renomeie ou mova o arquivo e informe-o de novo. Nada foi "
                              "alterado",
                          export_path, 0, "");
      }
    }
  }
}

void RefuseWorkFileAsExport(const Table& table, const std::string& export_path) {
  std::string dbf = table.Locate();
  for (const std::string& path : FilesALoadTouches(dbf)) {
    if (SameFile(path, export_path))
      throw ImportError(WorkFileAsExportText(AbsolutePath(export_path), AbsolutePath(dbf)),
                        export_path, 0, "");
  }
}

StageReport LoadStage(const Stage& stage, const std::string& export_path,
                      const ImportSettings& settings, const ProgressFn& progress) {
  auto start = std::chrono::steady_clock::now();
  ExportReader reader(export_path);
  reader.KeepOnly(LineLength(*stage.layout));
  StageTable stage_table(stage, export_path, settings);
  Table& table = stage_table.table();
  StageReport report;
  report.export_path = export_path;
  Position at;
  try {
    RefuseWorkFileAsExport(table, export_path);
    TableSettings exclusive = settings.tables;
    exclusive.Exclusive = true;
    table.Open(exclusive);
    report.note = table.swap_note();
    report.table_path = table.FullPath();
    table.StartReplace();
    report.records = LoadLines(&reader, &table, *stage.layout, settings.schedule, &at, progress);
    table.CommitReplace(/*keep_open=*/false);
    if (!report.note.empty())
      report.note +=
          "\nEsta importação substituiu em seguida todos os arquivos da tabela, que "
          "agora estão completos.";
    if (!table.commit_note().empty())
      report.note += (report.note.empty() ? "" : "\n") + table.commit_note();
  } catch (const std::exception& e) {
    const auto* repeat = dynamic_cast<const DuplicateKeyError*>(&e);
    ImportError error =
        repeat != nullptr
            ? RepeatedKeyFailure(repeat->repeat(), report.table_path, export_path, at.records)
            : LineFailure(e, export_path, at.line, at.text, *stage.layout,
                          at.field != nullptr ? at.field : "", table);
    // Closing drops the half-built contents, so the table keeps its files as they were.
    try {
      table.Close();
    } catch (const std::exception&) {
      // The first failure is the one worth reporting.
    }
    // What opening the table found of an earlier, interrupted import is reported even so.
    if (report.note.empty()) throw error;
    ImportError with_note(std::string(error.what()) + "\n" + report.note, error.file(),
                          error.line(), error.field());
    with_note.set_file_text(error.file_text());
    with_note.set_other_separator(error.other_separator());
    throw with_note;
  }
  report.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  return report;
}

void RunImport(const ImportSettings& settings, ImportUi* ui) {
  bool waiting = false;
  std::array<std::string, 4> chosen;
  for (const Stage& stage : Stages()) {
    std::string path;
    if (!ui->ChooseExportFile(stage, &path)) continue;
    // Asked before the stage begins: declining leaves everything as a declined dialog does.
    WrongFileSign sign = LookAtExportFile(stage, path, chosen);
    if (sign.kind != WrongFileSign::Kind::kNone && !ui->LoadDespiteLook(stage, path, sign))
      continue;
    chosen[static_cast<size_t>(stage.index)] = path;
    if (stage.index == 0) {
      ui->ShowWait(kWaitText);
      waiting = true;
    }
    StageReport report =
        LoadStage(stage, path, settings, [&](const StageProgress& p) { ui->Progress(stage, p); });
    ui->StageDone(stage, report);
  }
  if (waiting) ui->HideWait();
  ui->ShowMessage(kSuccessText);
}

}  // namespace importador
