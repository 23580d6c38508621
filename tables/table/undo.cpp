// Undoing a table's last import: its previous generation (generation.h) is staged back beside
// the table and swapped in through the same journal as an import, so that the contents it
// replaces become the previous generation in turn.
#include <memory>

#include "kit/error.h"
#include "platform/file.h"
#include "tables/table/generation.h"
#include "tables/table/staged_files.h"
#include "tables/table/table_internal.h"

namespace importador {

namespace {

// Where a kept file cannot be linked back under its staged name, it is copied a megabyte at a
// time: a table of any size costs no more memory than that.
constexpr size_t kCopyBuffer = 1 << 20;

// Copies every byte of `from` into `to`, from the start of both, and syncs `to`: the staged
// copy must be on disk before the journal names it.
void CopyContents(File* from, File* to) {
  std::string chunk(kCopyBuffer, '\0');
  for (uint64_t at = 0;;) {
    size_t n = from->ReadAt(at, chunk.data(), chunk.size());
    if (n == 0) break;
    to->WriteAt(at, chunk.data(), n);
    at += n;
  }
  to->Sync();
}

}  // namespace

UndoStatus Table::UndoLastImport(bool force) {
  if (!impl_) throw TableError(kClosed);
  if (!impl_->exclusive) throw TableError(kExclusiveNeeded);
  if (impl_->replacement) throw TableError("An import of this table is in progress");
  Impl& t = *impl_;
  if (!recovered_undo_.empty()) {
    // The interrupted undo was the one asked for: undoing again would bring the import back.
    UndoStatus done;
    done.available = true;
    done.when = recovered_undo_;
    done.records_now = RecordCountOf(t.path + kPreviousSuffix);
    done.records_before = t.schema.record_count;
    recovered_undo_.clear();
    Close();
    return done;
  }
  const std::string dir = DirectoryOf(t.path);
  // The files we hold are fingerprinted through our own handles: no one else can open them.
  SyncHeld(t.dbf.get(), t.memo.get(), t.cdx_file.get());
  std::vector<std::pair<std::string, FileFingerprint>> held = {
      {NameOf(t.path), FingerprintOf(t.dbf.get(), true)}};
  if (t.memo) held.push_back({NameOf(t.memo->file().path()), FingerprintOf(&t.memo->file(), true)});
  if (t.cdx_file)
    held.push_back({NameOf(t.cdx_file->path()), FingerprintOf(t.cdx_file.get(), true)});
  UndoStatus status = InspectUndo(t.path, held);
  status.records_now = t.schema.record_count;  // read through our handle: nobody else can
  if (!status.refusal.empty() && !(force && status.only_changed_since))
    throw TableError(status.refusal);
  GenerationRecord record;
  {
    FileStatus st;
    auto f = File::Open(GenerationRecordOf(t.path), File::Mode::kPeek, &st);
    std::string text(f ? f->Size() : 0, '\0');
    if (f) text.resize(f->ReadAt(0, text.data(), text.size()));
    if (!record.Parse(text)) throw TableError(status.refusal);
  }

  // Each kept file goes back through a staged name: a second name of the same file where the
  // system has links (nothing is copied, and removing it as a leftover loses nothing), else a
  // copy. Not where a removed name of a file that is held open lingers until the file is
  // closed (Windows): the kept name is needed again by the swap while the staged one is held.
  const bool stage_by_link = RemovingFreesNameAtOnce();
  std::vector<SwapPair> pairs;
  std::vector<std::unique_ptr<File>> staged;  // held until they are in place
  try {
    for (const std::string& name : record.names) {
      const std::string target = dir + name;
      const std::string kept = target + kPreviousSuffix;
      const std::string path = target + kStagedSuffix;
      std::unique_ptr<File> f;
      FileStatus st;
      StagedFiles::Create(path, [&] {
        RemoveFile(path);
        if (stage_by_link && LinkFile(kept, path)) {
          f = File::Open(path, File::Mode::kExclusiveRenamable, &st);
          return;
        }
        f = File::Open(path, File::Mode::kCreateExclusive, &st);
        if (!f) return;
        auto from = File::Open(kept, File::Mode::kPeek, &st);
        if (!from) throw TableError("Não foi possível ler " + AbsolutePath(kept));
        CopyContents(from.get(), f.get());
      });
      if (!f) throw TableError("Não foi possível criar " + AbsolutePath(path));
      FileFingerprint now;
      for (const auto& h : held)
        if (h.first == name) now = h.second;
      if (!now.exists) now = FingerprintOf(target);
      pairs.push_back({path, target, now, FingerprintOf(f.get(), true), kept});
      staged.push_back(std::move(f));
    }
    const std::string record_path = GenerationRecordOf(t.path) + kStagedSuffix;
    // Undoing an undo brings the import back: that change is no undo.
    staged.push_back(StageGenerationRecord(t.path, record_path, *t.settings.clock, &pairs,
                                           record.undo() ? std::string() : record.when));
  } catch (...) {
    staged.clear();
    for (const SwapPair& p : pairs) RemoveStaged(p.staged);
    for (const std::string& name : record.names) RemoveStaged(dir + name + kStagedSuffix);
    RemoveStaged(GenerationRecordOf(t.path) + kStagedSuffix);
    throw;
  }
  SwapHoldingLocks(JournalOf(t.path), pairs);
  return status;
}

}  // namespace importador
