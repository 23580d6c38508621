#include "tables/file_swap.h"

#include <sstream>

#include "tables/error.h"
#include "tables/file.h"

namespace importador {

namespace {

constexpr char kMagic[] = "IMPORTADOR-TROCA 1";
constexpr char kEnd[] = "FIM";

std::string ReadWhole(const std::string& path) {
  FileStatus st;
  auto f = File::Open(path, File::Mode::kReadShared, &st);
  if (!f) throw TableError("Unable to read " + path + " (system error " +
                           std::to_string(st.system_error) + ")");
  std::string s(f->Size(), '\0');
  s.resize(f->ReadAt(0, s.data(), s.size()));
  return s;
}

// Parses a journal; false when it is not complete.
bool ParseJournal(const std::string& text, std::vector<SwapPair>* pairs) {
  std::istringstream in(text);
  std::string line;
  if (!std::getline(in, line) || line != kMagic) return false;
  while (std::getline(in, line)) {
    if (line == kEnd) return true;
    size_t tab = line.find('\t');
    if (tab == std::string::npos) return false;
    pairs->push_back({line.substr(0, tab), line.substr(tab + 1)});
  }
  return false;
}

void RenameAll(const std::vector<SwapPair>& pairs, const std::string& dir) {
  for (const SwapPair& p : pairs)
    if (FileExists(dir + p.staged)) RenameFile(dir + p.staged, dir + p.target);
  SyncDirectory(dir);
}

// A journal left behind would later swap in files of another run: failing to remove it is
// an error.
void RemoveJournal(const std::string& journal) {
  if (!RemoveFile(journal)) throw TableError("Unable to remove " + journal);
  SyncDirectory(DirectoryOf(journal));
}

}  // namespace

void CommitSwap(const std::string& journal, const std::vector<SwapPair>& pairs) {
  std::string dir = DirectoryOf(journal);
  // The journal holds names only: every file of a table lives in the table's directory.
  std::vector<SwapPair> names;
  std::string text = std::string(kMagic) + "\n";
  for (const SwapPair& p : pairs) {
    names.push_back({NameOf(p.staged), NameOf(p.target)});
    text += names.back().staged + "\t" + names.back().target + "\n";
  }
  text += std::string(kEnd) + "\n";

  // Nothing is decided while a new file is missing: the table stays as it was.
  for (const SwapPair& p : pairs)
    if (!FileExists(p.staged)) throw TableError("Missing " + p.staged + "; the table was not changed");

  std::string pending = journal + "~";
  {
    FileStatus st;
    auto f = File::Open(pending, File::Mode::kCreateExclusive, &st);
    if (!f) throw TableError("Unable to create " + pending);
    f->WriteAt(0, text.data(), text.size());
    f->Sync();
  }
  RenameFile(pending, journal);  // atomic: from here on the swap is decided
  SyncDirectory(dir);
  RenameAll(names, dir);
  RemoveJournal(journal);
}

bool RecoverSwap(const std::string& journal) {
  RemoveFile(journal + "~");  // a journal never completed: the swap was not decided
  if (!FileExists(journal)) return false;
  // A journal only appears whole (it is renamed into place), so one that cannot be read is
  // not to be dropped: dropping it would leave a decided swap half done.
  std::vector<SwapPair> pairs;
  if (!ParseJournal(ReadWhole(journal), &pairs))
    throw TableError("Unreadable swap journal " + journal + "; the table is left as it is");
  RenameAll(pairs, DirectoryOf(journal));
  RemoveJournal(journal);
  return true;
}

}  // namespace importador
