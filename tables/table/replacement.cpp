// Replacing a table's contents, all or nothing (StartReplace .. CommitReplace): records go to
// new files beside the table, written by a background thread (record_writer.h), their keys
// collected for a bulk build of the index; at the commit the new .dbf is synced on a thread of
// its own while the index is written, and the swap puts .dbf, memo and .cdx in together
// (file_swap.h), so the table is always either as it was or fully replaced.
#include <cstring>
#include <future>

#include "kit/coding.h"
#include "kit/error.h"
#include "kit/thread.h"
#include "platform/file.h"
#include "tables/dbf/file_limit.h"
#include "tables/table/generation.h"
#include "tables/table/table_internal.h"

namespace importador {

namespace {

// The import numbers autoincrement fields as it writes each record (WriteRecord); a record
// built for the check alone still has them blank. The check numbers them the same way, so
// that a key over such a field (often a Visual FoxPro table's primary key) is seen as the
// import will write it, not as one value repeated.
class NumberedKeyCheck : public CdxKeyCheck {
 public:
  NumberedKeyCheck(std::unique_ptr<CdxKeyCheck> check, std::vector<FieldDef> counters,
                   uint32_t record_length)
      : check_(std::move(check)), counters_(std::move(counters)), record_(record_length, '\0') {}

  void Add(uint32_t recno, const char* record) override {
    std::memcpy(record_.data(), record, record_.size());
    for (FieldDef& f : counters_) {
      PutU32(&record_[f.offset], f.autoinc_next);
      f.autoinc_next += f.autoinc_step;
    }
    check_->Add(recno, record_.data());
  }
  std::vector<RepeatedKey> Repeats() override { return check_->Repeats(); }

 private:
  std::unique_ptr<CdxKeyCheck> check_;
  std::vector<FieldDef> counters_;  // the autoincrement fields, each with its next value
  std::string record_;
};

}  // namespace

std::unique_ptr<CdxKeyCheck> Table::NewKeyCheck() const {
  if (!impl_) throw TableError(kClosed);
  if (!impl_->index) return nullptr;
  std::unique_ptr<CdxKeyCheck> check = impl_->index->NewKeyCheck();
  if (!check || impl_->autoincrement_fields.empty()) return check;
  std::vector<FieldDef> counters;
  for (int i : impl_->autoincrement_fields) counters.push_back(impl_->schema.fields[i]);
  return std::make_unique<NumberedKeyCheck>(std::move(check), std::move(counters),
                                            impl_->schema.record_length);
}

void Table::StartReplace() {
  if (!impl_) throw TableError(kClosed);
  if (!impl_->exclusive) throw TableError(kExclusiveNeeded);
  if (impl_->replacement) RollbackReplace();
  // A journal left behind (one whose removal failed) must never meet new staged files.
  if (FileExists(impl_->path + kJournalSuffix))
    swap_note_ = RecoverSwap(impl_->path + kJournalSuffix, FullPath()).note;
  impl_->editing = false;
  auto r = std::make_unique<Replacement>();
  try {
    r->dbf_path = impl_->path + kStagedSuffix;
    r->dbf = CreateStaged(r->dbf_path, impl_->path);
    if (impl_->memo) {
      r->memo_path = impl_->memo->file().path() + kStagedSuffix;
      r->memo = impl_->memo->StartEmpty(CreateStaged(r->memo_path, impl_->memo->file().path()));
    }
    if (impl_->index) {
      r->cdx_path = impl_->cdx_file->path() + kStagedSuffix;
      r->index = impl_->index->NewBuilder();
      Replacement* staged = r.get();
      const std::string like = impl_->cdx_file->path();
      r->index->SpillKeysTo({impl_->settings.index_key_memory, [staged, like] {
                               const std::string path = like + kRunsSuffix;
                               auto f = CreateStaged(path, like);
                               staged->runs_path = path;
                               return f;
                             }});
    }
    r->writer = std::make_unique<RecordWriter>(r->dbf.get(), impl_->schema.header_length,
                                               impl_->schema.record_length, r->index.get());
  } catch (...) {
    r->writer.reset();
    r->dbf.reset();
    r->memo.reset();
    for (const std::string& p : {r->dbf_path, r->memo_path}) RemoveStaged(p);
    throw;
  }
  r->saved_header = impl_->header;
  impl_->count = 0;
  impl_->replacement = std::move(r);
}

void Table::RollbackReplace() {
  if (!impl_ || !impl_->replacement) return;
  Replacement& r = *impl_->replacement;
  r.writer.reset();
  r.index.reset();  // closes the file of key runs
  r.dbf.reset();
  r.memo.reset();
  r.cdx.reset();
  r.record.reset();
  for (const std::string& p : {r.dbf_path, r.memo_path, r.cdx_path, r.runs_path, r.record_path})
    RemoveStaged(p);
  // Back to the contents on disk, which the replacement never touched.
  Impl& t = *impl_;
  t.header = r.saved_header;
  for (size_t i = 0; i < t.schema.fields.size(); ++i) {
    if (t.schema.fields[i].is_autoincrement())
      t.schema.fields[i].autoinc_next = AutoincrementNext(t.header, i);
  }
  t.replacement.reset();
  t.count = t.schema.record_count;
  t.editing = false;
}

void Table::CommitReplace(bool keep_open) {
  if (!impl_ || !impl_->replacement) throw TableError(kNoReplacement);
  Replacement& r = *impl_->replacement;
  std::vector<SwapPair> pairs;
  try {
    // Joins the writer thread: the .dbf and the index builder are this thread's again.
    uint64_t end = r.writer->Finish();
    r.writer.reset();
    r.dbf->WriteAt(end, &kEndOfFileMarker, 1);
    std::string header = impl_->header;
    SetNumberOfRecords(impl_->count, &header);
    const LocalTime now = impl_->settings.clock->Now();
    SetLastUpdate(now.year, now.month, now.day, &header);
    r.dbf->WriteAt(0, header.data(), header.size());
    // The records go to disk while the index is built. From here until dbf_synced.get()
    // the new .dbf belongs to the sync thread: nothing on this thread touches r.dbf. If the
    // index fails, the future's destructor waits for the sync before the rollback closes the
    // file.
    // Its whole-file hash is taken there too, while the index is built.
    // Measured at 1,000,000 employee lines with index: between 26% less and 12% more of the
    // import's wall time in five runs, load 3 to 10, not distinguishable from noise on the shared
    // 2-core machine; kept until a quiet machine says.
    auto dbf_synced = StartTask([&r] {
      r.dbf->Sync();
      return FingerprintOf(r.dbf.get(), true);
    });
    if (r.memo) {
      r.memo->WriteHeader();
      r.memo->file().Sync();
    }
    if (r.index) {
      r.cdx = CreateStaged(r.cdx_path, impl_->cdx_file->path());
      try {
        r.index->WriteTo(*r.cdx, impl_->settings.max_size.index);
      } catch (const FileLimitExceeded& e) {
        throw TableError(
            FileLimitMessage(impl_->cdx_file->path(), e.size(), impl_->settings.max_size.index,
                             "com os " + GroupedNumber(impl_->count) + " registros da importação"));
      }
      r.cdx->Sync();
      r.index.reset();
      RemoveStaged(r.runs_path);
      r.runs_path.clear();
    }
    SyncHeld(impl_->dbf.get(), impl_->memo.get(), impl_->cdx_file.get());
    const FileFingerprint new_dbf = dbf_synced.get();
    // Every file is fingerprinted while we hold it, so that a recovery can tell whether
    // anybody touched the table after an interrupted swap. The old files are usually what the
    // last import left: their whole-file hashes are then taken from its record, not read.
    auto old_file = [&](File* f) {
      FileFingerprint print = FingerprintOf(f);
      print.contents = KnownContents(impl_->path, NameOf(f->path()), print);
      return print.contents != 0 ? print : FingerprintOf(f, true);
    };
    pairs.push_back({r.dbf_path, impl_->path, old_file(impl_->dbf.get()), new_dbf, ""});
    if (r.memo)
      pairs.push_back({r.memo_path, impl_->memo->file().path(), old_file(&impl_->memo->file()),
                       FingerprintOf(&r.memo->file(), true), ""});
    if (r.cdx)
      pairs.push_back({r.cdx_path, impl_->cdx_file->path(), old_file(impl_->cdx_file.get()),
                       FingerprintOf(r.cdx.get(), true), ""});
    // The replaced files are kept as the table's previous generation, for an undo.
    for (SwapPair& p : pairs) p.previous = p.target + kPreviousSuffix;
    r.record_path = GenerationRecordOf(impl_->path) + kStagedSuffix;
    r.record = StageGenerationRecord(impl_->path, r.record_path, *impl_->settings.clock, &pairs);
  } catch (...) {
    RollbackReplace();
    throw;
  }
  // The new files stay open, and locked, until they are in place.
  std::unique_ptr<Replacement> staged = std::move(impl_->replacement);
  const TableSettings settings = impl_->settings;
  std::string journal = impl_->path + kJournalSuffix;
  SwapHoldingLocks(journal, pairs);
  staged.reset();
  if (!keep_open) return;
  Open(settings);
}

void Table::Post() {
  if (!impl_) throw TableError(kClosed);
  Impl& t = *impl_;
  CheckRecord();
  if (!t.exclusive) throw TableError(kExclusiveNeeded);
  if (!t.replacement) throw TableError(kNoReplacement);
  StoreMemos(t.record.data());
  WriteRecord(t.record.data());
  t.editing = false;
}

void Table::StoreMemos(char* record) {
  Impl& t = *impl_;
  if (t.pending_memos.empty()) return;
  MemoFile* memo = t.replacement->memo.get();
  if (memo == nullptr)  // Open refuses such a table; never reached
    throw TableError("Não foi possível gravar um texto memo: " + FullPath() +
                     " não tem arquivo de memo");

  for (int i : t.pending_memos) {
    const FieldDef& f = t.schema.fields[i];
    if (t.memo_texts[i].empty()) continue;
    const uint64_t size = memo->SizeAfter(t.memo_texts[i]);
    if (size > t.settings.max_size.memo)
      throw TableError(FileLimitMessage(t.memo->file().path(), size, t.settings.max_size.memo,
                                        "com o registro " + GroupedNumber(t.count + 1uLL)));
    uint32_t block = memo->Append(t.memo_texts[i]);
    char* dest = record + f.offset;
    if (f.length == 4) {
      PutU32(dest, block);
    } else {
      std::string digits = std::to_string(block);
      std::memset(dest, ' ', f.length);
      std::memcpy(dest + f.length - digits.size(), digits.data(), digits.size());
    }
  }
}

void Table::PostRecord(char* record) {
  if (!impl_) throw TableError(kClosed);
  Impl& t = *impl_;
  if (!t.exclusive) throw TableError(kExclusiveNeeded);
  if (!t.replacement) throw TableError(kNoReplacement);
  if (t.editing) {
    StoreMemos(record);
    t.editing = false;
  }
  WriteRecord(record);
}

void Table::WriteRecord(char* record) {
  Impl& t = *impl_;
  if (t.count == 0xFFFFFFFFu) throw TableError("Tabela cheia: " + FullPath());
  // Known record by record, so a table that would pass its limit is refused at the line that
  // passes it, not after the whole file was read.
  if (t.schema.FileSize(t.count + 1uLL) > t.settings.max_size.table)
    throw TableError(TableSizeRefusal(t.count + 1uLL));
  for (int i : t.autoincrement_fields) {
    FieldDef& f = t.schema.fields[i];
    PutU32(record + f.offset, f.autoinc_next);
    f.autoinc_next += f.autoinc_step;
    SetAutoincrementNext(i, f.autoinc_next, &t.header);
  }

  t.replacement->writer->Add(record);
  t.count++;
}

std::string Table::TableSizeRefusal(uint64_t records) const {
  if (!impl_) throw TableError(kClosed);
  const Impl& t = *impl_;
  // The records and the end-of-file byte after them.
  const uint64_t size = t.schema.FileSize(records);
  if (size <= t.settings.max_size.table) return "";
  return FileLimitMessage(t.path, size, t.settings.max_size.table,
                          "com o registro " + GroupedNumber(records));
}

}  // namespace importador
