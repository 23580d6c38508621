// Converts export lines into stored records on two threads, the caller's and one helper, for
// the lines that convert cleanly (LineConverter::WriteRecordIfClean). Any other line (a refused
// text, a value too wide, a field the table lacks, a memo field) is only marked: the caller
// then takes it the full way, through the one-line path (line_loader.h), which gives exactly
// the failure or hands the memo texts to the table.
//
// Batches are queued: while the helper converts one, the caller reads the next and queues it,
// then joins in on the older one (Finish) and posts its records. Neither thread then waits
// for the other's share of the reading and posting. Lines are handed out in small chunks, so
// the two threads end a batch together whoever had more else to do.
//
// Threads: Start, Finish and ConvertLines are called by one thread, the caller. A queued batch is
// the converter's from Start until Finish returns; within it each chunk of lines is written
// by the one thread that claimed it (mu_), and its records and flags are the caller's again
// once Finish has seen every chunk done.
#ifndef IMPORTADOR_IMPORT_BATCH_CONVERTER_H_
#define IMPORTADOR_IMPORT_BATCH_CONVERTER_H_

#include <cstdint>
#include <deque>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "import/line_converter.h"
#include "kit/mutex.h"
#include "kit/thread_annotations.h"

namespace importador {

// Lines and what becomes of them: records + i * record length holds line i's record, and
// ok[i] is 1 when that record is whole, else 0.
struct LineBatch {
  std::vector<std::string_view> lines;
  char* records = nullptr;
  uint8_t* ok = nullptr;

 private:
  friend class BatchConverter;
  size_t claimed = 0;  // Guarded by the converter's mu_: lines handed out so far
  size_t done = 0;     // Guarded by the converter's mu_: lines converted so far
};

class BatchConverter {
 public:
  // Starts the helper thread. `converter` is shared by both threads: it never changes.
  explicit BatchConverter(const LineConverter& converter);
  // Stops and joins the helper, leaving queued batches unfinished.
  ~BatchConverter();
  BatchConverter(const BatchConverter&) = delete;
  BatchConverter& operator=(const BatchConverter&) = delete;

  // Queues `batch`; the helper takes its lines once those of the batches before it are taken.
  // REQUIRES: caller's thread; `batch` and its lines, records and flags stay untouched by the
  // caller, and alive, until Finish(batch) returns or the converter is destroyed.
  void Start(LineBatch* batch) EXCLUDES(mu_);
  // Converts on this thread what the helper has not taken of `batch`, and waits for the rest.
  // REQUIRES: caller's thread; `batch` is the oldest batch started and not finished.
  void Finish(LineBatch* batch) EXCLUDES(mu_);
  // Start and Finish of one batch.
  void ConvertLines(const std::vector<std::string_view>& lines, char* records, uint8_t* ok);

 private:
  static constexpr size_t kChunkLines = 256;

  // Hands out the next chunk of `batch`: lines [*begin, *end). False when none is left.
  bool Claim(LineBatch* batch, size_t* begin, size_t* end) REQUIRES(mu_);
  // Touches only the records and flags of lines [begin, end). Runs on either thread, each
  // with its own scratch text.
  void ConvertSlice(const LineBatch& batch, size_t begin, size_t end, std::string* scratch) const;
  // The helper thread's loop: takes chunks of the oldest batch that has some left.
  // Called only on the helper thread.
  void Run() EXCLUDES(mu_);

  const LineConverter& converter_;

  // One scratch text per thread, each on its own cache line: scratch_[0] is touched only by
  // the caller's thread, scratch_[1] only by the helper.
  struct alignas(64) Scratch {
    std::string text;
  };
  Scratch scratch_[2];

  Mutex mu_;
  CondVar cv_;  // signalled at each change of the members below and of a batch's counts
  std::deque<LineBatch*> queue_ GUARDED_BY(mu_);  // started and not finished, oldest first
  bool closing_ GUARDED_BY(mu_) = false;          // set once, by the destructor

  std::thread helper_;  // last: it starts once everything above is built
};

}  // namespace importador

#endif  // IMPORTADOR_IMPORT_BATCH_CONVERTER_H_
