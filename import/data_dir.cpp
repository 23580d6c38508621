/*
 * Derives the company data folder from the executable's path: the drive of its folder, or the root
 * of a network share, followed by the fixed company folder.
 */
#include "import/data_dir.h"

#include "platform/regional.h"

namespace importador {

namespace {

constexpr char kCompanyFolder[] = "\\FOLHA\\FIRMA1";

bool IsSeparator(char c) {
  return c == '\\' || c == '/';
}

}  // namespace

std::string DataDirFor(const std::string& exe_path) {
  // The folder part, with its closing backslash: "C:\Sistemas\Import\".
  size_t cut = exe_path.find_last_of("\\/");
  std::string dir = cut == std::string::npos ? std::string() : exe_path.substr(0, cut + 1);
  if (dir.size() >= 2 && IsSeparator(dir[0]) && IsSeparator(dir[1])) {
    // \\server\share\...: the share's root stands for the drive.
    size_t server_end = dir.find_first_of("\\/", 2);
    size_t share_end = server_end == std::string::npos ? std::string::npos
                                                       : dir.find_first_of("\\/", server_end + 1);
    // Server and share names must both be non-empty: "\\srv\dados\x.exe" gives server_end 5 and
    // share_end 11, so "\\srv\dados\FOLHA\FIRMA1".
    if (share_end != std::string::npos && share_end > server_end + 1 && server_end > 2) {
      return dir.substr(0, share_end) + kCompanyFolder;
    }
  }
  // A bare file name gives an empty folder, so the result is the company folder alone; a malformed
  // share path keeps just "\\".
  return dir.substr(0, 2) + kCompanyFolder;
}

std::string DefaultDataDir() {
  std::string exe = ExecutablePathWithDrive();
  return exe.empty() ? std::string() : DataDirFor(exe);
}

}  // namespace importador
