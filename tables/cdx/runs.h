// Sorted runs of keys on disk: where an index build puts the keys of a table too large to
// hold them all in memory, merged back in index order when the tree is written.
#ifndef IMPORTADOR_TABLES_CDX_RUNS_H_
#define IMPORTADOR_TABLES_CDX_RUNS_H_

#include <cstdint>
#include <vector>

#include "platform/file.h"
#include "tables/cdx/key_store.h"
#include "tables/cdx/tree.h"

namespace importador {
namespace cdx {

// A run lies at `offset` in the file of runs: `count` keys, each followed by its record number.
struct Run {
  uint64_t offset = 0;
  uint64_t count = 0;
};

// Writes the keys of `keys` in the order `order` lists (positions, in index order) as a run at
// `*end` in `file`, and moves `*end` past it.
Run WriteRun(const KeyStore& keys, const std::vector<uint32_t>& order, File& file, uint64_t* end);

// The keys of the runs of one tag, merged in index order: by their bytes, ties by record
// number. With `unique`, only the first of equal keys. Each run is read through a buffer of
// about `buffer_bytes`, so memory does not grow with the runs' length.
class RunMerger : public KeySource {
 public:
  RunMerger(File& file, uint16_t key_length, const std::vector<Run>& runs, bool unique,
            size_t buffer_bytes);
  bool Next(const uint8_t** key, uint32_t* recno) override;

 private:
  struct Cursor {
    uint64_t at = 0;    // the next byte of the run still in the file
    uint64_t left = 0;  // keys in the file not yet read
    std::vector<uint8_t> buffer;
    size_t pos = 0, end = 0;  // the keys read and not yet taken: [pos, end) of buffer
  };
  const uint8_t* Head(size_t c) const { return cursors_[c].buffer.data() + cursors_[c].pos; }
  uint32_t HeadRecno(size_t c) const;
  // Whether run a's first key comes after run b's.
  bool Later(size_t a, size_t b) const;
  // Reads more of run `c`; false when it has no more keys.
  bool Fill(size_t c);

  File& file_;
  const uint16_t key_length_;
  const size_t entry_;  // key and record number
  const bool unique_;
  std::vector<Cursor> cursors_;
  std::vector<size_t> heap_;  // runs with keys left, the one with the first key at the front
  // The keys handed out, in turn: the one before the last stays readable.
  std::vector<uint8_t> out_[2];
  int turn_ = 0;
  bool any_ = false;  // a key was handed out
};

}  // namespace cdx
}  // namespace importador

#endif  // IMPORTADOR_TABLES_CDX_RUNS_H_
