// The table object, the table-database object and the engine settings: what the import
// needs of an xBase table engine.
//
// Use for a stage of the import (all or nothing):
//   table.Open({.Exclusive = true, .decimal_separator = ','});
//   table.StartReplace();          // new, empty contents built beside the table
//   for each line: build the record from EmptyRecord() (import/line_converter.h stores each
//     field's text with StoreFieldText), then PostRecord(record); a line with memo texts first
//     has them set by Append(); FieldByName("x").AsString(text)
//   table.CommitReplace();         // swaps the new contents in: .dbf, .fpt and .cdx together
//   table.Close();
// A stage that fails calls Close() (or just destroys the object): the table keeps its old
// contents byte for byte.
//
// Append .. FieldByName(..).AsString .. Post is the engine's general way of adding a record,
// converting every field through the same StoreFieldText; only memo texts take it in the
// import, and the engine's own tests use it whole.
#ifndef IMPORTADOR_TABLES_TABLE_TABLE_H_
#define IMPORTADOR_TABLES_TABLE_TABLE_H_

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/clock.h"
#include "tables/cdx/cdx.h"
#include "tables/dbf/field_text.h"
#include "tables/dbf/file_limit.h"
#include "tables/dbf/header.h"
#include "tables/table/generation.h"

namespace importador {

// How a table is opened, and what it reads texts and stamps dates by: given at Open and kept
// until Close.
struct TableSettings {
  // Exclusive use: needed to change the table. Shared, the table is only read, and other
  // programs may read and write it meanwhile.
  bool Exclusive = false;
  char decimal_separator = '.';  // the regional settings' decimal separator
  // Dates of last update in headers, the undo record's time, and the century of two-number
  // years. Must outlive the open table.
  const Clock* clock = &SystemClock();
  // The largest sizes the new .dbf, memo and index files may reach; a replacement that would
  // pass one is refused. Smaller only in tests, which thus stay small.
  struct FileLimits {
    uint64_t table = kMaxTableFileSize;
    uint64_t memo = kMaxTableFileSize;
    uint64_t index = kMaxTableFileSize;
  };
  FileLimits max_size = FileLimits();
  // Bytes of index keys a replacement holds in memory before it sorts them out to disk
  // beside the table (tables/cdx/cdx.h). Smaller only in tests.
  uint64_t index_key_memory = kIndexKeyMemory;
};

// Names a directory by an alias, so that tables can be found through DatabaseName.
class Database {
 public:
  std::string DataPathAlias;
  std::string DataPath;
};

class Table;
class CdxKeyCheck;
struct SwapPair;

// One field of the record being built (after Append).
class Field {
 public:
  // Converts `text` (bytes in the ANSI code page) to the field's kind and stores it in the
  // record being built (a memo field's text goes to the memo file at Post). Throws
  // TableError with the kind's message when refused.
  void AsString(std::string_view text) { SetText(text); }
  const FieldDef& def() const { return *def_; }

 private:
  friend class Table;
  Field(Table* table, const FieldDef* def, int index, char* dest)
      : table_(table), def_(def), index_(index), dest_(dest) {}
  void SetText(std::string_view text);

  Table* table_;
  const FieldDef* def_;
  int index_;
  char* dest_;  // the field's bytes in the record being built
};

class Table {
 public:
  // `name` is the object's name, used in messages ("ibdFunciona: Field 'X' not found").
  Table(std::string name, std::vector<const Database*> databases);
  ~Table();
  Table(const Table&) = delete;
  Table& operator=(const Table&) = delete;

  // Where the table's file lies (ResolveTablePath). Set while the table is closed.
  std::string TableName;
  std::string DatabaseName;

  // Opens the table (and its memo file and structural index) with `settings`. Text bytes are
  // stored as they are given (no OEM translation). Does nothing when open.
  void Open(const TableSettings& settings);
  // The path of the table's file as Open finds it (symbolic links followed), without opening
  // it. Throws what Open throws for a table that is not there.
  std::string Locate() const;
  // The same before its links are followed: where other programs look for its memo and index.
  std::string NamedPath() const;
  // Closes the table; a pending record is dropped, an uncommitted replacement rolled back.
  void Close();
  // Starts a new record, every field empty; nothing is written yet.
  void Append();
  // The named field (case ignored) of the record being built.
  Field& FieldByName(std::string_view name);
  // Adds the record being built at the end of the new contents. REQUIRES: a replacement in
  // progress (StartReplace).
  void Post();

  // For an importer that builds records on several threads with StoreFieldText: the stored
  // form of an empty record (what Append starts from), the settings texts are converted
  // with, and Post for a record built that way. PostRecord fills the autoincrement fields
  // and writes the record. Memo texts go through the table even so: after Append, set with
  // AsString on the memo fields, PostRecord writes them to the memo file and points the
  // memo fields of `record` at them (nothing else of the record being built is taken).
  const std::string& EmptyRecord() const;
  const ConversionSettings& conversion() const;
  void PostRecord(char* record);

  // All-or-nothing replacement of the contents (needs exclusive use): records posted after
  // StartReplace go to new files beside the table; CommitReplace swaps them in with the new
  // index; Close (or a failure) discards them.
  void StartReplace();
  // With keep_open false the table is left closed after the swap, so that nothing after the
  // commit can make a loaded table look like a failure.
  void CommitReplace(bool keep_open = true);

  // Puts the table's previous generation (the files its last import replaced) back in place of
  // its files, through the same journal and swap as an import; the files it replaces become
  // the previous generation in turn. REQUIRES: open for exclusive use, no replacement in
  // progress. Refused with a TableError, nothing changed, when there is no previous
  // generation, when its files do not belong together, or (unless `force`) when the table was
  // changed since that import. The table is left closed. An undo that had been interrupted
  // during its swap and that Open has just completed is the undo asked for: nothing more is
  // undone.
  // Returns what was undone (the date of the import, the record counts before and after).
  UndoStatus UndoLastImport(bool force);

  // A check of the keys that the index's primary and candidate tags forbid to repeat, for
  // records built (EmptyRecord, StoreFieldText) but never written, numbered 1, 2, 3 ... as
  // they would be, their autoincrement fields counted on as writing them would count them;
  // null when the table has no such tag. CommitReplace makes the same check
  // and refuses, with a DuplicateKeyError, what this one reports. REQUIRES: open.
  std::unique_ptr<CdxKeyCheck> NewKeyCheck() const;
  // What a replacement is refused with once its new .dbf would hold `records` records and
  // so pass its limit (TableSettings::max_size); "" while it fits. A check of an export file
  // that changes nothing tells it in the import's words.
  std::string TableSizeRefusal(uint64_t records) const;

  bool active() const;
  // Full path of the table file, as the last Open resolved it.
  std::string FullPath() const;
  const TableSchema& schema() const;
  // What the last Open found of an interrupted import of this table, and what it did with it
  // (an exclusive open finishes or drops it; a shared one only says what the next import
  // will do). Empty when there was nothing.
  const std::string& swap_note() const { return swap_note_; }
  // What the last CommitReplace or UndoLastImport, having put every file in place, could not
  // do besides (keep the previous generation, remove a work file): for the operator, in
  // Portuguese. Empty when nothing.
  const std::string& commit_note() const { return commit_note_; }

 private:
  friend class Field;
  struct Impl;
  // Throws what Post would throw for the values of the record being built.
  void CheckRecord() const;
  // Writes the memo texts set since Append to the memo file; `record`'s memo fields point
  // at them.
  void StoreMemos(char* record);
  // Drops the new contents of a replacement in progress; the files on disk never changed.
  void RollbackReplace();
  void WriteRecord(char* record);
  void SwapHoldingLocks(const std::string& journal, const std::vector<SwapPair>& pairs);
  std::string name_;
  std::vector<const Database*> databases_;
  std::string swap_note_;
  std::string commit_note_;
  // The last Open completed an undo that had been interrupted: the time of the import it took
  // back. Empty otherwise.
  std::string recovered_undo_;
  std::unique_ptr<Impl> impl_;
};

// Where a table's file lies: the directory rules of TableName and DatabaseName.
// Throws TableError "Invalid DatabaseName value : <name>" when DatabaseName names neither a
// database alias nor a directory.
std::string ResolveTablePath(const std::string& table_name, const std::string& database_name,
                             const std::vector<const Database*>& databases);

// Why the new contents of `table_file` cannot be written to `new_file` beside it, when the
// folder allows no new files (`system_error`): what the operator reads.
std::string NoNewFilesMessage(const std::string& table_file, const std::string& new_file,
                              int system_error);

// The companion file (memo or index) of the table at `dbf_path`: same base name, the given
// extension, letter case as found on disk.
std::string CompanionPath(const std::string& dbf_path, const char* extension);

// What a shared open says of the swap pending in the journal of the table at `dbf_path` (an
// interrupted import or undo): empty when there is none.
std::string PendingSwapNote(const std::string& dbf_path);

// The files an import writes beside the table at `dbf_path` (new contents, swap journal) and
// that an exclusive open removes as leftovers of an interrupted one.
std::vector<std::string> WorkFilesOf(const std::string& dbf_path);
// The swap journal of the table at `dbf_path`.
std::string JournalOf(const std::string& dbf_path);

}  // namespace importador

#endif  // IMPORTADOR_TABLES_TABLE_TABLE_H_
