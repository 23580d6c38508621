/*
 * Writes records with two background threads that share one mutex and condition variable. Add
 * fills buffer_ on the caller's thread and Submit queues it in waiting_. The worker (Run) writes
 * each queued buffer at offset_, hands its records to the index and returns the buffer to spare_.
 * The flusher starts write-back of each range the worker lists in written_. A worker failure is
 * kept in error_ and rethrown by the next Submit or by Finish; Stop sets closing_ and joins both
 * threads.
 */
#include "tables/record_writer.h"

#include "kit/thread.h"

namespace importador {

RecordWriter::RecordWriter(File* file, uint64_t offset, uint32_t record_length, CdxBuilder* index)
    : file_(file), record_length_(record_length), index_(index), offset_(offset) {
  // Room for a full buffer plus one record, since Add can pass kBufferBytes by up to one record
  // before it submits.
  buffer_.reserve(kBufferBytes + record_length_);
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
    std::lock_guard<std::mutex> lock(mu_);
    closing_ = true;
  }
  cv_.notify_all();
  if (worker_.joinable()) worker_.join();
  if (flusher_.joinable()) flusher_.join();
}

void RecordWriter::Submit() {
  std::unique_lock<std::mutex> lock(mu_);
  // Blocks while kMaxWaiting buffers already wait, which bounds memory; a failure also wakes it,
  // so that it can rethrow.
  cv_.wait(lock, [this] { return waiting_.size() < kMaxWaiting || error_; });
  if (error_) std::rethrow_exception(error_);
  waiting_.push_back(std::move(buffer_));
  // A reused buffer keeps its capacity; only when none is spare is a new one reserved.
  if (!spare_.empty()) {
    buffer_ = std::move(spare_.back());
    spare_.pop_back();
  } else {
    buffer_ = std::string();
    buffer_.reserve(kBufferBytes + record_length_);
  }
  buffer_.clear();
  lock.unlock();
  cv_.notify_all();
}

uint64_t RecordWriter::Finish() {
  if (!buffer_.empty()) Submit();
  std::unique_lock<std::mutex> lock(mu_);
  // busy_ covers the buffer the worker has taken but not yet finished, so an empty queue alone is
  // not enough.
  cv_.wait(lock, [this] { return (waiting_.empty() && !busy_) || error_; });
  if (error_) std::rethrow_exception(error_);
  lock.unlock();
  Stop();
  // The worker has been joined, so its offset_ can be read here.
  return offset_;
}

void RecordWriter::Run() {
  for (;;) {
    std::string work;
    {
      std::unique_lock<std::mutex> lock(mu_);
      cv_.wait(lock, [this] { return !waiting_.empty() || closing_; });
      // After a failure, or when closing with nothing queued, the worker returns; buffers still
      // queued after a failure are never written.
      if (waiting_.empty() || error_) return;
      work = std::move(waiting_.front());
      waiting_.pop_front();
      busy_ = true;
    }
    try {
      file_->WriteAt(offset_, work.data(), work.size());
      {
        std::lock_guard<std::mutex> lock(mu_);
        written_.emplace_back(offset_, work.size());
      }
      cv_.notify_all();
      offset_ += work.size();
      // Records are numbered in write order, and each buffer holds whole records of record_length_
      // bytes.
      if (index_ != nullptr)
        for (size_t at = 0; at < work.size(); at += record_length_)
          index_->Add(next_recno_++, work.data() + at);
    } catch (...) {
      std::lock_guard<std::mutex> lock(mu_);
      error_ = std::current_exception();
    }
    {
      std::lock_guard<std::mutex> lock(mu_);
      busy_ = false;
      work.clear();
      spare_.push_back(std::move(work));
    }
    cv_.notify_all();
  }
}

void RecordWriter::Flush() {
  std::unique_lock<std::mutex> lock(mu_);
  for (;;) {
    cv_.wait(lock, [this] { return !written_.empty() || closing_; });
    if (closing_) return;  // the commit's sync takes what is left
    const auto [offset, n] = written_.front();
    written_.pop_front();
    // The lock is released during write-back so the worker and the caller are not held up by it.
    lock.unlock();
    file_->StartWriteBack(offset, n);  // the commit's sync then finds little to do
    lock.lock();
  }
}

}  // namespace importador
