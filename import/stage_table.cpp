#include "import/stage_table.h"

#include "platform/file.h"

namespace importador {

namespace {

Database DataDirDatabase(const std::string& data_dir) {
  Database db;
  db.DataPathAlias = kDataDirAlias;
  db.DataPath = data_dir;
  return db;
}

}  // namespace

StageTable::StageTable(const Stage& stage, const std::string& export_path,
                       const ImportSettings& settings)
    : data_dir_(DataDirDatabase(settings.data_dir)),
      table_(stage.table_object, {&data_dir_}) {
  switch (stage.home) {
    case TableHome::kBesideExportFile:
      // The system's file dialog leaves the current folder at the export file's folder and
      // the table is then opened from there; naming that folder does the same without
      // depending on the dialog.
      table_.TableName = DirectoryOf(export_path) + stage.table_file;
      break;
    case TableHome::kDataDir:
      table_.TableName = stage.table_file;
      table_.DatabaseName = kDataDirAlias;
      break;
  }
}

}  // namespace importador
