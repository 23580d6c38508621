#include "tables/table/record_writer.h"

#include <cassert>

#include "kit/thread.h"

namespace importador {

RecordWriter::RecordWriter(File* file, uint64_t offset, uint32_t record_length, CdxBuilder* index)
    : file_(file), record_length_(record_length), index_(index), offset_(offset) {
  assert(file != nullptr && record_length > 0);
  buffer_.reserve(kBufferBytes + record_length_);
  // Measured at 1,000,000 employee lines: the writer thread between 16% less and 20% more of
  // the import's wall time without index in five runs, load 3 to 10, not distinguishable from noise
  // on the shared 2-core machine (kept until a quiet machine says); the write-back thread 26 to 44%
  // of it without index in four runs of five (33% at load 3.5).
  worker_ = StartThread([this] { Run(); });
  try {
    flusher_ = StartThread([this] { Flush(); });
  } catch (...) {
    Stop();  // the writer thread must not outlive a writer that was never made
    throw;
  }
}

RecordWriter::~RecordWriter() {
  Stop();
}

void RecordWriter::Stop() {
  {
    MutexLock lock(&mu_);
    closing_ = true;
  }
  cv_.SignalAll();
  if (worker_.joinable()) worker_.join();
  if (flusher_.joinable()) flusher_.join();
}

void RecordWriter::Submit() {
  MutexLock lock(&mu_);
  while (waiting_.size() >= kMaxWaiting && !error_) cv_.Wait(&mu_);
  if (error_) std::rethrow_exception(error_);
  waiting_.push_back(std::move(buffer_));
  if (!spare_.empty()) {
    buffer_ = std::move(spare_.back());
    spare_.pop_back();
  } else {
    buffer_ = std::string();
    buffer_.reserve(kBufferBytes + record_length_);
  }
  buffer_.clear();
  lock.Unlock();
  cv_.SignalAll();
}

uint64_t RecordWriter::Finish() {
  if (!buffer_.empty()) Submit();
  {
    MutexLock lock(&mu_);
    while (!(waiting_.empty() && !busy_) && !error_) cv_.Wait(&mu_);
    if (error_) std::rethrow_exception(error_);
  }
  Stop();  // nothing is queued: the writer thread ends at once
  return offset_;
}

void RecordWriter::Run() {
  for (;;) {
    std::string work;
    {
      MutexLock lock(&mu_);
      while (waiting_.empty() && !closing_) cv_.Wait(&mu_);
      // Closing before Finish means the caller gave up: what is still queued is dropped.
      if (closing_ || error_) return;
      work = std::move(waiting_.front());
      waiting_.pop_front();
      busy_ = true;
    }
    try {
      file_->WriteAt(offset_, work.data(), work.size());
      {
        MutexLock lock(&mu_);
        written_.emplace_back(offset_, work.size());
      }
      cv_.SignalAll();
      offset_ += work.size();
      if (index_ != nullptr)
        for (size_t at = 0; at < work.size(); at += record_length_)
          index_->Add(next_recno_++, work.data() + at);
    } catch (...) {
      MutexLock lock(&mu_);
      error_ = std::current_exception();
    }
    {
      MutexLock lock(&mu_);
      busy_ = false;
      work.clear();
      spare_.push_back(std::move(work));
    }
    cv_.SignalAll();
  }
}

void RecordWriter::Flush() {
  MutexLock lock(&mu_);
  for (;;) {
    while (written_.empty() && !closing_) cv_.Wait(&mu_);
    if (closing_) return;  // the commit's sync takes what is left
    const auto [offset, n] = written_.front();
    written_.pop_front();
    lock.Unlock();
    file_->StartWriteBack(offset, n);  // the commit's sync then finds little to do
    lock.Lock();
  }
}

}  // namespace importador
