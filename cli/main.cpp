// importador-cli: the import without windows, for scripts and large files.
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <new>
#include <string>
#include <vector>

#include "cli/batch_ui.h"
#include "cli/console.h"
#include "cli/options.h"
#include "cli/show_table.h"
#include "cli/texts.h"
#include "cli/undo_table.h"
#include "import/data_dir.h"
#include "import/import_error.h"
#include "import/import_run.h"
#include "import/verify.h"
#include "platform/file.h"
#include "platform/regional.h"

namespace importador {
namespace {

// 0 is success. 1 means problems were found, the import failed or an exception ended the run. 2
// means the command line could not be used.
constexpr int kExitOk = 0;
constexpr int kExitFailure = 1;
constexpr int kExitUsage = 2;

int UsageError(const std::string& message) {
  // The message goes to stderr with a pointer to --help, and the exit code is 2.
  std::fprintf(stderr, "importador-cli: %s\nUse --help para ver as opções.\n", message.c_str());
  return kExitUsage;
}

// Checks each given export file without loading it. Every problem, note and warning prints on its
// own line after the progress line is cleared. A clean file gets a line saying so, and each stage
// whose table can be found gets a line on its undo. The problems of all files add up: 3 bad lines
// in one file and none in another print a count of 3 and exit with 1.
int Verify(const CliOptions& options, const ImportSettings& settings) {
  ProgressLine progress(StderrIsTerminal());
  uint64_t problems = 0;
  // Index i pairs Stages()[i] with export_files[i]; a stage with no path given is skipped.
  for (size_t i = 0; i < Stages().size(); i++) {
    const std::string& path = options.export_files[i];
    if (path.empty()) continue;
    const Stage& stage = Stages()[i];
    progress.Start(stage.table_file);
    uint64_t bad = VerifyExportFile(
        stage, path, settings,
        [&](const ImportError& e) {
          progress.Clear();
          std::printf("%s\n", DescribeError(e).c_str());
        },
        [&](const StageProgress& p) { progress.Update(p); },
        [&](const std::string& note) {
          progress.Clear();
          std::printf("%s\n", NoteLine(note).c_str());
        },
        [&](const FileWarning& w) {
          progress.Clear();
          std::printf("%s\n", DescribeWarning(w).c_str());
        });
    progress.Clear();
    if (bad == 0) std::printf("%s\n", NoProblemsLine(path).c_str());
    try {
      StageTable stage_table(stage, path, settings);
      // The stage's table is used here only to locate it and describe whether its last import can
      // be undone.
      std::printf("%s\n", DescribeUndo(stage_table.table().Locate()).c_str());
    } catch (const std::exception&) {
      // A table that cannot be found was reported with the file's problems.
    }
    problems += bad;
  }
  if (problems > 0) {
    std::printf("%s\n", ProblemCountLine(problems).c_str());
    return kExitFailure;
  }
  return kExitOk;
}

int Run(const std::vector<std::string>& args) {
  CliOptions options;
  std::string error;
  // Help, version, show-table and undo-table each end the run before any import setting is read.
  if (!ParseOptions(args, &options, &error)) return UsageError(error);
  if (options.help) {
    std::fputs(kUsage, stdout);
    return kExitOk;
  }
  if (options.version) {
    std::printf("importador-cli %s\n", kVersion);
    return kExitOk;
  }
  if (!options.show_table.empty()) {
    ShowTable(options.show_table, stdout);
    return kExitOk;
  }
  if (!options.undo_table.empty()) return UndoTable(options.undo_table, options.force);

  ImportSettings settings;
  // --dados wins; otherwise DefaultDataDir is used, and it may be empty.
  settings.data_dir = options.data_dir ? *options.data_dir : DefaultDataDir();
  // Only the sections and the job functions are loaded into the data folder.
  bool needs_data_dir = false;
  // A missing data folder is a usage error only when some given export file goes to a table of
  // that folder.
  for (size_t i = 0; i < Stages().size(); i++)
    if (Stages()[i].home == TableHome::kDataDir && !options.export_files[i].empty())
      needs_data_dir = true;
  if (settings.data_dir.empty() && needs_data_dir)
    return UsageError("informe a pasta de dados com --dados (onde ficam secao.dbf e FUNCAO.dbf)");
  // --separador-style option first, else the regional setting.
  settings.tables.decimal_separator =
      options.decimal_separator ? *options.decimal_separator : RegionalDecimalSeparator();

  // The memory for index keys before they go to runs on disk: made small by the tests that
  // interrupt an import while it sorts in runs, which a small export then reaches.
  if (const char* memory = std::getenv("IMPORTADOR_MEMORIA_CHAVES"); memory != nullptr) {
    // Text that is not a number parses as 0 and leaves the default in place.
    const uint64_t bytes = std::strtoull(memory, nullptr, 10);
    if (bytes > 0) settings.tables.index_key_memory = bytes;
  }

  if (options.verify) return Verify(options, settings);

  BatchUi ui(options.export_files, StderrIsTerminal());
  try {
    // An ImportError from either call lands in the same catch and ends the run with 1.
    RefuseExportFilesTheRunTouches(settings, options.export_files);
    RunImport(settings, &ui);
  } catch (const ImportError& e) {
    ui.progress().Clear();
    // stdout is flushed before the error goes to stderr, so the lines already printed come first.
    std::fflush(stdout);
    std::fprintf(stderr, "importador-cli: %s\n", DescribeError(e).c_str());
    return kExitFailure;
  }
  return kExitOk;
}

}  // namespace
}  // namespace importador

namespace importador {
namespace {

// Turns any exception that escapes Run into one line on stderr and exit code 1. Out of memory is
// reported through SystemMessage rather than by what(). In other messages each CR becomes LF, so
// "a\r\nb" prints as "a\n\nb".
int Main(int argc, char** argv) {
  try {
    // Set up before anything else runs, so that the blocked signals are inherited by every later
    // thread.
    RemoveStagedFilesOnInterrupt();
    PrepareConsole();
    return Run(CommandLineArguments(argc, argv));
  } catch (const std::bad_alloc&) {
    std::fflush(stdout);
    std::fprintf(stderr, "importador-cli: %s\n", SystemMessage(OutOfMemoryError()).c_str());
    return 1;
  } catch (const std::exception& e) {
    std::fflush(stdout);
    std::string message = e.what();
    for (char& c : message) {
      if (c == '\r') c = '\n';
    }
    std::fprintf(stderr, "importador-cli: %s\n", message.c_str());
    return 1;
  }
}

}  // namespace
}  // namespace importador

int main(int argc, char** argv) {
  int code = importador::Main(argc, argv);
  std::fflush(stdout);
  // Once an interruption has begun this never returns: the interrupt's own thread ends the process
  // and sets its exit status, not code.
  importador::WaitIfInterrupted();
  return code;
}
