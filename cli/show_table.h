// --mostrar: a table's structure, record count and records, for reading on a console.
#ifndef IMPORTADOR_CLI_SHOW_TABLE_H_
#define IMPORTADOR_CLI_SHOW_TABLE_H_

#include <cstdio>
#include <string>

namespace importador {

// Writes the table at `path` to `out` in UTF-8. Throws TableError when it cannot be read.
void ShowTable(const std::string& path, std::FILE* out);

}  // namespace importador

#endif  // IMPORTADOR_CLI_SHOW_TABLE_H_
