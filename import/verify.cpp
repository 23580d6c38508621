#include "import/verify.h"

#include <exception>
#include <memory>

#include "import/export_reader.h"
#include "import/record_filler.h"

namespace importador {

namespace {

constexpr uint64_t kProgressEveryLines = 4096;

}  // namespace

uint64_t VerifyExportFile(const Stage& stage, const std::string& export_path,
                          const ImportSettings& settings, const ProblemFn& report,
                          const ProgressFn& progress, const NoteFn& note) {
  std::unique_ptr<ExportReader> reader;
  StageTable stage_table(stage, export_path, settings);
  Table& table = stage_table.table();
  try {
    reader = std::make_unique<ExportReader>(export_path);
    // Shared and never posted to: the table's files are only read.
    table.Exclusive = false;
    table.Open();
    if (note && !table.swap_note().empty()) note(table.swap_note());
  } catch (const ImportError& e) {
    report(e);
    return 1;
  } catch (const std::exception& e) {
    report(ImportError(e.what(), export_path, 0, ""));
    return 1;
  }

  RecordFiller filler(*stage.layout, &table);
  uint64_t bad_lines = 0;
  std::string_view text;
  try {
    while (reader->Next(&text)) {
      uint64_t number = reader->line_number();
      if (progress && number % kProgressEveryLines == 0) {
        progress({reader->bytes_done(), reader->size(), number});
      }
      if (text.empty()) continue;
      ExportLine line(text);
      table.Append();
      bool bad = false;
      for (size_t i = 0; i < filler.size(); i++) {
        try {
          filler.Resolve(i);
        } catch (const std::exception& e) {
          report(ImportError(e.what(), export_path, number, filler.field_name(i)));
          table.Close();
          return bad_lines + 1;
        }
        try {
          filler.Set(i, line);
        } catch (const std::exception& e) {
          report(ImportError(e.what(), export_path, number, filler.field_name(i)));
          bad = true;
        }
      }
      if (!bad) {
        try {
          table.CheckRecord();  // what writing the record would refuse
        } catch (const std::exception& e) {
          const char* field = table.OutOfBoundsField();
          report(ImportError(e.what(), export_path, number, field != nullptr ? field : ""));
          bad = true;
        }
      }
      if (bad) bad_lines++;
    }
  } catch (const ImportError& e) {
    // The export file could not be read to its end.
    report(e);
    bad_lines++;
  } catch (const std::exception& e) {
    report(ImportError(e.what(), export_path, reader->line_number(), ""));
    bad_lines++;
  }
  if (progress) progress({reader->bytes_done(), reader->size(), reader->line_number(), true});
  table.Close();
  return bad_lines;
}

}  // namespace importador
