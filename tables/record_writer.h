// Writes the records of a replacement in the background: while the caller converts the next
// lines, another thread puts the full buffers into the new .dbf and hands their records to the
// index builder. At most two buffers wait, so memory stays flat however many records come.
#ifndef IMPORTADOR_TABLES_RECORD_WRITER_H_
#define IMPORTADOR_TABLES_RECORD_WRITER_H_

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <exception>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "platform/file.h"
#include "tables/cdx/cdx.h"

namespace importador {

class RecordWriter {
 public:
  // Records go to `file` from `offset` on, numbered from 1; `index` may be null.
  RecordWriter(File* file, uint64_t offset, uint32_t record_length, CdxBuilder* index);
  ~RecordWriter();  // stops without finishing: the caller discards what was written

  // Adds one record. Rethrows a failure of the background work.
  void Add(const char* record) {
    buffer_.append(record, record_length_);
    if (buffer_.size() >= kBufferBytes) Submit();
  }
  // Writes what is left and waits for the background work; rethrows its failure.
  // Returns the offset just past the last record.
  uint64_t Finish();

 private:
  static constexpr size_t kBufferBytes = 1 << 20;
  static constexpr size_t kMaxWaiting = 2;

  void Submit();
  void Run();
  void Stop();

  File* file_;
  const uint32_t record_length_;
  CdxBuilder* index_;
  // The caller's buffer, being filled, on a cache line of its own: the two threads write
  // their own state on every record.
  alignas(64) std::string buffer_;

  std::mutex mu_;
  std::condition_variable cv_;
  std::deque<std::string> waiting_;  // full buffers, oldest first
  std::vector<std::string> spare_;   // written buffers, for reuse
  bool closing_ = false;
  bool busy_ = false;
  std::exception_ptr error_;
  std::thread worker_;
  alignas(64) uint64_t offset_;  // the worker's: where the next buffer goes
  uint32_t next_recno_ = 1;
};

}  // namespace importador

#endif  // IMPORTADOR_TABLES_RECORD_WRITER_H_
