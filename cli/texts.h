// Every text the batch tool adds of its own, in one place: the lines it prints for each
// stage, the failures and warnings as the console shows them, and what it says of an undo.
#ifndef IMPORTADOR_CLI_TEXTS_H_
#define IMPORTADOR_CLI_TEXTS_H_

#include <string>

#include "import/import_error.h"
#include "import/import_ui.h"
#include "import/texts.h"
#include "import/verify.h"
#include "tables/table/generation.h"

namespace importador {

// "secao.dbf: nenhum arquivo informado; tabela não alterada"
std::string NoFileGivenLine(const Stage& stage);
// "<table>: N registro(s) carregado(s) de <export> em 0,12 s"
std::string LoadedLine(const StageReport& report);
// ", gravando...": after the percentage, once every line is read and the table is written.
extern const char kWritingTableSuffix[];
// "Aviso: <note>"
std::string NoteLine(const std::string& note);
// "<path>: sem problemas"
std::string NoProblemsLine(const std::string& path);
// "N linha(s) com problema"
std::string ProblemCountLine(uint64_t problems);

// "funcionarios.txt, linha 3, campo dt_adm_fun: <message>", as the console shows a failure;
// the path made absolute, and for a converted text what the file held.
std::string DescribeError(const ImportError& e);
// "Aviso: <path>, linha N: ..." for what makes a file look like the wrong kind of file.
std::string DescribeWarning(const FileWarning& w);

// "Aviso: <path>: não parece ser o arquivo de ...: <why>; carregado mesmo assim em <table>"
std::string LooksWrongWarning(const Stage& stage, const std::string& path,
                              const WrongFileSign& sign);

// What --desfazer did: the table with the change taken back and its records before and after.
std::string UndoDoneLine(const std::string& table, const UndoStatus& before);
// Why an undo was refused may be overridden.
extern const char kUndoForceHint[];
// One line on whether the last change of the table at `full` can be undone, and to what.
std::string UndoStatusLine(const std::string& full, const UndoStatus& s);

}  // namespace importador

#endif  // IMPORTADOR_CLI_TEXTS_H_
