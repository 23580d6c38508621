#include "tables/cdx/build.h"

#include <algorithm>
#include <atomic>
#include <cstring>
#include <future>
#include <optional>
#include <stdexcept>

#include "kit/error.h"
#include "kit/thread.h"
#include "tables/cdx/key_store.h"
#include "tables/cdx/keys.h"
#include "tables/cdx/repeats.h"
#include "tables/cdx/runs.h"
#include "tables/cdx/sort.h"
#include "tables/cdx/tree.h"

namespace importador {
namespace cdx {

namespace {

constexpr uint64_t kPage = kPageSize;

// Hands out pages of a large buffer and writes it out whole. Once the file would pass
// `max_size` it writes no more and only counts, so that the refusal can say how large the
// index would have been.
class ChunkWriter : public PageSink {
 public:
  ChunkWriter(File& out, uint64_t max_size)
      : out_(out), max_size_(max_size), buffer_(kChunkPages * kPageSize) {}

  uint8_t* NextPage() override {
    if (used_ == buffer_.size()) Flush();
    uint8_t* page = buffer_.data() + used_;
    used_ += kPageSize;
    return page;
  }

  // Overwrites bytes already handed out, in the buffer or in the file.
  void Patch(uint64_t offset, const uint8_t* data, size_t n) {
    if (over()) return;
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
    if (!over()) {
      out_.WriteAt(written_, buffer_.data(), used_);
      out_.StartWriteBack(written_, used_);  // the closing sync then finds little to do
    }
    written_ += used_;
    used_ = 0;
  }

  uint64_t size() const { return written_ + used_; }
  bool over() const { return written_ + used_ > max_size_; }

 private:
  static constexpr size_t kChunkPages = 2048;  // 1 MB

  File& out_;
  const uint64_t max_size_;
  std::vector<uint8_t> buffer_;
  size_t used_ = 0;
  uint64_t written_ = 0;
};

// Pages handed out to memory, in blocks: a tree of thousands of pages grows without the
// copies and the passing double size of one growing buffer.
class MemorySink : public PageSink {
 public:
  uint8_t* NextPage() override {
    if (pages_ % kBlockPages == 0)
      blocks_.push_back(std::make_unique_for_overwrite<uint8_t[]>(kBlockPages * kPageSize));
    return page(pages_++);
  }
  size_t pages() const { return pages_; }
  uint8_t* page(size_t i) { return blocks_[i / kBlockPages].get() + i % kBlockPages * kPageSize; }

  std::vector<uint8_t> Bytes() {
    std::vector<uint8_t> bytes(pages_ * kPageSize);
    for (size_t i = 0; i < pages_; i++) std::memcpy(&bytes[i * kPageSize], page(i), kPageSize);
    return bytes;
  }

 private:
  static constexpr size_t kBlockPages = 128;  // 64 KB
  std::vector<std::unique_ptr<uint8_t[]>> blocks_;
  size_t pages_ = 0;
};

// A tag's keys as they are collected.
struct TagData {
  explicit TagData(const TagDef& s)
      : def(s),
        maker(s.key, s.key_type, s.integer_form, s.key_length, s.null_marker, s.null_bits),
        keys(s.key_length, s.condition != nullptr) {}

  // A candidate tag is sorted with its repeats, to find them; without any, UNIQUE has
  // nothing to drop.
  bool drop_repeats() const { return def.unique && !def.candidate; }

  const TagDef& def;  // never changes: any thread may read it
  KeyMaker maker;     // const after construction
  // Only the thread that calls Add touches this until WriteTo; within WriteTo, only the
  // builder thread that took the tag, until it releases the keys and sets the tag's promise.
  KeyStore keys;
  // The index order of long keys when WriteTo sorted them before the builders started; else
  // empty. Guarded as `keys`.
  std::vector<uint32_t> order;
  bool sorted = false;
  // The keys already written out in sorted runs, in the file of runs. Guarded as `keys`.
  std::vector<Run> runs;

  uint64_t key_count() const {
    uint64_t n = keys.size();
    for (const Run& r : runs) n += r.count;
    return n;
  }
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
    RecordNumberScope numbered(recno);  // for RECNO() in a key or condition
    for (TagData& t : tags_) {
      if (t.def.condition != nullptr && !t.def.condition->EvaluateLogical(record)) continue;
      t.maker.Make(record, t.keys.Append(recno));
      held_ += t.keys.slot();
    }
    if (held_ > spill_.memory) SpillRuns();
  }

  void SpillKeysTo(KeySpill spill) override { spill_ = std::move(spill); }

  uint64_t WriteTo(File& out, uint64_t max_size) override;

 private:
  // The list of tags is written last, into pages reserved before the tags. Its entries are
  // sized for `max_offset`, a bound on the tag header offsets known before any tag is laid
  // out, which fixes how many pages it takes whatever the real offsets turn out to be.
  std::vector<uint8_t> ListPages(const std::vector<uint32_t>& header_offsets,
                                 uint32_t max_offset) const;
  uint32_t MaxHeaderOffset() const;
  // Sorts a tag's keys and lays out its tree from offset 0; releases the keys.
  // REQUIRES: the calling thread owns `t` (see WriteTo).
  // `room`: the calling thread's, for short keys.
  static std::pair<MemorySink, uint32_t> BuildTree(TagData& t, uint32_t records,
                                                   ShortKeySorter* room,
                                                   const std::string& table_name);
  // Sorts the keys held of every tag and writes them out as one run each.
  void SpillRuns();
  // WriteTo for a build whose keys went to runs: one tag after the other on this thread,
  // each merged from its runs straight into the file.
  void WriteMerged(ChunkWriter& writer, std::vector<uint32_t>* header_offsets);
  // WriteTo for keys all held: the tags sorted and their trees built on two threads.
  void WriteInMemory(ChunkWriter& writer, std::vector<uint32_t>* header_offsets);

  // Set by the constructor, read-only after it.
  HeaderBytes file_header_;
  std::vector<TagDef> defs_;
  std::string table_name_;
  std::vector<TagData> tags_;  // the vector itself never changes; see TagData for its keys
  uint32_t records_ = 0;       // written by Add only; read-only during WriteTo
  // Like the keys: the thread that calls Add, then the one that calls WriteTo.
  KeySpill spill_{.memory = UINT64_MAX, .open_runs = nullptr};
  uint64_t held_ = 0;  // bytes of the keys the tags hold in memory
  std::unique_ptr<File> runs_file_;
  uint64_t runs_end_ = 0;
};

[[noreturn]] void RefuseRepeat(const TagDef& def, const Repeat& r, const std::string& table_name);

// Of keys merged in index order (ties by record number), the repeat whose second record
// comes first: each group of equal keys gives its first two records.
std::optional<Repeat> FirstRepeat(KeySource& keys, uint16_t key_length) {
  std::optional<Repeat> best;
  const uint8_t* previous = nullptr;
  uint32_t group_first = 0;
  bool group_recorded = false;
  const uint8_t* key;
  uint32_t recno;
  while (keys.Next(&key, &recno)) {
    if (previous != nullptr && std::memcmp(previous, key, key_length) == 0) {
      if (!group_recorded && (!best || recno < best->second)) {
        best =
            Repeat{std::string(reinterpret_cast<const char*>(key), key_length), group_first, recno};
      }
      group_recorded = true;
    } else {
      group_first = recno;
      group_recorded = false;
    }
    previous = key;  // readable until the call after the next one
  }
  return best;
}

void Builder::SpillRuns() {
  if (!runs_file_) runs_file_ = spill_.open_runs();
  for (TagData& t : tags_) {
    if (t.keys.size() == 0) continue;
    t.runs.push_back(WriteRun(t.keys, SortKeys(t.keys, false), *runs_file_, &runs_end_));
    t.keys.Spill();
  }
  held_ = 0;
}

void Builder::WriteMerged(ChunkWriter& writer, std::vector<uint32_t>* header_offsets) {
  SpillRuns();  // what is still held becomes the last run of each tag
  for (size_t i = 0; i < tags_.size(); i++) {
    TagData& t = tags_[i];
    const uint64_t at = writer.size();
    (*header_offsets)[i] = static_cast<uint32_t>(at);
    writer.Skip(kHeaderPages);  // the tag's header, written once its root is known
    const uint32_t first = static_cast<uint32_t>(at + kHeaderSize);
    // A buffer per run out of the memory the keys had: the merge needs no more than that.
    const size_t buffer = static_cast<size_t>(
        std::clamp<uint64_t>(spill_.memory / std::max<size_t>(1, t.runs.size()), 4 << 10, 4 << 20));
    if (t.def.candidate) {
      // A first pass over the merged keys finds a repeat before any of the tag is written:
      // the same one the in-memory build would refuse, the one whose second record comes first.
      RunMerger all(*runs_file_, t.def.key_length, t.runs, /*unique=*/false, buffer);
      std::optional<Repeat> repeat = FirstRepeat(all, t.def.key_length);
      if (repeat) RefuseRepeat(t.def, *repeat, table_name_);
    }
    RunMerger merged(*runs_file_, t.def.key_length, t.runs, t.def.unique && !t.def.candidate,
                     buffer);
    const uint32_t count =
        WriteTree(merged, t.def.key_length, PadFor(t.def.key_type), records_, first, writer);
    HeaderBytes header = t.def.header;
    PutU32(header.data() + kHdrRoot, first + (count - 1) * static_cast<uint32_t>(kPage));
    writer.Patch(at, header.data(), header.size());
  }
}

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
  return sink.Bytes();
}

uint32_t Builder::MaxHeaderOffset() const {
  const uint16_t key_length = GetU16(file_header_.data() + kHdrKeyLength);
  uint64_t bound = kHeaderSize + MaxTreePages(tags_.size(), key_length, kNone) * kPage;
  for (const TagData& t : tags_) {
    bound += kHeaderSize + MaxTreePages(t.key_count(), t.def.key_length, records_) * kPage;
  }
  return static_cast<uint32_t>(std::min<uint64_t>(bound, kNone));
}

// A tree built with its pages numbered from offset 0, moved to start at `base`: sibling
// links and the child pointers of interior nodes shift with it.
void Relocate(MemorySink* pages, uint16_t key_length, uint32_t base) {
  for (size_t i = 0; i < pages->pages(); i++) {
    uint8_t* p = pages->page(i);
    for (size_t link : {kNodeLeft, kNodeRight}) {
      uint32_t v = GetU32(p + link);
      if (v != kNone) PutU32(p + link, v + base);
    }
    if ((GetU16(p + kNodeAttributes) & kAttrLeaf) != 0) continue;  // a leaf: no children
    const uint16_t count = GetU16(p + kNodeKeyCount);
    for (uint16_t e = 0; e < count; e++) {
      uint8_t* child =
          p + kNodeHeaderSize + e * InteriorEntrySize(key_length) + InteriorChildAt(key_length);
      PutU32BE(child, GetU32BE(child) + base);
    }
  }
}

[[noreturn]] void RefuseRepeat(const TagDef& def, const Repeat& r, const std::string& table_name) {
  const auto* key = reinterpret_cast<const uint8_t*>(r.key.data());
  throw DuplicateKeyError(
      table_name,
      {def.name, KeyText(key, def.key_length, def.key_type, def.integer_form, def.null_marker),
       r.first, r.second});
}

std::pair<MemorySink, uint32_t> Builder::BuildTree(TagData& t, uint32_t records,
                                                   ShortKeySorter* room,
                                                   const std::string& table_name) {
  MemorySink sink;
  const uint8_t pad = PadFor(t.def.key_type);
  uint32_t pages;
  if (t.def.key_length <= kShortKeyMax) {
    // The sorted keys are whole: the store can go before the tree is written. Measured against
    // SortKeys and WriteTree over the store: 8 to 18% of the import's CPU time at 1,000,000
    // employee lines with index (two runs, load 7 to 10).
    std::span<const ShortKey> sorted = room->Sort(t.keys, t.drop_repeats());
    t.keys.Release();
    if (t.def.candidate) {
      std::vector<Repeat> repeats = FindRepeats(sorted, t.def.key_length);
      if (!repeats.empty()) RefuseRepeat(t.def, repeats.front(), table_name);
    }
    pages = WriteTree(sorted, t.def.key_length, pad, records, 0, sink);
  } else {
    if (!t.sorted) t.order = SortKeys(t.keys, t.drop_repeats());
    if (t.def.candidate) {
      std::vector<Repeat> repeats = FindRepeats(t.keys, t.order);
      if (!repeats.empty()) RefuseRepeat(t.def, repeats.front(), table_name);
    }
    pages = WriteTree(t.keys, t.order, pad, records, 0, sink);
    t.keys.Release();
    t.order = std::vector<uint32_t>();
  }
  return {std::move(sink), pages};
}

uint64_t Builder::WriteTo(File& out, uint64_t max_size) {
  const uint32_t max_offset = MaxHeaderOffset();
  std::vector<uint32_t> header_offsets(tags_.size(), 0);
  const size_t list_pages = ListPages(header_offsets, max_offset).size() / kPageSize;

  // Page offsets are 32-bit: no index can pass 4 GB, whatever it is allowed.
  ChunkWriter writer(out, std::min<uint64_t>(max_size, kNone));
  writer.Skip(kHeaderPages + list_pages);  // file header and list of tags, written last
  if (runs_file_) {
    WriteMerged(writer, &header_offsets);
  } else {
    WriteInMemory(writer, &header_offsets);
  }
  if (writer.over()) throw FileLimitExceeded(writer.size());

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

// Threads: this one (the caller's) and two builder threads it starts and joins before it
// returns or throws. The builders only read `records_` and the tags' definitions, and each
// works on the keys of the tags it takes; this thread alone touches `out` and the writer.
void Builder::WriteInMemory(ChunkWriter& writer, std::vector<uint32_t>* offsets) {
  std::vector<uint32_t>& header_offsets = *offsets;

  // Each tag is sorted and its tree built in memory by one of two threads, which take the
  // tags with the most key bytes first: the long ones then overlap the short ones instead of
  // ending the build alone. This thread moves the trees to their place in the file in tag
  // order as they come, and each tag's keys are released once its tree is built, so the
  // memory held shrinks as it goes.
  using Tree = std::pair<MemorySink, uint32_t>;  // pages, page count
  std::vector<size_t> by_cost(tags_.size());
  for (size_t i = 0; i < by_cost.size(); i++) by_cost[i] = i;
  std::stable_sort(by_cost.begin(), by_cost.end(), [this](size_t a, size_t b) {
    return uint64_t{tags_[a].def.key_length} * tags_[a].keys.size() >
           uint64_t{tags_[b].def.key_length} * tags_[b].keys.size();
  });
  // The costliest tag, when its long keys are read back from the store and are enough to be
  // sorted on two threads, is sorted first: its sort then has both processors to itself,
  // and its tree, which only one thread can write, is laid out while the other builder
  // does the remaining tags.
  if (!by_cost.empty()) {
    TagData& t = tags_[by_cost[0]];
    if (t.def.key_length > kShortKeyMax && t.keys.size() >= kTwoThreadSort) {
      t.order = SortKeys(t.keys, t.drop_repeats());
      t.sorted = true;
    }
  }
  // promises[i] is set by the thread that builds tag i; `tags_[i]` belongs to that thread
  // from the moment it takes i from `next` until it sets the promise.
  std::vector<std::promise<Tree>> promises(tags_.size());
  std::vector<std::future<Tree>> built;
  for (auto& p : promises) built.push_back(p.get_future());
  std::atomic<size_t> next{0};
  auto build_tags = [&] {
    ShortKeySorter room;
    for (size_t k; (k = next.fetch_add(1)) < by_cost.size();) {
      const size_t i = by_cost[k];
      try {
        promises[i].set_value(BuildTree(tags_[i], records_, &room, table_name_));
      } catch (...) {
        promises[i].set_exception(std::current_exception());
      }
    }
  };
  // Joined when this function leaves, by return or by throw: the threads use its locals.
  std::future<void> builders[2];
  // Two builders against one, at 1,000,000 employee lines: between 26% less and 9% more of the
  // import's wall time in five runs, load 3 to 10, not distinguishable from noise on the shared
  // 2-core machine; kept until a quiet machine says.
  for (auto& b : builders) b = StartTask(build_tags);

  for (size_t i = 0; i < tags_.size(); i++) {
    auto [pages, count] = built[i].get();
    TagData& t = tags_[i];
    const uint64_t at = writer.size();
    header_offsets[i] = static_cast<uint32_t>(at);
    writer.Skip(kHeaderPages);  // the tag's header, written once its root is known
    uint32_t first = header_offsets[i] + static_cast<uint32_t>(kHeaderSize);
    Relocate(&pages, t.def.key_length, first);
    for (size_t p = 0; p < pages.pages(); p++)
      std::memcpy(writer.NextPage(), pages.page(p), kPageSize);
    HeaderBytes header = t.def.header;
    PutU32(header.data() + kHdrRoot, first + (count - 1) * static_cast<uint32_t>(kPage));
    writer.Patch(at, header.data(), header.size());
  }
}

// The keys of the candidate tags only, sorted and compared when asked.
class KeyCheck : public CdxKeyCheck {
 public:
  explicit KeyCheck(const std::vector<TagDef>& defs) {
    for (const TagDef& d : defs)
      if (d.candidate) defs_.push_back(d);
    tags_.reserve(defs_.size());
    for (const TagDef& d : defs_) tags_.emplace_back(d);
  }
  bool empty() const { return tags_.empty(); }

  void Add(uint32_t recno, const char* record) override {
    RecordNumberScope numbered(recno);  // RECNO() as the builder will see it
    for (TagData& t : tags_) {
      if (t.def.condition != nullptr && !t.def.condition->EvaluateLogical(record)) continue;
      t.maker.Make(record, t.keys.Append(recno));
    }
  }

  std::vector<RepeatedKey> Repeats() override {
    std::vector<RepeatedKey> all;
    for (TagData& t : tags_) {
      std::vector<Repeat> repeats = FindRepeats(t.keys, SortKeys(t.keys, false));
      for (const Repeat& r : repeats) {
        const auto* key = reinterpret_cast<const uint8_t*>(r.key.data());
        all.push_back(
            {t.def.name,
             KeyText(key, t.def.key_length, t.def.key_type, t.def.integer_form, t.def.null_marker),
             r.first, r.second});
      }
    }
    return all;
  }

 private:
  std::vector<TagDef> defs_;  // before tags_, which refer to them
  std::vector<TagData> tags_;
};

}  // namespace

std::unique_ptr<CdxKeyCheck> NewCdxKeyCheck(const std::vector<TagDef>& tags) {
  auto check = std::make_unique<KeyCheck>(tags);
  if (check->empty()) return nullptr;
  return check;
}

std::unique_ptr<CdxBuilder> NewCdxBuilder(const HeaderBytes& file_header,
                                          const std::vector<TagDef>& tags,
                                          const std::string& table_name) {
  return std::make_unique<Builder>(file_header, tags, table_name);
}

}  // namespace cdx
}  // namespace importador
