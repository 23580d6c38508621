// Where a table's file lies, from TableName and DatabaseName.
#include <algorithm>

#include "kit/ascii.h"
#include "kit/error.h"
#include "platform/file.h"
#include "tables/table/table.h"

namespace importador {

namespace {

bool IsSeparator(char c) {
  return c == '\\' || c == '/';
}

}  // namespace

// A directory inside table_name wins over DatabaseName. Otherwise a DatabaseName holding a
// backslash, colon or dot is used as a path; failing that, the first matching alias (case ignored)
// gives its DataPath; failing that, an existing directory of that name; else it is refused.
// Example: "CLIENTES" with "c:\dados" gives "c:\dados\CLIENTES.DBF".
std::string ResolveTablePath(const std::string& table_name, const std::string& database_name,
                             const std::vector<const Database*>& databases) {
  std::string dir = DirectoryOf(table_name);
  std::string file = NameOf(table_name);

  if (dir.empty() && !database_name.empty()) {
    if (database_name.find_first_of("\\:.") != std::string::npos) {
      dir = database_name;
    } else {
      auto alias = std::find_if(databases.begin(), databases.end(), [&](const Database* d) {
        return d != nullptr && EqualsIgnoringAsciiCase(d->DataPathAlias, database_name);
      });
      if (alias != databases.end()) {
        dir = (*alias)->DataPath;
      } else if (DirectoryExists(database_name)) {
        dir = database_name;
      } else {
        throw TableError("Invalid DatabaseName value : " + database_name);
      }
    }
  }
  if (!dir.empty() && !IsSeparator(dir.back())) dir += '\\';
  // Only a name with no dot at all gets .DBF, so "CLI.X" is kept as given.
  if (file.find('.') == std::string::npos) file += ".DBF";
  return dir + file;
}

std::string CompanionPath(const std::string& dbf_path, const char* extension) {
  std::string dir = DirectoryOf(dbf_path);
  std::string name = NameOf(dbf_path);
  // Without a dot, npos keeps the whole name as the base, so "T" with "fpt" looks for "T.fpt".
  std::string base = name.substr(0, name.find_last_of('.'));
  return dir + FindFileIgnoringCase(dir, base + "." + extension);
}

}  // namespace importador
