// Reading the pages of an existing index file, refusing anything outside the file or
// malformed instead of following it.
#ifndef IMPORTADOR_TABLES_CDX_READER_H_
#define IMPORTADOR_TABLES_CDX_READER_H_

#include <cstdint>
#include <functional>
#include <string>

#include "platform/file.h"

namespace importador {
namespace cdx {

class PageReader {
 public:
  explicit PageReader(File& file);

  uint64_t file_size() const { return size_; }
  // Reads `n` bytes at `offset`, which must be a page offset inside the file. Returns "" or
  // the reason.
  std::string Read(uint32_t offset, uint8_t* out, size_t n);

  // Visits the keys of the tree whose root is at `root` in index order (leftmost leaf, then
  // the right siblings). Returns "" or the reason the tree cannot be walked.
  std::string Walk(uint32_t root, uint16_t key_length, uint8_t pad,
                   const std::function<void(const uint8_t* key, uint32_t recno)>& visit);

 private:
  File& file_;
  uint64_t size_;
};

}  // namespace cdx
}  // namespace importador

#endif  // IMPORTADOR_TABLES_CDX_READER_H_
