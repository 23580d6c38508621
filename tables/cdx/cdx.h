// The structural compound index (.cdx): reading its tags and writing it anew from the
// records of the table, every tag rebuilt in bulk.
#ifndef IMPORTADOR_TABLES_CDX_CDX_H_
#define IMPORTADOR_TABLES_CDX_CDX_H_

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "kit/error.h"
#include "platform/file.h"
#include "tables/dbf/file_limit.h"
#include "tables/dbf/header.h"

namespace importador {

struct CdxTag {
  std::string name;
  std::string key_expr;
  std::string for_expr;  // "" when the tag has none
  bool unique = false;
  bool candidate = false;    // a primary or candidate key: no key may repeat
  bool null_marker = false;  // its keys start with a NULL marker byte (key_length counts it)
  bool descending = false;
  char key_type = 'C';  // 'C', 'N' (numeric, 8-byte double or 4-byte integer), 'D', 'T', 'L'
  uint16_t key_length = 0;
  uint32_t header_offset = 0;
};

class CdxBuilder;
class CdxKeyCheck;

// A key that two records share in a tag that forbids it (CdxTag::candidate).
struct RepeatedKey {
  std::string tag;
  std::string key;             // as KeyText shows it
  uint32_t first_record = 0;   // the lowest record number with the key
  uint32_t second_record = 0;  // the next one
};

// Thrown by CdxBuilder::WriteTo when a primary or candidate tag would hold a key twice: the
// index cannot be written, and the table must not take the records.
class DuplicateKeyError : public TableError {
 public:
  DuplicateKeyError(const std::string& table_name, RepeatedKey repeat);
  const RepeatedKey& repeat() const { return repeat_; }

 private:
  RepeatedKey repeat_;
};

// How many bytes of keys an index build keeps in memory before it sorts them and writes them
// out to a file of sorted runs, merged when the index is written. The build then needs about
// three times this at its peak (the keys, the sort's work arrays, the trees of the tags), well
// within what a 32-bit program can always have, whatever the table.
constexpr uint64_t kIndexKeyMemory = uint64_t{256} << 20;

// Where the keys of a large build go once they pass `memory` bytes: to the file that
// `open_runs` creates, called at most once, on the thread that calls Add.
struct KeySpill {
  uint64_t memory = kIndexKeyMemory;
  std::function<std::unique_ptr<File>()> open_runs;
};

// A structural index as read from its file. Load refuses (TableError whose message names the
// table, the tag and the reason) an index it cannot keep exactly right: unreadable pages,
// collations other than machine order, expressions it cannot evaluate, a key length that does
// not match the expression, option bits it does not understand.
class CdxIndex {
 public:
  static std::unique_ptr<CdxIndex> Load(File& cdx, const TableSchema& schema,
                                        const std::string& table_name);
  virtual ~CdxIndex() = default;

  virtual const std::vector<CdxTag>& tags() const = 0;
  // Record numbers in the order the tag presents them (a descending tag: highest key first).
  virtual std::vector<uint32_t> TagOrder(size_t tag) = 0;
  // Keys in the same order, as stored (key_length bytes each).
  virtual std::vector<std::string> TagKeys(size_t tag) = 0;

  // Starts a new index with the same file header and tag headers, to be filled with the
  // records of the new table contents in record-number order.
  virtual std::unique_ptr<CdxBuilder> NewBuilder() const = 0;
  // A check of the keys that primary and candidate tags forbid to repeat, for records that
  // are never written; null when no tag forbids it.
  virtual std::unique_ptr<CdxKeyCheck> NewKeyCheck() const = 0;
};

// Collects the keys of the primary and candidate tags of records added in record-number
// order, and tells which repeat. Not thread-safe.
class CdxKeyCheck {
 public:
  virtual ~CdxKeyCheck() = default;
  virtual void Add(uint32_t recno, const char* record) = 0;
  // Every key two or more records share, each once: tag by tag in header order, within a
  // tag by the second record number.
  virtual std::vector<RepeatedKey> Repeats() = 0;
};

// Not thread-safe: one thread at a time. The record writer's thread calls Add while a
// replacement loads, and the committing thread calls WriteTo after RecordWriter::Finish has
// joined it (the join orders the two). WriteTo runs threads of its own and joins them before
// it returns or throws.
class CdxBuilder {
 public:
  virtual ~CdxBuilder() = default;
  // Adds record `recno` (1, 2, 3 ... in order); `record` is the whole record, byte 0 the
  // deletion flag. Keeps only what the keys need.
  virtual void Add(uint32_t recno, const char* record) = 0;
  // Keys beyond `spill.memory` bytes go to sorted runs on disk; without this call every key
  // stays in memory. REQUIRES: no Add yet.
  virtual void SpillKeysTo(KeySpill spill) = 0;
  // Writes the whole new index into `out` (an empty file) and returns its size. Every tag
  // holds one key per record that satisfies its FOR condition (UNIQUE: the first record of
  // each key), in machine order with ties by record number. Throws DuplicateKeyError when a
  // primary or candidate tag would hold a key twice: the first such tag in header order, the
  // key whose second record comes first. Throws FileLimitExceeded, with the size the index
  // would have, when that passes `max_size`; nothing past `max_size` is written.
  virtual uint64_t WriteTo(File& out, uint64_t max_size) = 0;
  uint64_t WriteTo(File& out) { return WriteTo(out, kMaxTableFileSize); }
};

}  // namespace importador

#endif  // IMPORTADOR_TABLES_CDX_CDX_H_
