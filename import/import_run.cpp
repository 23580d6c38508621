#include "import/import_run.h"

#include <algorithm>
#include <chrono>
#include <exception>

#include "import/batch_converter.h"
#include "import/export_reader.h"
#include "import/import_error.h"
#include "import/line_converter.h"
#include "import/line_failure.h"
#include "import/line_loader.h"
#include "platform/file.h"
#include "tables/generation.h"

namespace importador {

const char kWaitText[] = "Realizando Importações";
const char kSuccessText[] = "Importação Realizada com Sucesso!";

namespace {

constexpr uint64_t kProgressEveryLines = 4096;

// Where a stage stands, for the failure's annotation.
struct Position {
  uint64_t line = 0;
  const char* field = nullptr;  // as the layout names it
  std::string text;             // the line that failed, kept for the failure's message
};

// Lines are taken in batches: the batch converter turns those that convert cleanly into
// records on two threads, and they are posted in file order; any other line goes the
// one-line path, which posts it with its memo texts or fails exactly as the run must.
constexpr size_t kBatchLines = 4096;
constexpr size_t kBatchBytes = 4 << 20;  // records of a batch, at most: wide tables take fewer

uint64_t LoadLines(ExportReader* reader, Table* table, const Layout& layout, Position* at,
                   const ProgressFn& progress) {
  const LineConverter converter(layout, *table);
  BatchConverter batch(converter);
  LineLoader one_line(converter, table);
  const size_t length = converter.record_length();
  std::string text_bytes;
  std::vector<size_t> starts;
  std::vector<uint64_t> numbers;
  std::vector<std::string_view> lines;
  const size_t batch_lines = std::clamp<size_t>(kBatchBytes / length, 16, kBatchLines);
  std::string records(batch_lines * length, '\0');
  std::vector<uint8_t> ok(batch_lines);
  uint64_t loaded = 0;
  std::string_view text;
  bool more = true;
  while (more) {
    text_bytes.clear();
    starts.clear();
    numbers.clear();
    at->line = 0;  // a failure while reading names no line already loaded
    while (numbers.size() < batch_lines && (more = reader->Next(&text))) {
      if (progress && reader->line_number() % kProgressEveryLines == 0) {
        progress({reader->bytes_done(), reader->size(), reader->line_number()});
      }
      if (text.empty()) continue;
      starts.push_back(text_bytes.size());
      text_bytes.append(text);
      numbers.push_back(reader->line_number());
    }
    lines.clear();
    for (size_t i = 0; i < starts.size(); i++) {
      size_t end = i + 1 < starts.size() ? starts[i + 1] : text_bytes.size();
      lines.push_back(std::string_view(text_bytes).substr(starts[i], end - starts[i]));
    }
    batch.Convert(lines, records.data(), ok.data());
    for (size_t i = 0; i < lines.size(); i++) {
      at->line = numbers[i];
      if (ok[i]) {
        table->PostRecord(&records[i * length]);
      } else {
        try {
          one_line.Load(lines[i], &at->field);
        } catch (...) {
          at->text = lines[i];  // the batch's texts go with this function
          throw;
        }
      }
      loaded++;
    }
  }
  at->line = 0;
  if (progress) progress({reader->bytes_done(), reader->size(), reader->line_number(), true});
  return loaded;
}

}  // namespace

void RefuseWorkFileAsExport(const Table& table, const std::string& export_path) {
  std::string dbf = table.Locate();
  std::vector<std::string> taken = WorkFilesOf(dbf);
  for (const char* ext : {"dbf", "fpt", "dbt", "cdx"}) {
    taken.push_back(CompanionPath(dbf, ext));
    taken.push_back(CompanionPath(dbf, ext) + kPreviousSuffix);
  }
  taken.push_back(GenerationRecordOf(dbf));
  for (const std::string& path : taken) {
    if (SameFile(path, export_path))
      throw ImportError("The export file " + AbsolutePath(export_path) +
                            " has the name of a file that the import writes or removes beside "
                            "the table " +
                            AbsolutePath(dbf) +
                            "; rename or move it and choose it again. Nothing was changed",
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
    report.records = LoadLines(&reader, &table, *stage.layout, &at, progress);
    table.CommitReplace(/*keep_open=*/false);
  } catch (const std::exception& e) {
    ImportError error = LineFailure(e, export_path, at.line, at.text, *stage.layout,
                                    at.field != nullptr ? at.field : "", table);
    // Closing drops the half-built contents, so the table keeps its files as they were.
    try {
      table.Close();
    } catch (const std::exception&) {
      // The first failure is the one worth reporting.
    }
    // What opening the table found of an earlier, interrupted import is told even so.
    if (report.note.empty()) throw error;
    ImportError told(std::string(error.what()) + "\n" + report.note, error.file(), error.line(),
                     error.field());
    told.set_file_text(error.file_text());
    told.set_other_separator(error.other_separator());
    throw told;
  }
  report.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  return report;
}

void RunImport(const ImportSettings& settings, ImportUi* ui) {
  bool waiting = false;
  for (const Stage& stage : Stages()) {
    std::string path;
    if (!ui->ChooseExportFile(stage, &path)) continue;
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
