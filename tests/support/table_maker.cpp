#include "tests/support/table_maker.h"

#include "tests/support/test_files.h"

namespace importador::testing {

std::string MakeTable(uint8_t version, uint8_t flags, const std::vector<FieldSpec>& fields) {
  const bool vfp = version == 0x30 || version == 0x31 || version == 0x32;
  uint16_t record = 1;
  for (const FieldSpec& f : fields) record = static_cast<uint16_t>(record + f.length);
  const uint16_t header = static_cast<uint16_t>(32 + 32 * fields.size() + 1 + (vfp ? 263 : 0));
  std::string h(32, '\0');
  h[0] = static_cast<char>(version);
  h[1] = 124;
  h[2] = 1;
  h[3] = 1;
  h.replace(8, 2, U16(header));
  h.replace(10, 2, U16(record));
  h[28] = static_cast<char>(flags);
  h[29] = 3;
  uint32_t offset = 1;
  for (const FieldSpec& f : fields) {
    std::string d(32, '\0');
    d.replace(0, std::string(f.name).size(), f.name);
    d[11] = f.type;
    if (vfp) d.replace(12, 4, U32(offset));
    d[16] = static_cast<char>(f.length);
    d[17] = static_cast<char>(f.decimals);
    h += d;
    offset += f.length;
  }
  h += '\r';
  h.resize(header, '\0');
  return h + '\x1a';
}

std::string MakeEmptyFpt() {
  std::string fpt(512, '\0');
  fpt[3] = 8;   // the first free block, big-endian: the one after the header
  fpt[7] = 64;  // the block size, big-endian
  return fpt;
}

}  // namespace importador::testing
