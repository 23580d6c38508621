// The table object. It writes only by replacement (StartReplace .. CommitReplace): records go
// to new files beside the table, written by a background thread (record_writer.h), their keys
// collected for a bulk build of the index; the commit swaps .dbf, memo and .cdx in together
// (file_swap.h), so the table is always either as it was or fully replaced.
#include "tables/table/table.h"

#include <cstring>
#include <future>

#include "kit/coding.h"
#include "kit/error.h"
#include "kit/thread.h"
#include "platform/file.h"
#include "tables/cdx/cdx.h"
#include "tables/dbf/memo_file.h"
#include "tables/dbf/null_flags.h"
#include "tables/table/file_swap.h"
#include "tables/table/generation.h"
#include "tables/table/record_writer.h"
#include "tables/table/staged_files.h"

namespace importador {

namespace {

constexpr char kExclusiveNeeded[] =
    "Table must be opened in Exclusive mode to perform this operation";
constexpr char kNotEditing[] = "Dataset not in edit or insert mode";
constexpr char kClosed[] = "Cannot perform this operation on a closed dataset";
constexpr char kNoReplacement[] = "No replacement in progress";
constexpr size_t kWriteBuffer = 1 << 20;

// Suffixes of the files of a replacement and of its swap journal.
constexpr char kStagedSuffix[] = ".novo";
constexpr char kJournalSuffix[] = ".troca";
// The sorted runs of index keys of a replacement too large to sort in memory.
constexpr char kRunsSuffix[] = ".chaves";

std::string TimeText(const LocalTime& t) {
  char buf[64];
  std::snprintf(buf, sizeof buf, "%04d-%02d-%02d %02d:%02d:%02d", t.year, t.month, t.day, t.hour,
                t.minute, t.second);
  return buf;
}

// Date of last update, in the convention the file already uses (year - 1900 or year % 100).
void StampDate(const Clock& clock, std::string* header) {
  const LocalTime now = clock.Now();
  const int year = now.year, month = now.month, day = now.day;
  unsigned char yy = static_cast<unsigned char>((*header)[1]);
  (*header)[1] = static_cast<char>(yy >= 100 ? year - 1900 : year % 100);
  (*header)[2] = static_cast<char>(month);
  (*header)[3] = static_cast<char>(day);
}

// A new file beside the table, known to the interruption cleanup from before it exists.
std::unique_ptr<File> CreateStaged(const std::string& path, const std::string& like) {
  std::unique_ptr<File> f;
  FileStatus st;
  StagedFiles::Create(path, [&] { f = File::Open(path, File::Mode::kCreateExclusive, &st); });
  if (!f) {
    StagedFiles::Forget(path);
    if (st.code == FileStatus::kAccessDenied)
      throw TableError(NoNewFilesMessage(like, path, st.system_error));
    throw TableError("Não foi possível criar " + AbsolutePath(path) + ": " +
                     SystemMessage(st.system_error) + ". Nada foi alterado.");
  }
  CopyPermissions(like, path);
  return f;
}

// Writes the record of the generation that `pairs` (the table's files, each keeping the file
// it replaces) make, staged at `staged`, and adds it to the pairs. The open file is returned to
// be held through the swap.
std::unique_ptr<File> StageGenerationRecord(const std::string& dbf_path, const std::string& staged,
                                            const Clock& clock, std::vector<SwapPair>* pairs,
                                            const std::string& undone = "") {
  GenerationRecord record;
  record.when = TimeText(clock.Now());
  record.undone = undone;
  for (const SwapPair& p : *pairs) {
    record.names.push_back(NameOf(p.target));
    record.current.push_back(p.new_file);
    record.previous.push_back(p.old_file);
  }
  std::string text = record.Format();
  std::string target = GenerationRecordOf(dbf_path);
  auto f = CreateStaged(staged, dbf_path);
  f->WriteAt(0, text.data(), text.size());
  f->Sync();
  pairs->push_back(
      {staged, target, FingerprintOf(target, true), FingerprintOf(f.get(), true), "", true});
  return f;
}

void RemoveStaged(const std::string& path) {
  if (path.empty()) return;
  RemoveFile(path);
  StagedFiles::Forget(path);
}

// Opens a companion file (memo or index) of the table at `path` for `mode`: `companion` is
// where other programs find it, beside the table's file as named (`named`, before its links
// are followed). Its own links are followed, and it must lie beside the table's own file: the
// swap puts every new file in place in one folder.
std::unique_ptr<File> OpenCompanion(const std::string& path, const std::string& named,
                                    const std::string& full, const std::string& companion,
                                    const char* what, File::Mode mode) {
  if (!FileExists(companion))
    throw TableError("Unable to open table: " + full + " (o " + what + " " +
                     AbsolutePath(companion) + " não existe)");
  std::string real = ResolveLinks(companion);
  if (DirectoryOf(AbsolutePath(real)) != DirectoryOf(full)) {
    if (AbsolutePath(named) == full ||
        DirectoryOf(AbsolutePath(real)) != DirectoryOf(AbsolutePath(named)))
      throw TableError("Unable to open table: " + full + " (seu " + what + " " +
                       AbsolutePath(companion) + " fica em outra pasta, " + AbsolutePath(real) +
                       ", por um link simbólico; ponha o arquivo na pasta da tabela)");
    // The table's file is a link into another folder, its companion is not.
    throw TableError("Unable to open table: " + AbsolutePath(named) + " (o arquivo da tabela é " +
                     "um link para " + full + ", em outra pasta, e o " + what + " " +
                     AbsolutePath(companion) +
                     ", que os outros programas usam com a tabela, não está nessa pasta: os "
                     "arquivos de uma tabela são trocados juntos, numa pasta só. Ponha na pasta " +
                     DirectoryOf(full) + " o " + what +
                     " e, ao lado do link, um link para ele; nada foi alterado)");
  }
  FileStatus st;
  auto f = File::Open(DirectoryOf(path) + NameOf(real), mode, &st);
  if (!f) {
    if (st.code == FileStatus::kNotFound)
      throw TableError("Unable to open table: " + full + " (o " + what + " " +
                       AbsolutePath(companion) + " não existe)");
    throw TableError("Unable to open table: " + full + " (o " + what + " " +
                     AbsolutePath(companion) + ": " + OpenFailureReason(companion, st) + ")");
  }
  return f;
}

}  // namespace

std::string NoNewFilesMessage(const std::string& table_file, const std::string& new_file,
                              int system_error) {
  std::string full = AbsolutePath(new_file), dir = DirectoryOf(full);
  if (dir.size() > 1) dir.pop_back();
  return "Não foi possível gravar o novo conteúdo de " + AbsolutePath(table_file) +
         ": ele é gravado primeiro em " + full + ", ao lado da tabela, e a pasta " + dir +
         " não permite criar arquivos novos (" + SystemMessage(system_error) +
         "). Nada foi alterado. Peça permissão de gravação nessa pasta.";
}

std::string PendingSwapNote(const std::string& dbf_path) {
  const std::string full = AbsolutePath(dbf_path);
  SwapRecovery pending = InspectSwap(JournalOf(dbf_path), full);
  std::string undone;
  if (pending.kind == SwapRecovery::kNothing || !PendingSwapIsUndo(dbf_path, &undone))
    return pending.note;
  if (pending.kind == SwapRecovery::kCompleted)
    return "O desfazer da importação de " + undone + " em " + full +
           " foi interrompido durante a troca dos arquivos; a próxima abertura da tabela para "
           "importar ou desfazer o conclui (--desfazer o conclui sem desfazer mais nada). Até "
           "lá, os arquivos da tabela não são todos da mesma geração.";
  return "O desfazer da importação de " + undone + " em " + full +
         " foi interrompido, e outro programa alterou a tabela depois: a próxima abertura da "
         "tabela para importar ou desfazer o descarta, mantendo o que o outro programa gravou. " +
         pending.note;
}

std::string SwapNote(const std::string& full, const SwapResult& result) {
  std::string note;
  if (!result.record_kept) {
    note = "Os arquivos de " + full + " foram todos substituídos, mas o registro para desfazer (" +
           full +
           ".desfazer) não pôde ser gravado: esta troca não poderá ser desfeita com "
           "--desfazer.";
  } else if (!result.generation_kept) {
    note = "Os arquivos de " + full +
           " foram todos substituídos, mas o conteúdo que a tabela tinha antes não pôde ser "
           "guardado ao lado dela (.anterior): esta troca não poderá ser desfeita com "
           "--desfazer.";
  }
  if (!result.leftovers.empty()) {
    if (!note.empty()) note += " ";
    note += "Não foi possível apagar:";
    for (const std::string& path : result.leftovers) note += " " + path;
    note +=
        "; a tabela está completa, e a próxima importação ou desfazer desta tabela apaga "
        "esses arquivos (ou apague-os à mão).";
  }
  return note;
}

std::vector<std::string> WorkFilesOf(const std::string& dbf_path) {
  std::vector<std::string> files;
  for (const char* ext : {"dbf", "fpt", "dbt", "cdx"})
    files.push_back(CompanionPath(dbf_path, ext) + kStagedSuffix);
  files.push_back(CompanionPath(dbf_path, "cdx") + kRunsSuffix);
  files.push_back(GenerationRecordOf(dbf_path) + kStagedSuffix);
  for (const char* ext : {"dbf", "fpt", "dbt", "cdx"})
    files.push_back(CompanionPath(dbf_path, ext) + kPreviousSuffix + "~");
  files.push_back(JournalOf(dbf_path));
  files.push_back(JournalOf(dbf_path) + "~");
  return files;
}

std::string JournalOf(const std::string& dbf_path) {
  return dbf_path + kJournalSuffix;
}

// New contents being built beside the table.
struct Replacement {
  std::string dbf_path, memo_path, cdx_path;
  std::unique_ptr<File> dbf;
  std::unique_ptr<MemoFile> memo;
  std::unique_ptr<CdxBuilder> index;
  std::unique_ptr<File> cdx;  // the new index file, once written
  // The index keys' runs, once the builder made them: set on the writer thread, read by the
  // table's thread after the writer is joined.
  std::string runs_path;
  std::string record_path;
  std::unique_ptr<File> record;  // the record of the generation, once written
  std::string saved_header;      // the table's header before: autoincrement counters come back
  // Last: it goes first, while dbf and index live. While it runs, its thread owns `dbf`
  // and `index` (record_writer.h); the table's thread must leave both alone until Finish().
  std::unique_ptr<RecordWriter> writer;
};

struct Table::Impl {
  std::string path;        // the .dbf as resolved
  TableSettings settings;  // as given to Open
  bool exclusive = false;
  TableSchema schema;
  std::string header;  // bytes [0, header_length) as they will be written back
  std::unique_ptr<File> dbf;
  std::unique_ptr<MemoFile> memo;
  std::unique_ptr<File> cdx_file;
  std::unique_ptr<CdxIndex> index;
  std::vector<Field> fields;
  ConversionSettings conversion;
  uint32_t count = 0;

  // The record being built.
  bool editing = false;
  std::string blank;
  std::vector<FieldFlagBits> flag_bits;  // by field
  std::string record;
  std::vector<int> pending_memos;  // field indexes with a memo text to store at Post
  std::vector<std::string> memo_texts;
  std::vector<uint8_t> out_of_bounds;
  std::vector<int> autoincrement_fields;
  int out_of_bounds_count = 0;

  std::unique_ptr<Replacement> replacement;
};

namespace {

// The table's files as held, synced before they are fingerprinted: another program may have
// written them without syncing just before we took them, and a journal or record that holds
// the fingerprint of writes a power cut then takes back would find the table "changed by
// another program" where it is only older, and drop a decided swap halfway.
void SyncHeld(File* dbf, MemoFile* memo, File* cdx) {
  dbf->Sync();
  if (memo) memo->file().Sync();
  if (cdx) cdx->Sync();
}

}  // namespace

Table::Table(std::string name, std::vector<const Database*> databases)
    : name_(std::move(name)), databases_(std::move(databases)) {}

Table::~Table() {
  try {
    Close();
  } catch (...) {
    // A destructor cannot report; the table keeps its last committed contents.
  }
}

bool Table::active() const {
  return impl_ != nullptr;
}
std::string Table::FullPath() const {
  return impl_ ? AbsolutePath(impl_->path) : std::string();
}
const TableSchema& Table::schema() const {
  if (!impl_) throw TableError(kClosed);
  return impl_->schema;
}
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
uint32_t Table::RecordCount() const {
  return impl_ ? impl_->count : 0;
}

std::string Table::NamedPath() const {
  std::string path = ResolveTablePath(TableName, DatabaseName, databases_);
  path = DirectoryOf(path) + FindFileIgnoringCase(DirectoryOf(path), NameOf(path));
  if (!FileExists(path))
    throw TableError("Table, file or directory does not exist.\rFile: " + AbsolutePath(path));
  return path;
}

std::string Table::Locate() const {
  // A table reached through symbolic links is the files they point to: its new contents are
  // put in place there, and the links stay links.
  return ResolveLinks(NamedPath());
}

// Opens the memo file and the structural index the header announces. Their faults are
// reported as the table's: "Unable to open table: " and the table's path first.
namespace {

struct Companions {
  std::unique_ptr<MemoFile> memo;
  std::unique_ptr<File> cdx_file;
  std::unique_ptr<CdxIndex> index;
};

Companions OpenCompanions(const std::string& path, const std::string& named,
                          const TableSchema& schema, File::Mode mode, const std::string& full) {
  Companions c;
  const char* memo_kind = schema.memo_kind();
  try {
    if (*memo_kind == '\0') {
      // Such a table has nowhere to keep a memo text: refused before anything is written.
      for (const FieldDef& f : schema.fields)
        if (f.type == 'M')
          throw TableError("Unable to open table: " + full + " (o campo " + f.name +
                           " é um campo memo, mas o cabeçalho da tabela não indica arquivo de "
                           "memo)");
    } else {
      auto f = OpenCompanion(path, named, full, CompanionPath(named, memo_kind), "arquivo de memo",
                             mode);
      c.memo = std::make_unique<MemoFile>(std::move(f), std::string(memo_kind) == "fpt");
    }
    // An index of the table's own name is kept with the records even when the header does not
    // flag it as structural: engines that open such an index by its name would otherwise read
    // keys of records that are gone.
    std::string cdx_path = CompanionPath(named, "cdx");
    if (schema.has_cdx() || FileExists(cdx_path)) {
      c.cdx_file = OpenCompanion(path, named, full, cdx_path, "índice estrutural", mode);
      c.index = CdxIndex::Load(*c.cdx_file, schema, full);
    }
  } catch (const TableError& e) {
    std::string_view inner = e.what();
    if (inner.starts_with("Unable to open table: ")) throw;
    if (inner.starts_with(full + ": ")) inner.remove_prefix(full.size() + 2);
    throw TableError("Unable to open table: " + full + " (" + std::string(inner) + ")");
  }
  return c;
}

}  // namespace

void Table::Open(const TableSettings& settings) {
  if (impl_) return;
  const bool exclusive = settings.Exclusive;
  swap_note_.clear();
  recovered_undo_.clear();
  // Other programs find the memo and index files beside the table's file as it is named;
  // its links lead to where the files are replaced.
  const std::string named = NamedPath();
  std::string path = ResolveLinks(named);
  std::string full = AbsolutePath(path);

  auto impl = std::make_unique<Impl>();
  impl->path = path;
  impl->settings = settings;
  impl->exclusive = exclusive;
  File::Mode mode = exclusive ? File::Mode::kExclusive : File::Mode::kReadShared;
  FileStatus st;
  impl->dbf = File::Open(path, mode, &st);
  if (!impl->dbf) {
    if (st.code == FileStatus::kNotFound)
      throw TableError("Table, file or directory does not exist.\rFile: " + full);
    throw TableError("Unable to open table: " + full + " (" + OpenFailureReason(path, st) + ")");
  }
  // A swap interrupted by a killed process is finished (or, when the table changed since,
  // dropped) before anything is read; only by an exclusive open: a shared one changes
  // nothing and only says what the next import will do.
  std::string journal = JournalOf(path);
  if (FileExists(journal)) {
    if (exclusive) {
      if (!CanRenameOverOpenFile()) impl->dbf.reset();
      std::string undone;
      const bool undo = PendingSwapIsUndo(path, &undone);
      SwapRecovery recovery = RecoverSwap(journal, full);
      swap_note_ = recovery.note;
      // Only an undo that had files left to put in place: a journal left behind by one that
      // ended (its removal failed after a reported success) is no interrupted undo.
      if (undo && recovery.kind == SwapRecovery::kCompleted) {
        recovered_undo_ = undone;
        swap_note_ = "O desfazer da importação de " + undone + " em " + full +
                     " tinha sido interrompido durante a troca dos arquivos; ele foi concluído "
                     "agora.";
      }
      // Elsewhere the file stayed locked meanwhile. Whichever file is in place now is taken
      // (the old handle's lock would refuse our own new one).
      impl->dbf.reset();
      impl->dbf = File::Open(path, mode, &st);
      if (!impl->dbf)
        throw TableError("Unable to open table: " + full + " (" + OpenFailureReason(path, st) +
                         ")");
    } else {
      swap_note_ = PendingSwapNote(path);
    }
  }
  if (exclusive) {
    // New files of a replacement that never committed, and a journal never completed: nobody
    // else can be writing them now.
    for (const std::string& leftover : WorkFilesOf(path))
      if (leftover != journal) RemoveFile(leftover);
  }

  uint64_t size = impl->dbf->Size();
  std::string head(std::min<uint64_t>(size, kMaxHeaderBytes), '\0');
  head.resize(impl->dbf->ReadAt(0, head.data(), head.size()));
  impl->schema = ParseTableHeader(head, size, full);
  impl->header = head.substr(0, impl->schema.header_length);
  impl->count = impl->schema.record_count;

  Companions companions = OpenCompanions(path, named, impl->schema, mode, full);
  impl->memo = std::move(companions.memo);
  impl->cdx_file = std::move(companions.cdx_file);
  impl->index = std::move(companions.index);

  impl->conversion.decimal_separator = settings.decimal_separator;
  impl->conversion.current_year = settings.clock->Now().year;
  // No field of a new record is NULL; V and Q fields are empty (null_flags.h says why).
  impl->blank = BlankRecord(impl->schema);
  impl->flag_bits = FlagBitsOf(impl->schema);
  // The record being built never moves: the fields write into it through pointers.
  impl->record.assign(impl->schema.record_length, ' ');
  for (size_t i = 0; i < impl->schema.fields.size(); ++i) {
    const FieldDef& f = impl->schema.fields[i];
    impl->fields.push_back(Field(this, &f, static_cast<int>(i), &impl->record[f.offset]));
  }
  impl->out_of_bounds.assign(impl->schema.fields.size(), 0);
  for (size_t i = 0; i < impl->schema.fields.size(); ++i)
    if (impl->schema.fields[i].is_autoincrement())
      impl->autoincrement_fields.push_back(static_cast<int>(i));
  impl->memo_texts.resize(impl->schema.fields.size());
  impl_ = std::move(impl);
}

void Table::Zap() {
  if (!impl_) return;
  if (!impl_->exclusive) throw TableError(kExclusiveNeeded);
  StartReplace();
  CommitReplace();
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
    const unsigned char* d = reinterpret_cast<const unsigned char*>(&t.header[32 + 32 * i + 19]);
    if (t.schema.fields[i].is_autoincrement()) t.schema.fields[i].autoinc_next = GetU32(d);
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
    const char eof = 0x1A;
    r.dbf->WriteAt(end, &eof, 1);
    std::string header = impl_->header;
    PutU32(&header[4], impl_->count);
    StampDate(*impl_->settings.clock, &header);
    r.dbf->WriteAt(0, header.data(), header.size());
    // The records go to disk while the index is built. From here until dbf_synced.get()
    // the new .dbf belongs to the sync thread: nothing on this thread touches r.dbf. If the
    // index fails, the future's destructor waits for the sync before the rollback closes the
    // file.
    // Its whole-file hash is taken there too, while the index is built.
    // Measured at 1,000,000 employee lines with index: between 26% less and 12% more of the
    // import's wall time in five runs, load 3 to 10, not told from noise on the shared 2-core
    // machine; kept until a quiet machine says.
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

void Table::SwapHoldingLocks(const std::string& journal, const std::vector<SwapPair>& pairs) {
  // The old files stay open, and locked, until the swap is decided; elsewhere than on Windows
  // until the new ones are in place, so that no other program takes the table halfway through.
  std::unique_ptr<Impl> old = std::move(impl_);
  const std::string full = AbsolutePath(old->path);
  commit_note_.clear();
  try {
    SwapResult result = CommitSwap(journal, pairs, [&] {
      if (!CanRenameOverOpenFile()) old.reset();
    });
    commit_note_ = SwapNote(full, result);
  } catch (const SwapError& e) {
    if (!e.table_changed())
      throw TableError(std::string(e.what()) + "; a tabela " + full + " não foi alterada");
    if (e.unconfirmed())
      throw TableError(std::string(e.what()) + "; a tabela " + full +
                       " já tem o conteúdo novo, mas não foi possível confirmar a gravação da "
                       "sua pasta no disco: se faltar energia antes disso, parte dos arquivos "
                       "antigos pode voltar. A próxima importação desta tabela confere os "
                       "arquivos e completa a troca; até lá, não use a tabela com outros "
                       "programas");
    throw TableError(std::string(e.what()) + "; a tabela " + full +
                     " foi substituída só em parte: o Importador põe o novo conteúdo inteiro no "
                     "lugar na próxima vez que abrir a tabela para uma importação; até lá não use "
                     "a tabela em outros programas");
  }
}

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
        std::string chunk(kWriteBuffer, '\0');
        for (uint64_t at = 0;;) {
          size_t n = from->ReadAt(at, chunk.data(), chunk.size());
          if (n == 0) break;
          f->WriteAt(at, chunk.data(), n);
          at += n;
        }
        f->Sync();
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

void Table::Close() {
  if (!impl_) return;
  RollbackReplace();
  impl_.reset();
}

void Table::Append() {
  if (!impl_) throw TableError(kClosed);
  Impl& t = *impl_;
  t.editing = true;
  std::memcpy(t.record.data(), t.blank.data(), t.blank.size());
  for (int i : t.pending_memos) t.memo_texts[i].clear();
  t.pending_memos.clear();
  if (t.out_of_bounds_count > 0) {
    t.out_of_bounds.assign(t.out_of_bounds.size(), 0);
    t.out_of_bounds_count = 0;
  }
}

Field& Table::FieldByName(std::string_view name) {
  if (!impl_) throw TableError(kClosed);
  int i = impl_->schema.FindField(name);
  if (i < 0) throw TableError(name_ + ": Field '" + std::string(name) + "' not found");
  Field& f = impl_->fields[i];
  if (KindOf(f.def()) == FieldKind::kUnsupported)
    throw TableError(name_ + ": Field '" + f.def().name + "' is of type " +
                     std::string(1, f.def().type) + ", which cannot be set from text");
  return f;
}

void Field::SetText(std::string_view text) {
  if (!table_->impl_ || !table_->impl_->editing) throw TableError(kNotEditing);
  Table::Impl& t = *table_->impl_;
  if (def_->type == 'M') {
    if (t.memo_texts[index_].empty() && !text.empty()) t.pending_memos.push_back(index_);
    t.memo_texts[index_].assign(text);
    return;
  }
  if (KindOf(*def_) == FieldKind::kVarchar) {
    SetFlag(t.record.data(), t.flag_bits[index_].varlength, StoreVarText(*def_, text, dest_));
    return;
  }
  StoreResult r = StoreFieldText(*def_, text, t.conversion, dest_);
  uint8_t oob = r == StoreResult::kOutOfBounds;
  if (oob != t.out_of_bounds[index_]) {
    t.out_of_bounds[index_] = oob;
    t.out_of_bounds_count += oob ? 1 : -1;
  }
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

const std::string& Table::EmptyRecord() const {
  if (!impl_) throw TableError(kClosed);
  return impl_->blank;
}

const ConversionSettings& Table::conversion() const {
  if (!impl_) throw TableError(kClosed);
  return impl_->conversion;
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
  if (t.schema.header_length + (t.count + 1uLL) * t.schema.record_length + 1 >
      t.settings.max_size.table)
    throw TableError(TableSizeRefusal(t.count + 1uLL));
  for (int i : t.autoincrement_fields) {
    FieldDef& f = t.schema.fields[i];
    PutU32(record + f.offset, f.autoinc_next);
    f.autoinc_next += f.autoinc_step;
    PutU32(&t.header[32 + 32 * i + 19], f.autoinc_next);
  }

  t.replacement->writer->Add(record);
  t.count++;
}

std::string Table::TableSizeRefusal(uint64_t records) const {
  if (!impl_) throw TableError(kClosed);
  const Impl& t = *impl_;
  // The records and the end-of-file byte after them.
  const uint64_t size = t.schema.header_length + records * t.schema.record_length + 1;
  if (size <= t.settings.max_size.table) return "";
  return FileLimitMessage(t.path, size, t.settings.max_size.table,
                          "com o registro " + GroupedNumber(records));
}

void Table::CheckRecord() const {
  if (!impl_) throw TableError(kClosed);
  if (!impl_->editing) throw TableError(kNotEditing);
  if (impl_->out_of_bounds_count > 0) throw TableError(kOutOfBoundsMessage);
}

}  // namespace importador
