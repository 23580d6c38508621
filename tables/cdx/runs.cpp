/*
 * Writes sorted keys to a file of runs and merges them back in index order. WriteRun appends each
 * key followed by its record number, writing about a megabyte at a time. RunMerger keeps a read
 * buffer per run and a heap of runs ordered by their head entry. Each call to Next pops the least
 * entry and refills that run through Fill. A run with nothing left leaves the heap.
 */
#include "tables/cdx/runs.h"

#include <algorithm>
#include <cstring>

#include "kit/error.h"

namespace importador {
namespace cdx {

Run WriteRun(const KeyStore& keys, const std::vector<uint32_t>& order, File& file, uint64_t* end) {
  const size_t length = keys.key_length(), entry = length + sizeof(uint32_t);
  constexpr size_t kBuffer = size_t{1} << 20;
  std::vector<uint8_t> buffer;
  // One entry beyond the flush size, since the buffer reaches kBuffer or just past it before it is
  // written.
  buffer.reserve(std::min(kBuffer, order.size() * entry) + entry);
  Run run{*end, order.size()};
  for (uint32_t pos : order) {
    const size_t at = buffer.size();
    buffer.resize(at + entry);
    std::memcpy(&buffer[at], keys.key(pos), length);
    const uint32_t recno = keys.recno(pos);
    std::memcpy(&buffer[at + length], &recno, sizeof recno);
    if (buffer.size() >= kBuffer) {
      file.WriteAt(*end, buffer.data(), buffer.size());
      *end += buffer.size();
      buffer.clear();
    }
  }
  // Writes the tail left under kBuffer; with an empty order this writes zero bytes.
  file.WriteAt(*end, buffer.data(), buffer.size());
  *end += buffer.size();
  return run;
}

RunMerger::RunMerger(File& file, uint16_t key_length, const std::vector<Run>& runs, bool unique,
                     size_t buffer_bytes)
    : file_(file), key_length_(key_length), entry_(key_length + 4u), unique_(unique) {
  // At least one key per buffer, even when buffer_bytes is smaller than an entry.
  const size_t keys_per_buffer = std::max<size_t>(1, buffer_bytes / entry_);
  cursors_.resize(runs.size());
  for (size_t c = 0; c < runs.size(); c++) {
    cursors_[c].at = runs[c].offset;
    cursors_[c].left = runs[c].count;
    cursors_[c].buffer.resize(keys_per_buffer * entry_);
    // Runs that start empty never enter the heap.
    if (Fill(c)) heap_.push_back(c);
  }
  // With Later as the ordering, the heap keeps the run with the smallest head at the front.
  std::make_heap(heap_.begin(), heap_.end(), [this](size_t a, size_t b) { return Later(a, b); });
  for (auto& out : out_) out.resize(key_length_);
}

uint32_t RunMerger::HeadRecno(size_t c) const {
  uint32_t recno;
  std::memcpy(&recno, Head(c) + key_length_, sizeof recno);
  return recno;
}

bool RunMerger::Later(size_t a, size_t b) const {
  const int c = std::memcmp(Head(a), Head(b), key_length_);
  if (c != 0) return c > 0;
  // Equal key bytes fall back to record number, so ties across runs keep record order.
  return HeadRecno(a) > HeadRecno(b);
}

bool RunMerger::Fill(size_t c) {
  Cursor& r = cursors_[c];
  if (r.pos < r.end) return true;
  if (r.left == 0) return false;
  const size_t keys = static_cast<size_t>(std::min<uint64_t>(r.left, r.buffer.size() / entry_));
  const size_t bytes = keys * entry_;
  if (file_.ReadAt(r.at, r.buffer.data(), bytes) != bytes)
    throw TableError("Unable to read " + AbsolutePath(file_.path()) +
                     " (o arquivo ficou mais curto do que o que foi gravado nele)");
  r.at += bytes;
  r.left -= keys;
  r.pos = 0;
  r.end = bytes;
  return true;
}

bool RunMerger::Next(const uint8_t** key, uint32_t* recno) {
  auto later = [this](size_t a, size_t b) { return Later(a, b); };
  while (!heap_.empty()) {
    std::pop_heap(heap_.begin(), heap_.end(), later);
    const size_t c = heap_.back();
    const uint8_t* head = Head(c);
    const bool repeated =
        unique_ && any_ && std::memcmp(head, out_[1 - turn_].data(), key_length_) == 0;
    if (!repeated) {
      // Copied before the cursor moves on, since Fill may overwrite the buffer the head points
      // into.
      std::memcpy(out_[turn_].data(), head, key_length_);
      *recno = HeadRecno(c);
    }
    cursors_[c].pos += entry_;
    if (Fill(c)) {
      std::push_heap(heap_.begin(), heap_.end(), later);
    } else {
      heap_.pop_back();
    }
    if (repeated) continue;
    *key = out_[turn_].data();
    turn_ = 1 - turn_;
    any_ = true;
    return true;
  }
  return false;
}

}  // namespace cdx
}  // namespace importador
