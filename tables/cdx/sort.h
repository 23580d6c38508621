// Index order of the collected keys: byte order of the keys, ties by record number.
#ifndef IMPORTADOR_TABLES_CDX_SORT_H_
#define IMPORTADOR_TABLES_CDX_SORT_H_

#include <cstdint>
#include <memory>
#include <span>
#include <vector>

#include "tables/cdx/key_store.h"

namespace importador {
namespace cdx {

// Keys up to this length are sorted whole, as numbers, and never read back from the store.
constexpr uint16_t kShortKeyMax = 8;

// From this many keys on, SortKeys sorts on two threads: the caller's and one of its own.
constexpr size_t kTwoThreadSort = size_t{1} << 15;

// A key of at most kShortKeyMax bytes with its record number. `hi` holds its first four bytes
// and `lo` the next four, big-endian, so the pair compares like the bytes; bytes past the key's
// length are zero. Twelve bytes: with a million keys per tag every byte counts.
struct ShortKey {
  uint32_t hi;
  uint32_t lo;
  uint32_t recno;

  uint64_t value() const { return uint64_t{hi} << 32 | lo; }
};

// Both sorts only read `keys`, and run on whatever thread builds the tag.

// Positions in `keys` in index order. Keys are stored in record order, so equal keys keep
// their positions' order. With `unique`, only the first position of each key value remains.
std::vector<uint32_t> SortKeys(const KeyStore& keys, bool unique);

// The same order for keys of at most kShortKeyMax bytes, given as the keys themselves: the
// tree is then written without going back to the store, whose reads in index order would
// each miss the cache. The room is kept from one sort to the next by a thread that sorts
// several tags, so that its memory is touched once, not once a tag.
class ShortKeySorter {
 public:
  // The keys in index order, valid until the next Sort or the room's end.
  // REQUIRES: keys.key_length() <= kShortKeyMax.
  std::span<const ShortKey> Sort(const KeyStore& keys, bool unique);

 private:
  // An array that only grows, left uninitialized.
  template <class T>
  struct Room {
    void Grow(size_t n) {
      items.reset();
      size = 0;  // so when the allocation fails: the next Sort tries again
      items = std::make_unique_for_overwrite<T[]>(n);
      size = n;
    }
    std::unique_ptr<T[]> items;
    size_t size = 0;
  };

  Room<ShortKey> keys_;
  Room<ShortKey> scratch_;  // what the radix passes move the keys to and fro with
};

}  // namespace cdx
}  // namespace importador

#endif  // IMPORTADOR_TABLES_CDX_SORT_H_
