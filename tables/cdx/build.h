// Writing a whole index anew: every tag's keys collected record by record, then sorted and
// laid out in bulk behind a copy of the old file header and tag headers.
#ifndef IMPORTADOR_TABLES_CDX_BUILD_H_
#define IMPORTADOR_TABLES_CDX_BUILD_H_

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "tables/cdx/cdx.h"
#include "tables/cdx/format.h"
#include "tables/cdx/keys.h"
#include "tables/expr/expr.h"

namespace importador {
namespace cdx {

using HeaderBytes = std::array<uint8_t, kHeaderSize>;

// A tag as the builder needs it.
struct TagDef {
  std::string name;
  HeaderBytes header;  // as read; only its root changes
  std::shared_ptr<const Expression> key;
  std::shared_ptr<const Expression> condition;  // null without FOR
  char key_type = 'C';
  bool integer_form = false;
  uint16_t key_length = 0;
  bool unique = false;
  bool candidate = false;
  bool null_marker = false;
  std::vector<NullBit> null_bits;  // with null_marker: NullBitsRead of the key
};

// `tags` in the order of their headers in the old file, which the new file keeps.
std::unique_ptr<CdxBuilder> NewCdxBuilder(const HeaderBytes& file_header,
                                          const std::vector<TagDef>& tags,
                                          const std::string& table_name);

// The check of the keys of `tags` that are candidate (the others are left out); null when
// none is.
std::unique_ptr<CdxKeyCheck> NewCdxKeyCheck(const std::vector<TagDef>& tags);

}  // namespace cdx
}  // namespace importador

#endif  // IMPORTADOR_TABLES_CDX_BUILD_H_
