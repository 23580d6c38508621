// Putting a set of new files in the place of old ones so that a process killed at any moment
// leaves either every old file or, once recovered, every new one, and so that a recovery never
// overwrites what another program wrote after the swap was interrupted.
//
// The new (staged) files are complete and synced beside the old ones before anything is
// renamed. A journal naming the pairs, with a fingerprint of each old and each new file, is then
// made durable: from that moment the swap is decided. A swap interrupted after its decision is
// finished by the next exclusive open of the table (RecoverSwap), but only while every file is
// still exactly as the journal recorded it; otherwise the staged files are dropped and the newer
// data kept.
#ifndef IMPORTADOR_TABLES_TABLE_FILE_SWAP_H_
#define IMPORTADOR_TABLES_TABLE_FILE_SWAP_H_

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "kit/error.h"

namespace importador {

class File;

// What a file looked like: enough to tell whether anybody changed it since.
struct FileFingerprint {
  bool exists = false;
  uint64_t size = 0;
  int64_t modified = 0;
  // The system's time of change (File::ChangeTime), which a program that writes the file
  // cannot set back as it can `modified`; 0 where the system keeps none.
  int64_t changed = 0;
  // Of its first and last pages: the header, where a table counts its records and a memo or
  // index file its blocks, and where an appending program writes.
  uint64_t hash = 0;
  // Of every byte; 0 when not taken. It decides when the times moved but nothing else did:
  // a folder copied or restored without its times, a file renamed or linked (which moves its
  // time of change), a power cut that took back the last writes.
  uint64_t contents = 0;
};

// With `contents`, the whole file is read for its hash.
FileFingerprint FingerprintOf(File* file, bool contents = false);
// One line of text, and back (false when `text` is not one).
std::string FormatFingerprint(const FileFingerprint& f);
bool ParseFingerprint(const std::string& text, FileFingerprint* f);
// Of the file at `path`; exists == false when there is none. Throws TableError when it exists
// but cannot be read.
FileFingerprint FingerprintOf(const std::string& path, bool contents = false);

// Whether a file still holds what `then` recorded of it: the same size and pages, and either
// the same times or, where they moved, the same contents throughout. A time of change no
// later than `changed_by` (0: none given) counts as unchanged: the moment the caller's own
// last rename or link was made. `now` is the file's fingerprint now, with its contents hash
// where the file cannot be read again; else `path` is read for it when needed.
bool HoldsRecorded(const FileFingerprint& then, const FileFingerprint& now, const std::string& path,
                   int64_t changed_by = 0);
// Whether `now` matches `then` by size, pages and times alone: as HoldsRecorded, without
// comparing the contents.
bool MatchesWithoutContents(const FileFingerprint& then, const FileFingerprint& now,
                            int64_t changed_by);
// The same for the file at `path`, fingerprinted now.
bool HoldsRecorded(const FileFingerprint& then, const std::string& path, int64_t changed_by = 0);

struct SwapPair {
  std::string staged;        // the complete new file
  std::string target;        // the file it replaces
  FileFingerprint old_file;  // the target before the swap
  FileFingerprint new_file;  // the staged file, synced
  // Where the replaced file is kept (the table's previous generation); empty: it is dropped.
  std::string previous;
  // The record of the previous generation: put in place last, and the one pair whose failure
  // leaves the table whole (the swap then ends with no previous generation).
  bool generation_record = false;
};

// How a swap that put every file of the table in place ended.
struct SwapResult {
  // The replaced files are kept as the previous generation, with its record. False: they
  // could not all be kept, and none is (an undo then finds nothing to undo).
  bool generation_kept = true;
  bool record_kept = true;  // false: only the record could not be put in place
  // Files that should have been removed and could not be (full paths).
  std::vector<std::string> leftovers;
};

// A swap that did not complete. table_changed says whether any file of the table was replaced:
// false, the table is exactly as it was and nothing staged is left; true, the table was only
// partly replaced and its journal is kept for the next open to finish. unconfirmed: every
// new file is in place, but the folder could not be synced, so a power cut may still take
// some of them back; the journal is kept for the next open to finish or confirm the swap.
class SwapError : public TableError {
 public:
  SwapError(const std::string& message, bool table_changed, bool unconfirmed = false)
      : TableError(message), table_changed_(table_changed), unconfirmed_(unconfirmed) {}
  bool table_changed() const { return table_changed_; }
  bool unconfirmed() const { return unconfirmed_; }

 private:
  bool table_changed_;
  bool unconfirmed_;
};

// Swaps every pair in. REQUIRES: every staged file closed or held by the caller, synced, and
// fingerprinted; every target fingerprinted while the caller held it. `release_old` runs once
// the swap is decided and before the first rename (a system that renames nothing over an open
// file closes the old files there). Returns how it ended once every file of the table is in
// place. Throws SwapError.
SwapResult CommitSwap(const std::string& journal, const std::vector<SwapPair>& pairs,
                      const std::function<void()>& release_old);

// What was found of an earlier swap, and what was (or would be) done with it.
struct SwapRecovery {
  enum Kind {
    kNothing,    // no journal, or one whose swap had already ended
    kCompleted,  // an interrupted swap: every file as recorded, so it is (or would be) finished
    kDiscarded   // an interrupted swap whose table changed since: its new files are (or would be)
                 // dropped and the table kept as the other program left it
  };
  Kind kind = kNothing;
  std::string note;  // for the operator; empty for kNothing
};

// Finishes or drops the swap of `journal`; `table` names the table in the note. REQUIRES: the
// table is not held by anybody (the caller has just taken it for exclusive use). Throws
// TableError when the journal cannot be read; nothing is changed then.
SwapRecovery RecoverSwap(const std::string& journal, const std::string& table);

// What RecoverSwap would do, changing nothing.
SwapRecovery InspectSwap(const std::string& journal, const std::string& table);

}  // namespace importador

#endif  // IMPORTADOR_TABLES_TABLE_FILE_SWAP_H_
