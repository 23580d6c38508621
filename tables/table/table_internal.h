// What the files of the table object share and nobody else sees: the open table's state
// (Table::Impl), the new contents of a replacement in progress, the engine's fixed messages,
// and the helpers that both a replacement and an undo use to stage files beside the table and
// swap them in. Included only by the table object's own files (table.cpp, replacement.cpp,
// undo.cpp, work_files.cpp, table_swap.cpp); everything else goes through table.h.
#ifndef IMPORTADOR_TABLES_TABLE_TABLE_INTERNAL_H_
#define IMPORTADOR_TABLES_TABLE_TABLE_INTERNAL_H_

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/clock.h"
#include "platform/file.h"
#include "tables/cdx/cdx.h"
#include "tables/dbf/field_text.h"
#include "tables/dbf/header.h"
#include "tables/dbf/memo_file.h"
#include "tables/dbf/null_flags.h"
#include "tables/table/file_swap.h"
#include "tables/table/record_writer.h"
#include "tables/table/table.h"

namespace importador {

// The engine's own messages, as the system it stands in for words them.
inline constexpr char kExclusiveNeeded[] =
    "Table must be opened in Exclusive mode to perform this operation";
inline constexpr char kNotEditing[] = "Dataset not in edit or insert mode";
inline constexpr char kClosed[] = "Cannot perform this operation on a closed dataset";
inline constexpr char kNoReplacement[] = "No replacement in progress";

// Suffixes of the files of a replacement and of its swap journal.
inline constexpr char kStagedSuffix[] = ".novo";
inline constexpr char kJournalSuffix[] = ".troca";
// The sorted runs of index keys of a replacement too large to sort in memory.
inline constexpr char kRunsSuffix[] = ".chaves";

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

// A new file beside the table, known to the interruption cleanup from before it exists
// (work_files.cpp). `like` is the table file it stands in for: its permissions are copied,
// and a folder that allows no new file is named after it.
std::unique_ptr<File> CreateStaged(const std::string& path, const std::string& like);

// Removes a staged file (nothing for an empty path) and forgets it.
void RemoveStaged(const std::string& path);

// Writes the record of the generation that `pairs` (the table's files, each keeping the file
// it replaces) make, staged at `staged`, and adds it to the pairs. The open file is returned to
// be held through the swap. `undone`: the time of the import an undo takes back.
std::unique_ptr<File> StageGenerationRecord(const std::string& dbf_path, const std::string& staged,
                                            const Clock& clock, std::vector<SwapPair>* pairs,
                                            const std::string& undone = "");

// The table's files as held, synced before they are fingerprinted (table_swap.cpp).
void SyncHeld(File* dbf, MemoFile* memo, File* cdx);

// The note of commit_note() for a swap of the table at `full` that ended as `result`.
std::string SwapNote(const std::string& full, const SwapResult& result);

}  // namespace importador

#endif  // IMPORTADOR_TABLES_TABLE_TABLE_INTERNAL_H_
