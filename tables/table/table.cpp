// The table object: opening a table (its memo file and structural index with it, an interrupted
// swap finished or dropped first), the record being built and its fields, and closing. Writing
// is by replacement only (replacement.cpp); undo.cpp takes the last import back.
#include "tables/table/table.h"

#include <cstring>

#include "kit/error.h"
#include "platform/file.h"
#include "tables/cdx/cdx.h"
#include "tables/dbf/memo_file.h"
#include "tables/dbf/null_flags.h"
#include "tables/table/file_swap.h"
#include "tables/table/generation.h"
#include "tables/table/table_internal.h"

namespace importador {

namespace {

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

const std::string& Table::EmptyRecord() const {
  if (!impl_) throw TableError(kClosed);
  return impl_->blank;
}

const ConversionSettings& Table::conversion() const {
  if (!impl_) throw TableError(kClosed);
  return impl_->conversion;
}

void Table::CheckRecord() const {
  if (!impl_) throw TableError(kClosed);
  if (!impl_->editing) throw TableError(kNotEditing);
  if (impl_->out_of_bounds_count > 0) throw TableError(kOutOfBoundsMessage);
}

}  // namespace importador
