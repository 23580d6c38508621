// Where a table's file lies, from TableName and DatabaseName.
#include <algorithm>

#include "tables/error.h"
#include "tables/file.h"
#include "tables/table.h"

namespace importador {

namespace {

bool IsSeparator(char c) { return c == '\\' || c == '/'; }

// Only a–z are raised to upper case. Bytes beyond ASCII must match exactly, so "Folha" equals
// "FOLHA".
bool SameIgnoringCase(const std::string& a, const std::string& b) {
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
           auto up = [](char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 32) : c; };
           return up(x) == up(y);
         });
}

}  // namespace

std::string ResolveTablePath(const std::string& table_name, const std::string& database_name,
                             const std::vector<const Database*>& databases) {
  // The split is at the last separator of either kind, and dir keeps that separator.
  size_t cut = table_name.find_last_of("\\/");
  std::string dir = cut == std::string::npos ? std::string() : table_name.substr(0, cut + 1);
  std::string file = cut == std::string::npos ? table_name : table_name.substr(cut + 1);

  // DatabaseName is consulted only when the table name carries no directory.
  if (dir.empty() && !database_name.empty()) {
    // A backslash, colon or dot marks the name as a path. Otherwise an alias (ignoring case) comes
    // first, then an existing directory, and failing both the name is rejected.
    if (database_name.find_first_of("\\:.") != std::string::npos) {
      dir = database_name;
    } else {
      auto alias = std::find_if(databases.begin(), databases.end(), [&](const Database* d) {
        return d != nullptr && SameIgnoringCase(d->DataPathAlias, database_name);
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
  // ".DBF" is added only when the file name has no dot: "funciona" becomes "funciona.DBF".
  if (file.find('.') == std::string::npos) file += ".DBF";
  return dir + file;
}

std::string CompanionPath(const std::string& dbf_path, const char* extension) {
  size_t cut = dbf_path.find_last_of("\\/");
  std::string dir = cut == std::string::npos ? std::string() : dbf_path.substr(0, cut + 1);
  std::string name = cut == std::string::npos ? dbf_path : dbf_path.substr(cut + 1);
  // With no dot, find_last_of returns npos and the whole name is the base.
  std::string base = name.substr(0, name.find_last_of('.'));
  return dir + FindFileIgnoringCase(dir, base + "." + extension);
}

}  // namespace importador
