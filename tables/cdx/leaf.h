// Compact leaf nodes: each key shares its first bytes with the key before it and drops its
// trailing pad bytes; what remains is packed backwards from the end of the page, while a
// bit-packed entry per key (record number, shared count, dropped count) grows from the front.
#ifndef IMPORTADOR_TABLES_CDX_LEAF_H_
#define IMPORTADOR_TABLES_CDX_LEAF_H_

#include <cstdint>
#include <functional>
#include <string>

#include "tables/cdx/format.h"

namespace importador {
namespace cdx {

// Number of pad bytes at the end of a key.
int TrailCount(const uint8_t* key, int key_length, uint8_t pad);

// Bytes shared with the previous key. Never reaches into the padding of either key, which
// every reader decodes alike.
int DupCount(const uint8_t* prev, int prev_trail, const uint8_t* key, int key_length, int trail);

// Fills one leaf in key order. With a null page it only measures, which lets a tag be laid
// out before any byte of it is written.
class LeafPacker {
 public:
  LeafPacker(uint16_t key_length, uint8_t pad, const LeafWidths& widths, uint8_t* page);

  // Starts an empty leaf (the page is zeroed).
  void Clear();
  // Adds a key after those already in the leaf; false, leaving the leaf as it was, when it
  // does not fit. The key's bytes must stay in place until the next call (they are compared
  // with the next key).
  bool Add(const uint8_t* key, uint32_t recno);
  // Writes the node header, free-space count and widths.
  void Finish(uint16_t attributes, uint32_t left, uint32_t right);

  int count() const { return count_; }
  size_t free_bytes() const { return kLeafSpace - used_; }

 private:
  const uint16_t key_length_;
  const uint8_t pad_;
  const LeafWidths widths_;
  uint8_t* const page_;
  int count_ = 0;
  size_t used_ = 0;  // entry bytes + stored key bytes
  const uint8_t* prev_ = nullptr;
  int prev_trail_ = 0;
};

// Decodes the keys of a leaf in order. `key` holds key_length bytes: on entry the key before
// the leaf's first (only used if that one claims shared bytes), on return the leaf's last key.
// Returns "" or the reason the leaf cannot be decoded.
std::string DecodeLeaf(const uint8_t* page, uint16_t key_length, uint8_t pad, uint8_t* key,
                       const std::function<void(const uint8_t* key, uint32_t recno)>& visit);

}  // namespace cdx
}  // namespace importador

#endif  // IMPORTADOR_TABLES_CDX_LEAF_H_
