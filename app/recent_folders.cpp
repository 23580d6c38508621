/*
 * Keeps the remembered folders in a text file: a "#" heading line, then one folder per line, read
 * by RecentFolders and rewritten whole by RememberFolder. It also lists the tables an undo may
 * offer. Failures in reading give an empty list and failures in writing are swallowed, so neither
 * stops an import.
 */
#include "app/recent_folders.h"

#include <exception>

#include "import/stages.h"
#include "platform/file.h"

namespace importador {

const char kRecentFoldersFile[] = "importador.pastas";

namespace {

// The first line says what the file is to whoever finds it in the data folder.
constexpr char kHeading[] =
    "# Pastas dos arquivos de exportação das últimas importações (para desfazer).";

std::string RecordPath(const std::string& data_dir) {
  std::string dir = data_dir;
  if (!dir.empty() && dir.back() != '\\' && dir.back() != '/') dir += NativeSeparator();
  return dir + kRecentFoldersFile;
}

std::string WithSeparator(std::string folder) {
  if (!folder.empty() && folder.back() != '\\' && folder.back() != '/') folder += NativeSeparator();
  return folder;
}

}  // namespace

std::vector<std::string> RecentFolders(const std::string& data_dir) {
  std::vector<std::string> folders;
  try {
    FileStatus st;
    auto f = File::Open(RecordPath(data_dir), File::Mode::kPeek, &st);
    if (!f) return folders;
    // At most 64 KiB is read, and the count ReadAt returns trims the buffer to what was actually
    // read.
    std::string text(std::min<uint64_t>(f->Size(), 1 << 16), '\0');
    text.resize(f->ReadAt(0, text.data(), text.size()));
    size_t at = 0;
    while (at < text.size() && folders.size() < kRecentFoldersKept) {
      size_t end = text.find('\n', at);
      if (end == std::string::npos) end = text.size();
      std::string line = text.substr(at, end - at);
      at = end + 1;
      // Lines ending in \r\n lose the \r, and blank lines and "#" lines such as the heading are
      // skipped.
      if (!line.empty() && line.back() == '\r') line.pop_back();
      if (line.empty() || line[0] == '#') continue;
      folders.push_back(line);
    }
  } catch (const std::exception&) {
    // An unreadable record remembers nothing.
  }
  return folders;
}

void RememberFolder(const std::string& data_dir, const std::string& folder) {
  if (data_dir.empty() || folder.empty()) return;
  const std::string kept = WithSeparator(folder);
  // The new folder goes first and older entries equal to it byte for byte are dropped. The list
  // stops at kRecentFoldersKept, counting the new one, so with eight already remembered the oldest
  // falls off.
  std::vector<std::string> folders = {kept};
  for (const std::string& f : RecentFolders(data_dir)) {
    if (folders.size() >= kRecentFoldersKept) break;
    if (f != kept) folders.push_back(f);
  }
  std::string text = std::string(kHeading) + "\r\n";
  for (const std::string& f : folders) text += f + "\r\n";
  // Written beside and renamed over: a record cut short by a power cut is never read.
  const std::string path = RecordPath(data_dir), staged = path + ".novo";
  try {
    FileStatus st;
    auto f = File::Open(staged, File::Mode::kCreateExclusive, &st);
    if (!f) return;
    f->WriteAt(0, text.data(), text.size());
    f->Sync();
    // Closed before the rename, so the staged file is no longer held open.
    f.reset();
    RenameFile(staged, path);
  } catch (const std::exception&) {
    // Any failure drops the staged copy, and nothing is thrown to the caller.
    RemoveFile(staged);
  }
}

std::vector<std::string> UndoTablesOf(const std::string& data_dir,
                                      const std::vector<std::string>& folders) {
  std::vector<std::string> tables;
  // The data-folder tables come first. Then, for each folder in the order given, every stage table
  // kept beside the export files is added.
  for (const Stage& stage : Stages())
    if (stage.home == TableHome::kDataDir)
      tables.push_back(WithSeparator(data_dir) + stage.table_file);
  for (const std::string& folder : folders)
    for (const Stage& stage : Stages())
      if (stage.home == TableHome::kBesideExportFile)
        tables.push_back(WithSeparator(folder) + stage.table_file);
  return tables;
}

}  // namespace importador
