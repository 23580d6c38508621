#include "tables/table/file_swap.h"

#include <chrono>
#include <cinttypes>
#include <cstdio>
#include <cstring>
#include <memory>
#include <sstream>
#include <thread>

#include "platform/file.h"
#include "platform/file_texts.h"
#include "tables/table/staged_files.h"

namespace importador {

namespace {

constexpr char kMagic[] = "IMPORTADOR-TROCA 2";
constexpr char kEnd[] = "FIM";
constexpr size_t kPageBytes = 8192;
constexpr uint64_t kHashSeed = 0xcbf29ce484222325u;
constexpr int kRenameAttempts = 3;

uint64_t HashBytes(const char* p, size_t n, uint64_t h) {  // FNV-1a
  for (size_t i = 0; i < n; ++i) h = (h ^ static_cast<unsigned char>(p[i])) * 0x100000001b3u;
  return h;
}

std::string ReadWhole(const std::string& path) {
  FileStatus st;
  auto f = File::Open(path, File::Mode::kPeek, &st);
  if (!f)
    throw TableError("Não foi possível ler " + AbsolutePath(path) + " (" +
                     SystemMessage(st.system_error) + ")");
  std::string s(f->Size(), '\0');
  s.resize(f->ReadAt(0, s.data(), s.size()));
  return s;
}

// Parses a journal into pairs of names; false when it is not complete.
bool ParseJournal(const std::string& text, std::vector<SwapPair>* pairs) {
  std::istringstream in(text);
  std::string line;
  if (!std::getline(in, line) || line != kMagic) return false;
  while (std::getline(in, line)) {
    if (line == kEnd) return true;
    std::vector<std::string> parts;
    for (size_t at = 0;;) {
      size_t tab = line.find('\t', at);
      parts.push_back(line.substr(at, tab == std::string::npos ? std::string::npos : tab - at));
      if (tab == std::string::npos) break;
      at = tab + 1;
    }
    SwapPair p;
    if (parts.size() != 5 || !ParseFingerprint(parts[3], &p.old_file) ||
        !ParseFingerprint(parts[4], &p.new_file))
      return false;
    p.staged = parts[0];
    p.target = parts[1];
    p.previous = parts[2];
    pairs->push_back(p);
  }
  return false;
}

// The old file of a pair is kept under its previous name in three steps, so that the table's
// name never goes missing and a swap that does not take place never touches the previous
// generation it had: a second name of the old file (a hard link) is made under a temporary
// name, the staged file is renamed over the target, and only then is the temporary name moved
// over the previous one. Where the file system has no links the old file is dropped and the
// table has no previous generation (an undo then says so).
std::string AsideName(const SwapPair& p) {
  return p.previous + "~";
}

// Renames `from` over `to`, trying again a few times: a refusal may be a passing one (a
// scanner holding the file, a network hiccup). False when it never succeeded.
bool RenameWithRetries(const std::string& from, const std::string& to) {
  for (int attempt = 1;; ++attempt) {
    try {
      RenameFile(from, to);
      return true;
    } catch (const TableError&) {
      if (!FileExists(from) && FileExists(to)) return true;  // done, but reported as failed
      if (attempt == kRenameAttempts) return false;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(100 * attempt));
  }
}

// Removes `path`, trying again a few times; false when it is still there.
bool RemoveWithRetries(const std::string& path) {
  for (int attempt = 1;; ++attempt) {
    if (RemoveFile(path)) return true;
    if (attempt == kRenameAttempts) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(100 * attempt));
  }
}

// Puts the staged file in place of its target. Tries again a few times: a refusal may be a
// passing one (a scanner holding the file, a network hiccup). A rename that was done but
// reported as failed counts as done. Returns false when the replaced file could not be kept
// under its previous name (the table is swapped even so).
bool PutInPlace(const SwapPair& p) {
  for (int attempt = 1;; ++attempt) {
    try {
      bool aside = false;
      if (!p.previous.empty() && FileExists(p.target) && RemoveFile(AsideName(p)))
        aside = LinkFile(p.target, AsideName(p));
      RenameFile(p.staged, p.target);
      return !aside || RenameWithRetries(AsideName(p), p.previous);
    } catch (const TableError&) {
      if (!FileExists(p.staged) && HoldsRecorded(p.new_file, p.target)) return true;
      if (attempt == kRenameAttempts) throw;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(100 * attempt));
  }
}

// A pair that was not swapped drops the second name of its old file; one that was swapped
// (its staged file gone) moves it over the previous one, as the swap would have.
void SettleAside(const SwapPair& p) {
  if (p.previous.empty() || !FileExists(AsideName(p))) return;
  if (FileExists(p.staged) || !HoldsRecorded(p.old_file, AsideName(p))) {
    RemoveFile(AsideName(p));
    return;
  }
  try {
    RenameFile(AsideName(p), p.previous);
  } catch (const TableError&) {
    RemoveFile(AsideName(p));
  }
}

// The journal is kept for the next open to finish the swap: its staged files are no longer
// ours to remove, not even when the program is interrupted.
void HandOver(const std::vector<SwapPair>& pairs) {
  for (const SwapPair& p : pairs) StagedFiles::Forget(p.staged);
}

void DropStaged(const std::vector<SwapPair>& pairs) {
  for (const SwapPair& p : pairs) {
    RemoveFile(p.staged);
    StagedFiles::Forget(p.staged);
  }
}

// Where an interrupted swap stands.
struct Findings {
  bool journal = false;
  bool any_staged = false;            // some new file not yet in place
  bool as_recorded = true;            // every file exactly as the journal says
  std::vector<std::string> replaced;  // targets already holding their new file
  std::vector<std::string> kept;      // files of the table still holding their old file
  std::vector<SwapPair> pairs;        // with paths in the journal's directory
};

Findings Examine(const std::string& journal) {
  Findings f;
  if (!FileExists(journal)) return f;
  f.journal = true;
  if (!ParseJournal(ReadWhole(journal), &f.pairs))
    throw TableError(
        "O registro de troca " + AbsolutePath(journal) +
        " não pode ser lido: uma importação desta tabela foi interrompida enquanto os arquivos "
        "dela eram substituídos, e o Importador não consegue saber por ele quais arquivos da "
        "tabela são os antigos e quais os novos. Nada foi alterado. Confira a tabela "
        "(importador-cli --mostrar); para ficar com a tabela como os arquivos dela estão agora, "
        "apague esse registro à mão, junto com os arquivos terminados em .novo ao lado da "
        "tabela.");
  std::string dir = DirectoryOf(journal);
  for (SwapPair& p : f.pairs) {
    p.staged = dir + p.staged;
    p.target = dir + p.target;
    if (!p.previous.empty()) p.previous = dir + p.previous;
    if (FileExists(p.staged)) {
      f.any_staged = true;
      // (The record of the previous generation, the one pair kept nowhere, is no table file.)
      if (!p.previous.empty()) f.kept.push_back(AbsolutePath(p.target));
      if (!HoldsRecorded(p.old_file, p.target) || !HoldsRecorded(p.new_file, p.staged))
        f.as_recorded = false;
    } else {
      f.replaced.push_back(AbsolutePath(p.target));
      if (!HoldsRecorded(p.new_file, p.target)) f.as_recorded = false;
    }
  }
  return f;
}

std::string PartlyReplaced(const Findings& f) {
  if (f.replaced.empty()) return "";
  auto list = [](const std::vector<std::string>& paths) {
    std::string s;
    for (size_t i = 0; i < paths.size(); ++i)
      s += (i == 0 ? "" : i + 1 == paths.size() ? " e " : ", ") + paths[i];
    return s;
  };
  std::string s = " Os arquivos da tabela não são todos da mesma geração: " + list(f.replaced) +
                  (f.replaced.size() == 1 ? " já é o" : " já são os") +
                  " da importação interrompida";
  if (!f.kept.empty())
    s += ", e " + list(f.kept) + (f.kept.size() == 1 ? " é o" : " são os") + " de antes dela";
  return s +
         ". Não use a tabela com outros programas assim: importe-a de novo (a importação "
         "substitui todos os arquivos da tabela juntos; o que o outro programa gravou depois da "
         "interrupção se perde).";
}

}  // namespace

// A hash of every byte of `file`, four lanes of eight bytes at a time: fast enough to read a
// table back without the reading showing beside the import.
uint64_t ContentsHashOf(File* file) {
  constexpr uint64_t kP1 = 0x9E3779B185EBCA87u, kP2 = 0xC2B2AE3D27D4EB4Fu,
                     kP3 = 0x165667B19E3779F9u;
  auto rotl = [](uint64_t x, int r) { return (x << r) | (x >> (64 - r)); };
  uint64_t lane[4] = {kP1 + kP2, kP2, 0, 0 - kP1};
  uint64_t tail = kHashSeed, total = 0;
  std::string chunk(1 << 20, '\0');
  for (uint64_t at = 0;;) {
    size_t n = file->ReadAt(at, chunk.data(), chunk.size());
    const char* p = chunk.data();
    size_t whole = n & ~size_t{31};
    for (size_t i = 0; i < whole; i += 32) {
      for (int k = 0; k < 4; ++k) {
        uint64_t v;
        std::memcpy(&v, p + i + 8 * k, 8);
        lane[k] = rotl(lane[k] + v * kP2, 31) * kP1;
      }
    }
    // Only the last read is short: its tail goes byte by byte.
    tail = HashBytes(p + whole, n - whole, tail);
    at += n;
    total += n;
    if (n < chunk.size()) break;
  }
  uint64_t h = rotl(lane[0], 1) + rotl(lane[1], 7) + rotl(lane[2], 12) + rotl(lane[3], 18);
  h = (h ^ tail) * kP3 + total;
  h ^= h >> 29;
  return h == 0 ? 1 : h;  // 0 stands for "not taken"
}

FileFingerprint FingerprintOf(File* file, bool contents) {
  FileFingerprint f;
  f.exists = true;
  f.size = file->Size();
  f.modified = file->ModifiedTime();
  f.changed = file->ChangeTime();
  if (contents) f.contents = ContentsHashOf(file);
  std::string page(std::min<uint64_t>(f.size, kPageBytes), '\0');
  page.resize(file->ReadAt(0, page.data(), page.size()));
  f.hash = HashBytes(page.data(), page.size(), kHashSeed);
  if (f.size > kPageBytes) {
    page.resize(kPageBytes);
    page.resize(file->ReadAt(f.size - kPageBytes, page.data(), page.size()));
    f.hash = HashBytes(page.data(), page.size(), f.hash);
  }
  return f;
}

std::string FormatFingerprint(const FileFingerprint& f) {
  char buf[160];
  std::snprintf(buf, sizeof buf,
                "%d %" PRIu64 " %" PRId64 " %016" PRIx64 " %" PRId64 " %016" PRIx64,
                f.exists ? 1 : 0, f.size, f.modified, f.hash, f.changed, f.contents);
  return buf;
}

bool ParseFingerprint(const std::string& text, FileFingerprint* f) {
  int exists = 0;
  *f = FileFingerprint();
  // Records written before the time of change and the contents hash were kept have only the
  // first four; they compare by those.
  int n = std::sscanf(text.c_str(), "%d %" SCNu64 " %" SCNd64 " %" SCNx64 " %" SCNd64 " %" SCNx64,
                      &exists, &f->size, &f->modified, &f->hash, &f->changed, &f->contents);
  if (n != 4 && n != 6) return false;
  f->exists = exists != 0;
  return true;
}

namespace {

bool Holds(const FileFingerprint& then, const FileFingerprint& now, int64_t changed_by,
           const std::function<uint64_t()>& contents) {
  if (then.exists != now.exists) return false;
  if (!then.exists) return true;
  if (then.size != now.size || then.hash != now.hash) return false;
  if (MatchesWithoutContents(then, now, changed_by)) return true;
  return then.contents != 0 && contents() == then.contents;
}

}  // namespace

bool MatchesWithoutContents(const FileFingerprint& then, const FileFingerprint& now,
                            int64_t changed_by) {
  if (then.exists != now.exists) return false;
  if (!then.exists) return true;
  const bool same_change = then.changed == 0 || then.changed == now.changed ||
                           (changed_by != 0 && now.changed != 0 && now.changed <= changed_by);
  return then.size == now.size && then.hash == now.hash && then.modified == now.modified &&
         same_change;
}

bool HoldsRecorded(const FileFingerprint& then, const FileFingerprint& now, const std::string& path,
                   int64_t changed_by) {
  return Holds(then, now, changed_by, [&] {
    return now.contents != 0 ? now.contents : FingerprintOf(path, true).contents;
  });
}

bool HoldsRecorded(const FileFingerprint& then, const std::string& path, int64_t changed_by) {
  return HoldsRecorded(then, FingerprintOf(path), path, changed_by);
}

FileFingerprint FingerprintOf(const std::string& path, bool contents) {
  if (!FileExists(path)) return FileFingerprint();
  FileStatus st;
  auto file = File::Open(path, File::Mode::kPeek, &st);
  if (!file) {
    if (st.code == FileStatus::kNotFound) return FileFingerprint();
    throw TableError("Unable to open table: " + AbsolutePath(path) + " (" + kFileInUseReason + ")");
  }
  return FingerprintOf(file.get(), contents);
}

namespace {

SwapResult SwapDecided(const std::string& journal, const std::vector<SwapPair>& pairs,
                       const std::function<void()>& release_old) {
  const std::string dir = DirectoryOf(journal);
  // The journal holds names only: every file of a table lives in the table's directory.
  std::string text = std::string(kMagic) + "\n";
  for (const SwapPair& p : pairs)
    text += NameOf(p.staged) + "\t" + NameOf(p.target) + "\t" +
            (p.previous.empty() ? std::string() : NameOf(p.previous)) + "\t" +
            FormatFingerprint(p.old_file) + "\t" + FormatFingerprint(p.new_file) + "\n";
  text += std::string(kEnd) + "\n";

  const std::string pending = journal + "~";
  try {
    StagedFiles::Create(pending, [&] {
      FileStatus st;
      auto f = File::Open(pending, File::Mode::kCreateExclusive, &st);
      if (!f) throw TableError("Não foi possível criar " + AbsolutePath(pending));
      f->WriteAt(0, text.data(), text.size());
      f->Sync();
    });
    RenameFile(pending, journal);  // atomic: from here on the swap is decided
    StagedFiles::Forget(pending);
    SyncDirectory(dir);
  } catch (const TableError& e) {
    RemoveFile(pending);
    StagedFiles::Forget(pending);
    // A rename reported as failed may still have been done: undo the decision.
    if (FileExists(journal) && !RemoveFile(journal)) {
      HandOver(pairs);
      throw SwapError(std::string(e.what()) + "; o registro de troca " + AbsolutePath(journal) +
                          " não pôde ser apagado: a substituição é concluída na próxima vez "
                          "que a tabela for aberta para uma importação",
                      false);
    }
    DropStaged(pairs);
    throw SwapError(e.what(), false);
  }

  release_old();
  SwapResult result;
  size_t done = 0;
  for (const SwapPair& p : pairs) {
    try {
      if (!PutInPlace(p)) result.generation_kept = false;
    } catch (const TableError& e) {
      if (p.generation_record && done > 0) {
        // Every file of the table is new: only the record of its previous generation is not.
        RemoveFile(p.staged);
        StagedFiles::Forget(p.staged);
        result.generation_kept = false;
        result.record_kept = false;
        continue;
      }
      if (done > 0) {
        HandOver(pairs);
        throw SwapError(e.what(), true);
      }
      // Nothing replaced yet: the decision can still be taken back.
      SettleAside(p);
      if (!RemoveFile(journal)) {
        HandOver(pairs);
        throw SwapError(std::string(e.what()) + "; o registro de troca " + AbsolutePath(journal) +
                            " não pôde ser apagado: a substituição é concluída na próxima vez "
                            "que a tabela for aberta para uma importação",
                        false);
      }
      try {
        SyncDirectory(dir);
      } catch (const TableError&) {
        // The failure being reported is the rename's; the folder is tried again by the next
        // swap or recovery in it.
      }
      DropStaged(pairs);
      throw SwapError(e.what(), false);
    }
    StagedFiles::Forget(p.staged);
    ++done;
  }
  if (!result.generation_kept) {
    // A previous generation with a file missing, or of another generation, or a second name of
    // a file now in use, would be taken for one: there is none rather than a wrong one.
    for (const SwapPair& p : pairs) {
      if (p.previous.empty()) continue;
      for (const std::string& path : {AsideName(p), p.previous}) {
        if (FileExists(path) && !RemoveWithRetries(path))
          result.leftovers.push_back(AbsolutePath(path));
      }
    }
    for (const SwapPair& p : pairs) {
      if (p.generation_record && FileExists(p.target) && !RemoveWithRetries(p.target))
        result.leftovers.push_back(AbsolutePath(p.target));
    }
  }
  try {
    SyncDirectory(dir);
  } catch (const TableError& e) {
    // Every name is in place as the system shows it, but a power cut may still take some back:
    // the journal stays, so that the next open finishes or confirms the swap.
    throw SwapError(e.what(), true, true);
  }
  // A journal left behind is harmless (with no staged file beside it, its swap has ended),
  // but it is in the way of an undo, and the folder is kept tidy. Its removal lost to a power
  // cut costs nothing either: the folder need not be synced for it.
  if (RemoveWithRetries(journal)) {
    try {
      SyncDirectory(dir);
    } catch (const TableError&) {
    }
  } else {
    result.leftovers.push_back(AbsolutePath(journal));
  }
  return result;
}

}  // namespace

SwapResult CommitSwap(const std::string& journal, const std::vector<SwapPair>& pairs,
                      const std::function<void()>& release_old) {
  // Nothing is decided while a new file is missing: the table stays as it was.
  for (const SwapPair& p : pairs) {
    if (!FileExists(p.staged)) {
      DropStaged(pairs);
      throw SwapError("Falta o arquivo " + p.staged, false);
    }
  }
  StagedFiles::SwapScope swapping(AbsolutePath(pairs.front().target));
  try {
    SwapResult result = SwapDecided(journal, pairs, release_old);
    swapping.Ended(StagedFiles::SwapEnd::kReplaced);
    return result;
  } catch (const SwapError& e) {
    // Unconfirmed: every file is in place, only the folder's sync failed.
    swapping.Ended(e.unconfirmed()     ? StagedFiles::SwapEnd::kReplaced
                   : e.table_changed() ? StagedFiles::SwapEnd::kPartly
                                       : StagedFiles::SwapEnd::kNotChanged);
    throw;
  }
}

SwapRecovery RecoverSwap(const std::string& journal, const std::string& table) {
  RemoveFile(journal + "~");  // a journal never completed: the swap was not decided
  Findings f = Examine(journal);
  SwapRecovery r;
  if (!f.journal) return r;
  const std::string dir = DirectoryOf(journal);
  if (!f.any_staged) {
    for (const SwapPair& p : f.pairs) SettleAside(p);
    RemoveFile(journal);
    SyncDirectory(dir);
    return r;
  }
  if (f.as_recorded) {
    // The new files are taken before they are put in place, as an import holds them: nobody
    // else can open the table halfway through, nor finish this swap at the same time. (Where
    // a held file cannot be read for its fingerprint, the table's own file was given up for
    // the recovery in any case.)
    std::vector<std::unique_ptr<File>> held;
    if (CanReadHeldFile()) {
      for (const SwapPair& p : f.pairs) {
        if (!FileExists(p.staged)) continue;
        FileStatus st;
        auto file = File::Open(p.staged, File::Mode::kExclusiveRenamable, &st);
        if (!file)
          throw TableError("Unable to open table: " + table + " (" + kFileInUseReason + ")");
        held.push_back(std::move(file));
      }
      f = Examine(journal);  // as it is now that nobody else can change it
      if (!f.as_recorded)
        throw TableError("Unable to open table: " + table + " (" + kFileInUseReason + ")");
    }
    for (const SwapPair& p : f.pairs) {
      if (FileExists(p.staged)) (void)PutInPlace(p);
      SettleAside(p);
    }
    SyncDirectory(dir);
    RemoveFile(journal);
    SyncDirectory(dir);
    r.kind = SwapRecovery::kCompleted;
    r.note = "Uma importação para " + table +
             " tinha sido interrompida enquanto os arquivos da tabela eram substituídos; ela "
             "foi concluída agora.";
    return r;
  }
  for (const SwapPair& p : f.pairs) {
    SettleAside(p);
    RemoveFile(p.staged);
  }
  SyncDirectory(dir);
  RemoveFile(journal);
  SyncDirectory(dir);
  r.kind = SwapRecovery::kDiscarded;
  r.note = "Uma importação anterior para " + table +
           " foi interrompida, e outro programa alterou a tabela depois dela: essa importação "
           "não foi aplicada e precisa ser repetida." +
           PartlyReplaced(f);
  return r;
}

SwapRecovery InspectSwap(const std::string& journal, const std::string& table) {
  Findings f = Examine(journal);
  SwapRecovery r;
  if (!f.any_staged) return r;
  if (f.as_recorded) {
    r.kind = SwapRecovery::kCompleted;
    r.note = "Uma importação para " + table +
             " foi interrompida enquanto os arquivos da tabela eram substituídos; a próxima "
             "importação desta tabela a conclui antes de tudo." +
             (f.replaced.empty() ? std::string()
                                 : " Até lá os arquivos da tabela não combinam entre si: não use a "
                                   "tabela em outros programas.");
  } else {
    r.kind = SwapRecovery::kDiscarded;
    r.note = "Uma importação anterior para " + table +
             " foi interrompida, e outro programa alterou a tabela depois dela: a próxima "
             "importação desta tabela a descarta; essa importação precisa ser repetida." +
             PartlyReplaced(f);
  }
  return r;
}

}  // namespace importador
