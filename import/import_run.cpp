#include "import/import_run.h"

#include <chrono>
#include <exception>

#include "import/export_reader.h"
#include "import/import_error.h"
#include "import/record_filler.h"

namespace importador {

const char kWaitText[] = "Realizando Importações";
const char kSuccessText[] = "Importação Realizada com Sucesso!";

namespace {

constexpr uint64_t kProgressEveryLines = 4096;

// Where a stage stands, for the failure's annotation.
struct Position {
  uint64_t line = 0;
  const char* field = nullptr;
  std::string refused_field;  // a copy: the table's own name goes with the table
};

uint64_t LoadLines(ExportReader* reader, Table* table, const Layout& layout, Position* at,
                   const ProgressFn& progress) {
  RecordFiller filler(layout, table);
  uint64_t records = 0;
  std::string_view text;
  while (reader->Next(&text)) {
    if (progress && reader->line_number() % kProgressEveryLines == 0) {
      progress({reader->bytes_done(), reader->size(), reader->line_number()});
    }
    if (text.empty()) continue;
    at->line = reader->line_number();
    ExportLine line(text);
    table->Append();
    for (size_t i = 0; i < filler.size(); i++) {
      at->field = filler.field_name(i);
      filler.Set(i, line);
    }
    at->field = nullptr;
    if (const char* refused = table->OutOfBoundsField()) {  // the one Post refuses
      at->refused_field = refused;
      at->field = at->refused_field.c_str();
    }
    table->Post();
    records++;
  }
  at->line = 0;
  if (progress) progress({reader->bytes_done(), reader->size(), reader->line_number(), true});
  return records;
}

}  // namespace

StageReport LoadStage(const Stage& stage, const std::string& export_path,
                      const ImportSettings& settings, const ProgressFn& progress) {
  auto start = std::chrono::steady_clock::now();
  ExportReader reader(export_path);
  StageTable stage_table(stage, export_path, settings);
  Table& table = stage_table.table();
  StageReport report;
  report.export_path = export_path;
  Position at;
  try {
    table.Exclusive = true;
    table.Open();
    report.table_path = table.FullPath();
    table.StartReplace();
    report.records = LoadLines(&reader, &table, *stage.layout, &at, progress);
    table.CommitReplace();
    table.Close();
  } catch (const std::exception& e) {
    // Closing drops the half-built contents, so the table keeps its files as they were.
    try {
      table.Close();
    } catch (const std::exception&) {
      // The first failure is the one worth reporting.
    }
    if (dynamic_cast<const ImportError*>(&e) != nullptr) throw;
    throw ImportError(e.what(), export_path, at.line, at.field != nullptr ? at.field : "");
  }
  report.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  return report;
}

void RunImport(const ImportSettings& settings, ImportUi* ui) {
  bool waiting = false;
  for (const Stage& stage : Stages()) {
    std::string path;
    if (!ui->ChooseExportFile(stage, &path)) continue;
    if (&stage == &Stages().front()) {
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
