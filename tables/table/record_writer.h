// Writes the records of a replacement in the background: while the caller converts the next
// lines, another thread puts the full buffers into the new .dbf and hands their records to the
// index builder. At most two buffers wait, so memory stays flat however many records come.
#ifndef IMPORTADOR_TABLES_TABLE_RECORD_WRITER_H_
#define IMPORTADOR_TABLES_TABLE_RECORD_WRITER_H_

#include <cstdint>
#include <deque>
#include <exception>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "kit/mutex.h"
#include "kit/thread_annotations.h"
#include "platform/file.h"
#include "tables/cdx/cdx.h"

namespace importador {

// Threads: the caller (one thread: the one that constructs it and calls Add, Finish and the
// destructor), the writer thread and the flusher thread, both started by the constructor and
// joined by Finish or the destructor. A full buffer is owned by the caller while it fills, by
// the queue (mu_) once Submit() hands it over, and by the writer thread from the moment Run()
// takes it out until it goes back to spare_. The file and the index builder belong to the
// writer thread from the constructor until the join, then to the caller again; the flusher
// only asks the file to start writing back what the writer thread wrote (File::StartWriteBack).
class RecordWriter {
 public:
  // Records go to `file` from `offset` on, numbered from 1; `index` may be null. Neither may
  // be used by anybody else until Finish() returns or the writer is destroyed.
  RecordWriter(File* file, uint64_t offset, uint32_t record_length, CdxBuilder* index);
  // Stops without finishing: buffers still queued are dropped unwritten, a buffer being
  // written is completed, and the caller discards the file.
  ~RecordWriter();

  // Adds one record. Rethrows a failure of the background work.
  // Only the caller's thread calls this.
  void Add(const char* record) {
    buffer_.append(record, record_length_);
    if (buffer_.size() >= kBufferBytes) Submit();
  }
  // Writes what is left and waits for the background work; rethrows its failure.
  // Returns the offset just past the last record. Only the caller's thread calls this; when
  // it returns, the writer thread has ended and `file` and `index` are the caller's again.
  uint64_t Finish();

 private:
  static constexpr size_t kBufferBytes = 1 << 20;
  static constexpr size_t kMaxWaiting = 2;

  // Hands buffer_ to the queue, waiting while kMaxWaiting buffers are queued.
  // Called on the caller's thread.
  void Submit() EXCLUDES(mu_);
  // The writer thread's loop: takes queued buffers and writes them until closing_.
  void Run() EXCLUDES(mu_);
  // The flusher thread's loop: starts the write-back of the ranges the writer thread has
  // written. That call may wait while the disk is busy; the writer thread goes on meanwhile,
  // and the file's last sync takes what is left.
  void Flush() EXCLUDES(mu_);
  // Tells the writer thread to end and joins it. Called on the caller's thread.
  void Stop() EXCLUDES(mu_);

  File* const file_;  // Only the writer thread touches this after the constructor.
  const uint32_t record_length_;
  CdxBuilder* const index_;  // Only the writer thread touches this after the constructor.
  // The caller's buffer, being filled, on a cache line of its own: the two threads write
  // their own state on every record. Only the caller's thread touches this.
  alignas(64) std::string buffer_;

  Mutex mu_;
  CondVar cv_;  // signalled whenever a member guarded by mu_ changes
  std::deque<std::string> waiting_ GUARDED_BY(mu_);  // full buffers, oldest first
  std::vector<std::string> spare_ GUARDED_BY(mu_);   // written buffers, for reuse
  bool closing_ GUARDED_BY(mu_) = false;
  bool busy_ GUARDED_BY(mu_) = false;         // the writer thread holds a buffer
  std::exception_ptr error_ GUARDED_BY(mu_);  // the writer thread's failure
  // Ranges written and not yet handed to the write-back, oldest first.
  std::deque<std::pair<uint64_t, uint64_t>> written_ GUARDED_BY(mu_);
  std::thread worker_;   // Only the caller's thread touches this.
  std::thread flusher_;  // Only the caller's thread touches this.
  // Where the next buffer goes. Only the writer thread touches this after the constructor,
  // until Stop() joins it; Finish() reads it after the join.
  alignas(64) uint64_t offset_;
  uint32_t next_recno_ = 1;  // Only the writer thread touches this.
};

}  // namespace importador

#endif  // IMPORTADOR_TABLES_TABLE_RECORD_WRITER_H_
