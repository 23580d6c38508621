// The keys a tag collects while records are added: fixed-size slots in chunks, so that a
// million keys cost their bytes and nothing more (no per-key allocation, no doubling copies).
#ifndef IMPORTADOR_TABLES_CDX_KEY_STORE_H_
#define IMPORTADOR_TABLES_CDX_KEY_STORE_H_

#include <cstdint>
#include <cstring>
#include <memory>
#include <vector>

namespace importador {
namespace cdx {

// Not thread-safe: Append on one thread at a time; any number of threads may read keys that
// nobody is appending to (the index builders sort a tag's keys on threads of their own).
class KeyStore {
 public:
  // With `explicit_recnos` every key carries its record number; otherwise key i belongs to
  // record i + 1 (a tag that takes every record).
  KeyStore(uint16_t key_length, bool explicit_recnos)
      : key_length_(key_length),
        slot_(key_length + (explicit_recnos ? 4u : 0u)),
        explicit_recnos_(explicit_recnos) {}

  // Room for one more key (key_length bytes to fill).
  uint8_t* Append(uint32_t recno) {
    size_t in_chunk = size_ & kChunkMask;
    if (in_chunk == 0) {
      // Every slot is written by its key's maker; only the slack is never written.
      chunks_.push_back(std::make_unique_for_overwrite<uint8_t[]>(kChunkKeys * slot_ + kSlack));
      std::memset(chunks_.back().get() + kChunkKeys * slot_, 0, kSlack);
    }
    uint8_t* p = chunks_.back().get() + in_chunk * slot_;
    if (explicit_recnos_) std::memcpy(p + key_length_, &recno, 4);
    size_++;
    return p;
  }

  size_t size() const { return size_; }
  uint16_t key_length() const { return key_length_; }

  const uint8_t* key(size_t i) const {
    return chunks_[i >> kChunkShift].get() + (i & kChunkMask) * slot_;
  }
  uint32_t recno(size_t i) const {
    if (!explicit_recnos_) return static_cast<uint32_t>(first_recno_ + i);
    uint32_t r;
    std::memcpy(&r, key(i) + key_length_, 4);
    return r;
  }

  void Release() {
    chunks_.clear();
    chunks_.shrink_to_fit();
    size_ = 0;
  }
  // Drops the keys held, which went elsewhere, and goes on with the next record numbers.
  void Spill() {
    first_recno_ += size_;
    chunks_.clear();
    size_ = 0;
  }
  // Bytes a key takes.
  size_t slot() const { return slot_; }

 private:
  // Readable bytes past the last slot of a chunk: the sort loads eight bytes of a key at a
  // time, however few remain.
  static constexpr size_t kSlack = 8;
  static constexpr int kChunkShift = 14;
  static constexpr size_t kChunkKeys = size_t{1} << kChunkShift;
  static constexpr size_t kChunkMask = kChunkKeys - 1;

  uint16_t key_length_;
  size_t slot_;
  bool explicit_recnos_;
  size_t size_ = 0;
  uint64_t first_recno_ = 1;  // of key 0, when the record numbers are implicit
  std::vector<std::unique_ptr<uint8_t[]>> chunks_;
};

}  // namespace cdx
}  // namespace importador

#endif  // IMPORTADOR_TABLES_CDX_KEY_STORE_H_
