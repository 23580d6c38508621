// One B+tree of an index (a tag, or the list of tags) built in one go from keys already in
// index order: full leaves left to right, then each level above them, the root last.
#ifndef IMPORTADOR_TABLES_CDX_TREE_H_
#define IMPORTADOR_TABLES_CDX_TREE_H_

#include <cstdint>
#include <span>
#include <vector>

#include "tables/cdx/format.h"
#include "tables/cdx/key_store.h"
#include "tables/cdx/sort.h"

namespace importador {
namespace cdx {

// Where the pages go: each call hands out the next 512 bytes of the file, to be filled
// before the next call.
class PageSink {
 public:
  virtual ~PageSink() = default;
  virtual uint8_t* NextPage() = 0;
};

// Writes the tree of the keys `order` lists (positions in `keys`, in index order) with its
// first page at offset `first`, leaf entries sized for record numbers up to `max_record`.
// Returns the number of pages written; the root is the last of them.
uint32_t WriteTree(const KeyStore& keys, const std::vector<uint32_t>& order, uint8_t pad,
                   uint32_t max_record, uint32_t first, PageSink& sink);

// The same tree from keys of `key_length` <= kShortKeyMax bytes given whole, in index order.
uint32_t WriteTree(std::span<const ShortKey> keys, uint16_t key_length, uint8_t pad,
                   uint32_t max_record, uint32_t first, PageSink& sink);

// Keys in index order, one at a time: the merge of sorted runs too large to hold at once.
class KeySource {
 public:
  virtual ~KeySource() = default;
  // The next key (key_length bytes) and its record number; false once there are no more.
  // The key stays readable until the call after the next one: the leaf being packed
  // compares each key with the one before.
  virtual bool Next(const uint8_t** key, uint32_t* recno) = 0;
};

// The same tree from keys of `key_length` bytes as `keys` gives them, in index order.
uint32_t WriteTree(KeySource& keys, uint16_t key_length, uint8_t pad, uint32_t max_record,
                   uint32_t first, PageSink& sink);

// The most pages a tree of `key_count` keys can take, every key stored whole.
uint64_t MaxTreePages(uint64_t key_count, uint16_t key_length, uint32_t max_record);

}  // namespace cdx
}  // namespace importador

#endif  // IMPORTADOR_TABLES_CDX_TREE_H_
