/*
 * Copies a fixture's folder tree under a root and points the settings' data folder and decimal
 * comma at it. Sample exports are read from the fixture folder ponto-export and written into
 * export/ under the root.
 */
#include "tests/support/ponto_folders.h"

#include "tests/support/test_files.h"

namespace importador::testing {

void LayPontoFolders(const fs::path& root, const std::string& fixture, ImportSettings* settings) {
  CopyFixture(fixture, root);
  settings->data_dir = (root / "FOLHA/FIRMA1").string();
  settings->tables.decimal_separator = ',';
}

std::string SampleExport(const std::string& name) {
  return ReadFile(FixtureDir() / "ponto-export" / name);
}

std::string WriteExport(const fs::path& root, const std::string& name, const std::string& bytes) {
  std::string path = (root / "export" / name).string();
  WriteFile(path, bytes);
  return path;
}

}  // namespace importador::testing
