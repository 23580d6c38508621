#include "tables/cdx/build.h"

#include <algorithm>
#include <cstring>
#include <future>
#include <stdexcept>

#include "kit/error.h"
#include "tables/cdx/key_store.h"
#include "tables/cdx/keys.h"
#include "tables/cdx/sort.h"
#include "tables/cdx/tree.h"

namespace importador {
namespace cdx {

namespace {

constexpr uint64_t kPage = kPageSize;

// Hands out pages of a large buffer and writes it out whole.
class ChunkWriter : public PageSink {
 public:
  explicit ChunkWriter(File& out) : out_(out), buffer_(kChunkPages * kPageSize) {}

  uint8_t* NextPage() override {
    if (used_ == buffer_.size()) Flush();
    uint8_t* page = buffer_.data() + used_;
    used_ += kPageSize;
    return page;
  }

  // Overwrites bytes already handed out, in the buffer or in the file.
  void Patch(uint64_t offset, const uint8_t* data, size_t n) {
    if (offset < written_) {
      size_t direct = static_cast<size_t>(std::min<uint64_t>(n, written_ - offset));
      out_.WriteAt(offset, data, direct);
      offset += direct;
      data += direct;
      n -= direct;
    }
    if (n > 0) std::memcpy(buffer_.data() + (offset - written_), data, n);
  }

  void Skip(size_t pages) {
    for (size_t i = 0; i < pages; i++) std::memset(NextPage(), 0, kPageSize);
  }

  void Flush() {
    if (used_ == 0) return;
    out_.WriteAt(written_, buffer_.data(), used_);
    written_ += used_;
    used_ = 0;
  }

  uint64_t size() const { return written_ + used_; }

 private:
  static constexpr size_t kChunkPages = 2048;  // 1 MB

  File& out_;
  std::vector<uint8_t> buffer_;
  size_t used_ = 0;
  uint64_t written_ = 0;
};

// A tag's keys as they are collected.
struct TagData {
  explicit TagData(const TagDef& s)
      : def(s),
        maker(s.key, s.key_type, s.integer_form, s.key_length),
        keys(s.key_length, s.condition != nullptr) {}

  const TagDef& def;
  KeyMaker maker;
  KeyStore keys;
};

class Builder : public CdxBuilder {
 public:
  Builder(const HeaderBytes& file_header, const std::vector<TagDef>& defs,
          const std::string& table_name)
      : file_header_(file_header), defs_(defs), table_name_(table_name) {
    tags_.reserve(defs_.size());
    for (const TagDef& s : defs_) tags_.emplace_back(s);
  }
  Builder(const Builder&) = delete;
  Builder& operator=(const Builder&) = delete;

  void Add(uint32_t recno, const char* record) override {
    if (recno != records_ + 1) throw std::invalid_argument("index records out of order");
    records_ = recno;
    for (TagData& t : tags_) {
      if (t.def.condition != nullptr && !t.def.condition->Evaluate(record).logical) continue;
      t.maker.Make(record, t.keys.Append(recno));
    }
  }

  uint64_t WriteTo(File& out) override;

 private:
  // The list of tags is written last, into pages reserved before the tags. Its entries are
  // sized for `max_offset`, a bound on the tag header offsets known before any tag is laid
  // out, which fixes how many pages it takes whatever the real offsets turn out to be.
  std::vector<uint8_t> ListPages(const std::vector<uint32_t>& header_offsets,
                                 uint32_t max_offset) const;
  uint32_t MaxHeaderOffset() const;

  HeaderBytes file_header_;
  std::vector<TagDef> defs_;
  std::string table_name_;
  std::vector<TagData> tags_;
  uint32_t records_ = 0;
};

// Pages handed out to memory.
class MemorySink : public PageSink {
 public:
  uint8_t* NextPage() override {
    bytes.resize(bytes.size() + kPageSize);
    return bytes.data() + bytes.size() - kPageSize;
  }
  std::vector<uint8_t> bytes;
};

std::vector<uint8_t> Builder::ListPages(const std::vector<uint32_t>& header_offsets,
                                        uint32_t max_offset) const {
  const uint16_t key_length = GetU16(file_header_.data() + kHdrKeyLength);
  KeyStore names(key_length, true);
  for (size_t i = 0; i < tags_.size(); i++) {
    uint8_t* key = names.Append(header_offsets[i]);
    const std::string& name = tags_[i].def.name;
    std::memset(key, ' ', key_length);
    std::memcpy(key, name.data(), std::min<size_t>(name.size(), key_length));
  }
  MemorySink sink;
  WriteTree(names, SortKeys(names, false), ' ', max_offset, kHeaderSize, sink);
  return std::move(sink.bytes);
}

uint32_t Builder::MaxHeaderOffset() const {
  const uint16_t key_length = GetU16(file_header_.data() + kHdrKeyLength);
  uint64_t bound = kHeaderSize + MaxTreePages(tags_.size(), key_length, kNone) * kPage;
  for (const TagData& t : tags_) {
    bound += kHeaderSize + MaxTreePages(t.keys.size(), t.def.key_length, records_) * kPage;
  }
  return static_cast<uint32_t>(std::min<uint64_t>(bound, kNone));
}

// A tree built with its pages numbered from offset 0, moved to start at `base`: sibling
// links and the child pointers of interior nodes shift with it.
void Relocate(std::vector<uint8_t>* pages, uint16_t key_length, uint32_t base) {
  for (size_t at = 0; at < pages->size(); at += kPageSize) {
    uint8_t* p = pages->data() + at;
    for (size_t link : {4, 8}) {
      uint32_t v = GetU32(p + link);
      if (v != kNone) PutU32(p + link, v + base);
    }
    if ((GetU16(p) & 2) != 0) continue;  // a leaf: no children
    const uint16_t count = GetU16(p + 2);
    for (uint16_t e = 0; e < count; e++) {
      uint8_t* child = p + 12 + e * (key_length + 8) + key_length + 4;
      PutU32BE(child, GetU32BE(child) + base);
    }
  }
}

uint64_t Builder::WriteTo(File& out) {
  const uint32_t max_offset = MaxHeaderOffset();
  std::vector<uint32_t> header_offsets(tags_.size(), 0);
  const size_t list_pages = ListPages(header_offsets, max_offset).size() / kPageSize;

  ChunkWriter writer(out);
  writer.Skip(2 + list_pages);  // file header and list of tags, written last
  // Each tag is sorted and its tree built in memory on a thread of its own, two tags at a
  // time; the trees are then moved to their place in the file in tag order, and each tag's
  // keys released once it is written, so the memory held shrinks as it goes.
  auto build = [this](size_t i) {
    return std::async(std::launch::async, [this, i] {
      const TagData& t = tags_[i];
      MemorySink sink;
      uint32_t pages = WriteTree(t.keys, SortKeys(t.keys, t.def.unique), PadFor(t.def.key_type),
                                 records_, 0, sink);
      return std::make_pair(std::move(sink.bytes), pages);
    });
  };
  std::vector<decltype(build(0))> built(tags_.size());
  if (!tags_.empty()) built[0] = build(0);
  for (size_t i = 0; i < tags_.size(); i++) {
    if (i + 1 < tags_.size()) built[i + 1] = build(i + 1);
    auto [pages, count] = built[i].get();
    TagData& t = tags_[i];
    t.keys.Release();
    const uint64_t at = writer.size();
    if (at + kHeaderSize + pages.size() > kNone)
      throw TableError(table_name_ + ": the index would exceed 4 GB");
    header_offsets[i] = static_cast<uint32_t>(at);
    writer.Skip(2);
    uint32_t first = header_offsets[i] + static_cast<uint32_t>(kHeaderSize);
    Relocate(&pages, t.def.key_length, first);
    for (size_t p = 0; p < pages.size(); p += kPageSize)
      std::memcpy(writer.NextPage(), pages.data() + p, kPageSize);
    HeaderBytes header = t.def.header;
    PutU32(header.data() + kHdrRoot, first + (count - 1) * static_cast<uint32_t>(kPage));
    writer.Patch(at, header.data(), header.size());
  }
  if (writer.size() > kNone) throw TableError(table_name_ + ": the index would exceed 4 GB");

  std::vector<uint8_t> list = ListPages(header_offsets, max_offset);
  writer.Patch(kHeaderSize, list.data(), list.size());
  HeaderBytes header = file_header_;
  PutU32(header.data() + kHdrRoot, static_cast<uint32_t>(kHeaderSize + list.size() - kPage));
  if (GetU32(header.data() + kHdrFreeList) != kNone) PutU32(header.data() + kHdrFreeList, 0);
  PutU32BE(header.data() + kHdrCounter, GetU32BE(header.data() + kHdrCounter) + 1);
  std::memset(header.data() + kHdrPrivate, 0, kHdrPrivateSize);
  writer.Patch(0, header.data(), header.size());
  writer.Flush();
  return writer.size();
}

}  // namespace

std::unique_ptr<CdxBuilder> NewCdxBuilder(const HeaderBytes& file_header,
                                          const std::vector<TagDef>& tags,
                                          const std::string& table_name) {
  return std::make_unique<Builder>(file_header, tags, table_name);
}

}  // namespace cdx
}  // namespace importador
