// Index order of the collected keys: byte order of the keys, ties by record number.
#ifndef IMPORTADOR_TABLES_CDX_SORT_H_
#define IMPORTADOR_TABLES_CDX_SORT_H_

#include <cstdint>
#include <vector>

#include "tables/cdx/key_store.h"

namespace importador {
namespace cdx {

// Positions in `keys` in index order. Keys are stored in record order, so equal keys keep
// their positions' order. With `unique`, only the first position of each key value remains.
std::vector<uint32_t> SortKeys(const KeyStore& keys, bool unique);

}  // namespace cdx
}  // namespace importador

#endif  // IMPORTADOR_TABLES_CDX_SORT_H_
