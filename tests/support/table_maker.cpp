#include "tests/support/table_maker.h"

#include <algorithm>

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
    if (vfp) d[18] = static_cast<char>(f.flags);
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

namespace {

// Bits that hold a key length: also the width of a leaf's duplicate and trailing counts.
int CountBits(uint16_t key_length) {
  int b = 0;
  while ((1u << b) <= key_length) b++;
  return b;
}

// An empty leaf that is the root, for keys of `key_length` bytes, or (with `names`) the leaf
// of the tag list: each name (at most 10 bytes) stored whole, no byte shared with the one
// before, its trailing blanks counted.
std::string Leaf(uint16_t key_length, const std::vector<std::pair<std::string, uint32_t>>& names) {
  std::string page(512, '\0');
  const int b = CountBits(key_length), rec_bits = 24 - 2 * b;
  page.replace(0, 2, U16(3));
  page.replace(2, 2, U16(static_cast<uint16_t>(names.size())));
  page.replace(4, 4, U32(0xFFFFFFFF));
  page.replace(8, 4, U32(0xFFFFFFFF));
  page.replace(14, 4, U32((1u << rec_bits) - 1));
  page[18] = page[19] = static_cast<char>((1 << b) - 1);
  page[20] = static_cast<char>(rec_bits);
  page[21] = page[22] = static_cast<char>(b);
  page[23] = 3;
  size_t used = 0, end = 512;
  for (size_t i = 0; i < names.size(); i++) {
    const std::string& name = names[i].first;
    const uint32_t entry = names[i].second | static_cast<uint32_t>(key_length - name.size())
                                                 << (rec_bits + b);
    for (int k = 0; k < 3; k++) page[24 + 3 * i + k] = static_cast<char>(entry >> (8 * k));
    end -= name.size();
    page.replace(end, name.size(), name);
    used += 3 + name.size();
  }
  page.replace(12, 2, U16(static_cast<uint16_t>(488 - used)));
  return page;
}

// A 1024-byte header: root, key length, options, the expressions in its pool.
std::string Header(uint32_t root, uint16_t key_length, uint8_t options, const std::string& key,
                   const std::string& for_expr) {
  std::string h(1024, '\0');
  h.replace(0, 4, U32(root));
  h.replace(12, 2, U16(key_length));
  h[14] = static_cast<char>(options);
  h[15] = 1;
  h.replace(504, 2, U16(static_cast<uint16_t>(key.size() + 1)));
  h.replace(506, 2, U16(static_cast<uint16_t>(for_expr.size() + 1)));
  h.replace(508, 2, U16(0));
  h.replace(510, 2, U16(static_cast<uint16_t>(key.size() + 1)));
  h.replace(512, key.size(), key);
  h.replace(512 + key.size() + 1, for_expr.size(), for_expr);
  return h;
}

}  // namespace

std::string MakeIndex(const std::vector<TagSpec>& tags) {
  std::string file = Header(1024, 10, 0xE0, "", "");
  std::vector<std::pair<std::string, uint32_t>> names;
  for (size_t i = 0; i < tags.size(); i++)
    names.emplace_back(tags[i].name, static_cast<uint32_t>(1536 + 1536 * i));
  std::sort(names.begin(), names.end());
  file += Leaf(10, names);
  for (const TagSpec& t : tags) {
    const uint32_t at = static_cast<uint32_t>(file.size());
    const std::string for_expr = t.for_expr;
    const uint8_t options = static_cast<uint8_t>(t.options | (for_expr.empty() ? 0 : 0x08));
    file += Header(at + 1024, t.key_length, options, t.key, for_expr);
    file += Leaf(t.key_length, {});
  }
  return file;
}

}  // namespace importador::testing
