/*
 * Reads pages of an index file with bounds checks and walks a tag's tree. Walk descends from the
 * root through each interior node's first child to the leftmost leaf. It then decodes leaves along
 * their right-sibling pointers, calling visit for each key in index order. Each failure returns a
 * reason instead of following the bad pointer, and "" means success. Both the depth and the number
 * of leaves visited are bounded, so pointers that loop end in an error.
 */
#include "tables/cdx/reader.h"

#include <cstdio>
#include <vector>

#include "tables/cdx/format.h"
#include "tables/cdx/leaf.h"

namespace importador {
namespace cdx {

namespace {

std::string Hex(uint32_t v) {
  char buf[16];
  std::snprintf(buf, sizeof(buf), "0x%X", static_cast<unsigned>(v));
  return buf;
}

// Deeper than any tree a 4 GB file can hold; more means the pointers loop.
constexpr int kMaxDepth = 32;

}  // namespace

PageReader::PageReader(File& file) : file_(file), size_(file.Size()) {}

std::string PageReader::Read(uint32_t offset, uint8_t* out, size_t n) {
  if (offset == kNone || offset % kPageSize != 0) {
    return "o ponteiro " + Hex(offset) + " não aponta para o início de uma página";
  }
  // The sum is taken in 64 bits, so an offset near 4 GB plus n cannot wrap around and pass the
  // check.
  if (uint64_t{offset} + n > size_) {
    return "a página " + Hex(offset) + " fica além do fim do arquivo (" + std::to_string(size_) +
           " bytes)";
  }
  // A short read counts as a failure.
  if (file_.ReadAt(offset, out, n) != n) return "a página " + Hex(offset) + " não pôde ser lida";
  return "";
}

std::string PageReader::Walk(uint32_t root, uint16_t key_length, uint8_t pad,
                             const std::function<void(const uint8_t*, uint32_t)>& visit) {
  uint8_t page[kPageSize];
  uint32_t offset = root;
  for (int depth = 0;; depth++) {
    if (depth > kMaxDepth) return "a árvore em " + Hex(root) + " é mais funda do que o possível";
    std::string why = Read(offset, page, kPageSize);
    if (!why.empty()) return why;
    NodeHeader h = ReadNodeHeader(page);
    // Any attributes value above the root and leaf bits combined is rejected.
    if (h.attributes > (kAttrRoot | kAttrLeaf)) {
      return "o nó " + Hex(offset) + " tem atributos desconhecidos (" +
             std::to_string(h.attributes) + ")";
    }
    // On leaving the loop, page holds the leftmost leaf and offset is its position.
    if (h.attributes & kAttrLeaf) break;
    // A node with no keys has no child to follow.
    if (h.key_count == 0 || h.key_count > InteriorCapacity(key_length)) {
      return "o nó interno " + Hex(offset) + " tem " + std::to_string(h.key_count) + " chaves";
    }
    // Entry 0's child pointer is stored big-endian, so the descent always takes the leftmost
    // branch.
    offset = GetU32BE(page + kNodeHeaderSize + InteriorChildAt(key_length));
  }

  // The key starts as all pad and carries over from leaf to leaf, so shared bytes claimed by a
  // leaf's first key come from the previous leaf's last key.
  std::vector<uint8_t> key(key_length, pad);
  uint64_t max_pages = size_ / kPageSize;
  for (uint64_t visited = 1;; visited++) {
    std::string why = DecodeLeaf(page, key_length, pad, key.data(), visit);
    if (!why.empty()) return "folha " + Hex(offset) + ": " + why;
    uint32_t right = ReadNodeHeader(page).right;
    if (right == kNone) return "";
    // A chain of leaves cannot be longer than the file has pages, so going past that means the
    // siblings form a cycle.
    if (visited >= max_pages)
      return "as folhas da árvore em " + Hex(root) + " voltam sobre si mesmas";
    offset = right;
    why = Read(offset, page, kPageSize);
    if (!why.empty()) return why;
    if (!(ReadNodeHeader(page).attributes & kAttrLeaf)) {
      return "a vizinha à direita " + Hex(offset) + " de uma folha não é folha";
    }
  }
}

}  // namespace cdx
}  // namespace importador
