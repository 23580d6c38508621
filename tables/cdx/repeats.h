// Keys that repeat in a tag that forbids it (a primary or candidate key): found in the keys
// once they are in index order, where equal keys lie side by side.
#ifndef IMPORTADOR_TABLES_CDX_REPEATS_H_
#define IMPORTADOR_TABLES_CDX_REPEATS_H_

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "tables/cdx/key_store.h"
#include "tables/cdx/sort.h"

namespace importador {
namespace cdx {

// One key value that two or more records share: its bytes, and the two lowest record
// numbers that carry it.
struct Repeat {
  std::string key;
  uint32_t first = 0;
  uint32_t second = 0;
};

// Every repeated key of sorted keys (SortKeys without `unique`), by the second record number.
std::vector<Repeat> FindRepeats(const KeyStore& keys, const std::vector<uint32_t>& order);
// The same for short keys of `key_length` bytes given whole (ShortKeySorter::Sort).
std::vector<Repeat> FindRepeats(std::span<const ShortKey> keys, uint16_t key_length);

}  // namespace cdx
}  // namespace importador

#endif  // IMPORTADOR_TABLES_CDX_REPEATS_H_
