// The time-keeping system's folders, copied from a fixture for a test to import into: the
// data folder FOLHA/FIRMA1 (secao.dbf, FUNCAO.dbf) and export/ (funciona.dbf, sindicat.dbf,
// beside which the operator keeps the export files).
#ifndef IMPORTADOR_TESTS_SUPPORT_PONTO_FOLDERS_H_
#define IMPORTADOR_TESTS_SUPPORT_PONTO_FOLDERS_H_

#include <filesystem>
#include <string>

#include "import/stage_table.h"

namespace importador::testing {

// Copies the folders of the fixture `fixture` ("ponto": the system's empty tables;
// "ponto-loaded": the sample export loaded) to `root`, over the tables there (other files, such
// as export files written before, stay), and points `settings` at them: their data folder, and
// the decimal comma the sample files use. The rest of `settings` is left as it was.
void LayPontoFolders(const std::filesystem::path& root, const std::string& fixture,
                     ImportSettings* settings);

// The bytes of the sample export file `name` ("funcionarios.txt", "secoes.txt", ...).
std::string SampleExport(const std::string& name);

// Writes `bytes` as the export file `name` in the export folder under `root`; returns its path.
std::string WriteExport(const std::filesystem::path& root, const std::string& name,
                        const std::string& bytes);

}  // namespace importador::testing

#endif  // IMPORTADOR_TESTS_SUPPORT_PONTO_FOLDERS_H_
