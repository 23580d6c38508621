// The previous generation of a table: the files that its last import (or undo) replaced, kept
// beside it under the suffix ".anterior" (funciona.dbf.anterior, funciona.fpt.anterior, ...),
// and a record of that import (funciona.dbf.desfazer) with a fingerprint of every file it left
// and of every file it kept, so that an undo can tell whether the table changed since and
// whether the kept files still belong together. One generation only: the next import of the
// table replaces it.
#ifndef IMPORTADOR_TABLES_TABLE_GENERATION_H_
#define IMPORTADOR_TABLES_TABLE_GENERATION_H_

#include <cstdint>
#include <string>
#include <vector>

#include "tables/table/file_swap.h"

namespace importador {

extern const char kPreviousSuffix[];  // ".anterior"

struct GenerationRecord {
  std::string when;                       // local time of the import, "2026-12-12 21:30:05"
  std::vector<std::string> names;         // the table's files by name, the .dbf first
  std::vector<FileFingerprint> current;   // each as the import left it
  std::vector<FileFingerprint> previous;  // each replaced file, as kept
  // Set when this generation was made by an undo: the time of the import it took back.
  std::string undone;
  bool undo() const { return !undone.empty(); }  // the change was an undo, not an import

  std::string Format() const;
  // False when `text` is not a whole record.
  bool Parse(const std::string& text);
};

// The record count in the header of the table at `dbf_path`; 0 when it cannot be read.
uint32_t RecordCountOf(const std::string& dbf_path);
// A record's time as the operator writes it: "2026-12-12 21:30:05" -> "12/12/2026 21:30". A text
// of another shape comes back unchanged.
std::string WhenText(const std::string& when);

// The record of the table at `dbf_path`.
std::string GenerationRecordOf(const std::string& dbf_path);

// The swap pending in the journal of the table at `dbf_path` (one interrupted, not yet ended)
// is an undo: then `*undone` is the time of the import that undo takes back. False when there
// is no journal, or its swap is an import's.
bool PendingSwapIsUndo(const std::string& dbf_path, std::string* undone);

// The whole-file hash that the record of the table at `dbf_path` keeps of its file `name`,
// where that file, fingerprinted `now`, still matches the record by size, pages and times: it
// need not be read again. 0 otherwise.
uint64_t KnownContents(const std::string& dbf_path, const std::string& name,
                       const FileFingerprint& now);

// Whether the last import of a table can be undone, and what an undo would bring back.
struct UndoStatus {
  bool available = false;  // a previous generation and its record are there
  std::string when;        // of the import an undo takes back
  bool was_undo = false;   // that change was itself an undo: undoing it brings the import back
  uint32_t records_now = 0;
  uint32_t records_before = 0;  // in the previous generation
  // Why an undo would be refused; empty when it can be done.
  std::string refusal;
  // The refusal is only that another program changed the table since the import: an undo
  // that insists (and loses those changes) is possible.
  bool only_changed_since = false;
  // An undo was interrupted during its swap and is pending (`when` is then the time of the
  // import it takes back): the next exclusive open of the table completes it.
  bool pending_undo = false;
};

// `current` gives the fingerprints of the table's files as they are now, by name, where the
// caller holds them (a system that lets nobody else open a held file), with their contents
// hash; the rest are read.
UndoStatus InspectUndo(const std::string& dbf_path,
                       const std::vector<std::pair<std::string, FileFingerprint>>& current = {});

}  // namespace importador

#endif  // IMPORTADOR_TABLES_TABLE_GENERATION_H_
