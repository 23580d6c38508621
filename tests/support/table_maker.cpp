#include "tests/support/table_maker.h"

#include <algorithm>
#include <string_view>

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

namespace {

// Writes `bytes` little-endian at `at`.
void Put(std::string* page, size_t at, uint64_t value, int bytes) {
  for (int i = 0; i < bytes; ++i) (*page)[at + i] = static_cast<char>(value >> (8 * i));
}

// The leaf header fields for a key length: duplicate and trailing counts wide enough for the
// key length, three-byte entries, the rest of them for the record number.
void LeafHeader(std::string* page, uint16_t key_length, uint16_t keys, uint16_t free_bytes) {
  int bits = 0;
  while ((1 << bits) <= key_length) ++bits;
  const int rec_bits = 24 - 2 * bits;
  Put(page, 0, 3, 2);  // root and leaf
  Put(page, 2, keys, 2);
  Put(page, 4, 0xFFFFFFFF, 4);
  Put(page, 8, 0xFFFFFFFF, 4);
  Put(page, 12, free_bytes, 2);
  Put(page, 14, (uint64_t{1} << rec_bits) - 1, 4);
  Put(page, 18, (1u << bits) - 1, 1);
  Put(page, 19, (1u << bits) - 1, 1);
  Put(page, 20, static_cast<uint64_t>(rec_bits), 1);
  Put(page, 21, static_cast<uint64_t>(bits), 1);
  Put(page, 22, static_cast<uint64_t>(bits), 1);
  Put(page, 23, 3, 1);
}

std::string IndexHeader(uint32_t root, uint16_t key_length, uint8_t options, const std::string& key,
                        const std::string& condition) {
  std::string h(1024, '\0');
  Put(&h, 0, root, 4);
  Put(&h, 12, key_length, 2);
  h[14] = static_cast<char>(options);
  h[15] = 1;
  Put(&h, 504, key.size() + 1, 2);  // the condition follows the key and its NUL
  Put(&h, 506, condition.size() + 1, 2);
  Put(&h, 508, 0, 2);
  Put(&h, 510, key.size() + 1, 2);
  h.replace(512, key.size(), key);
  h.replace(512 + key.size() + 1, condition.size(), condition);
  return h;
}

}  // namespace

std::string MakeEmptyCdx(const std::vector<TagSpec>& tags) {
  std::string file = IndexHeader(0x400, 10, 0xE0, "", "");
  // The list of tags: names blank-padded to 10 bytes, stored whole (no shared leading bytes),
  // trailing blanks left out; the "record number" of each is its tag header's offset.
  std::vector<std::pair<std::string, uint32_t>> names;
  for (size_t i = 0; i < tags.size(); ++i) {
    names.emplace_back(tags[i].name, static_cast<uint32_t>(0x600 + 0x600 * i));
  }
  std::sort(names.begin(), names.end());
  std::string list(512, '\0');
  size_t end = 512;
  int used = 0;
  for (size_t i = 0; i < names.size(); ++i) {
    const std::string& name = names[i].first;
    const int trail = 10 - static_cast<int>(name.size());
    Put(&list, 24 + 3 * i, names[i].second | (uint64_t{static_cast<uint32_t>(trail)} << 20), 3);
    end -= name.size();
    list.replace(end, name.size(), name);
    used += 3 + static_cast<int>(name.size());
  }
  LeafHeader(&list, 10, static_cast<uint16_t>(names.size()), static_cast<uint16_t>(488 - used));
  file += list;
  for (size_t i = 0; i < tags.size(); ++i) {
    const uint32_t at = static_cast<uint32_t>(file.size());
    const std::string condition = tags[i].condition;
    file += IndexHeader(at + 1024, tags[i].key_length, condition.empty() ? 0x60 : 0x68, tags[i].key,
                        condition);
    std::string leaf(512, '\0');
    LeafHeader(&leaf, tags[i].key_length, 0, 488);
    file += leaf;
  }
  return file;
}

}  // namespace importador::testing
