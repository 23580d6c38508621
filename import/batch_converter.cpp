#include "import/batch_converter.h"

#include <algorithm>
#include <cassert>

#include "kit/thread.h"

namespace importador {

BatchConverter::BatchConverter(const LineConverter& converter) : converter_(converter) {
  // Measured at 1,000,000 employee lines without index: between 23% less and 36% more of the
  // import's wall time in five runs, load 3 to 10: not distinguishable from noise on the shared
  // 2-core machine, where another build holds the second processor. Kept until a quiet machine
  // says.
  helper_ = StartThread([this] { Run(); });
}

BatchConverter::~BatchConverter() {
  {
    MutexLock lock(&mu_);
    closing_ = true;
  }
  cv_.SignalAll();
  helper_.join();
}

bool BatchConverter::Claim(LineBatch* batch, size_t* begin, size_t* end) {
  const size_t n = batch->lines.size();
  if (batch->claimed == n) return false;
  *begin = batch->claimed;
  *end = std::min(n, *begin + kChunkLines);
  batch->claimed = *end;
  return true;
}

void BatchConverter::ConvertSlice(const LineBatch& batch, size_t begin, size_t end,
                                  std::string* scratch) const {
  const size_t length = converter_.record_length();
  for (size_t i = begin; i < end; i++) {
    bool ok = false;
    try {
      ok = converter_.WriteRecordIfClean(batch.lines[i], batch.records + i * length, scratch);
    } catch (...) {
      ok = false;  // the full way meets it again and reports it
    }
    batch.ok[i] = ok ? 1 : 0;
  }
}

void BatchConverter::Start(LineBatch* batch) {
  {
    MutexLock lock(&mu_);
    batch->claimed = 0;
    batch->done = 0;
    queue_.push_back(batch);
  }
  cv_.SignalAll();
}

void BatchConverter::Finish(LineBatch* batch) {
  MutexLock lock(&mu_);
  assert(!queue_.empty() && queue_.front() == batch);
  size_t begin, end;
  while (Claim(batch, &begin, &end)) {
    lock.Unlock();
    ConvertSlice(*batch, begin, end, &scratch_[0].text);
    lock.Lock();
    batch->done += end - begin;
  }
  while (batch->done != batch->lines.size()) cv_.Wait(&mu_);
  queue_.pop_front();
}

void BatchConverter::ConvertLines(const std::vector<std::string_view>& lines, char* records,
                                  uint8_t* ok) {
  LineBatch batch;
  batch.lines = lines;
  batch.records = records;
  batch.ok = ok;
  Start(&batch);
  Finish(&batch);
}

void BatchConverter::Run() {
  MutexLock lock(&mu_);
  for (;;) {
    LineBatch* batch = nullptr;
    size_t begin = 0, end = 0;
    for (;;) {
      if (closing_) return;
      for (LineBatch* b : queue_) {
        if (Claim(b, &begin, &end)) {
          batch = b;
          break;
        }
      }
      if (batch != nullptr) break;
      cv_.Wait(&mu_);
    }
    lock.Unlock();
    ConvertSlice(*batch, begin, end, &scratch_[1].text);
    lock.Lock();
    batch->done += end - begin;
    if (batch->done == batch->lines.size()) cv_.SignalAll();
  }
}

}  // namespace importador
