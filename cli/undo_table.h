// Undoing the last import of a table from the command line, and what --verificar says of it.
#ifndef IMPORTADOR_CLI_UNDO_TABLE_H_
#define IMPORTADOR_CLI_UNDO_TABLE_H_

#include <string>

namespace importador {

// Puts back the contents the table at `dbf_path` had before its last import. Prints what was
// done, or why nothing was; returns the exit code.
int UndoTable(const std::string& dbf_path, bool force);

// One line on whether the last import of the table at `dbf_path` can be undone, and to what.
std::string DescribeUndo(const std::string& dbf_path);

}  // namespace importador

#endif  // IMPORTADOR_CLI_UNDO_TABLE_H_
