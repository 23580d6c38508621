// The table object of a stage, pointed at its file: beside the chosen export file, or in the
// company data folder through the alias "SIS".
#ifndef IMPORTADOR_IMPORT_STAGE_TABLE_H_
#define IMPORTADOR_IMPORT_STAGE_TABLE_H_

#include <string>

#include "import/load_schedule.h"
#include "import/stages.h"
#include "tables/table/table.h"

namespace importador {

struct ImportSettings {
  std::string data_dir;  // where secao.dbf and FUNCAO.dbf lie
  // The decimal separator and the clock of every stage's table; each use of a table says
  // itself whether it needs the table for exclusive use.
  TableSettings tables;
  // Batch sizes and progress reports of a stage; the defaults are the program's.
  LoadSchedule schedule;
};

class StageTable {
 public:
  StageTable(const Stage& stage, const std::string& export_path, const ImportSettings& settings);
  StageTable(const StageTable&) = delete;
  StageTable& operator=(const StageTable&) = delete;

  Table& table() { return table_; }

 private:
  Database data_dir_;
  Table table_;
};

}  // namespace importador

#endif  // IMPORTADOR_IMPORT_STAGE_TABLE_H_
