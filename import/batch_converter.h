// Converts export lines into stored records on two threads, the caller's and one helper, for
// the lines that convert cleanly (LineConverter::ConvertClean). Any other line (a refused
// text, a value too wide, a field the table lacks, a memo field) is only marked: the caller
// then takes it the full way, through the one-line path (line_loader.h), which gives exactly
// the failure or hands the memo texts to the table.
//
// Threads: Convert is called by one thread, the caller, which converts the first half of
// each batch itself and hands the second half to the helper thread; Convert returns only when
// the helper has handed its half back. Between hand-offs each thread writes only the records
// and flags of its own half.
#ifndef IMPORTADOR_IMPORT_BATCH_CONVERTER_H_
#define IMPORTADOR_IMPORT_BATCH_CONVERTER_H_

#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "import/line_converter.h"

namespace importador {

class BatchConverter {
 public:
  // Starts the helper thread. `converter` is shared by both threads: it never changes.
  explicit BatchConverter(const LineConverter& converter);
  // Stops and joins the helper. REQUIRES: no Convert running.
  ~BatchConverter();
  BatchConverter(const BatchConverter&) = delete;
  BatchConverter& operator=(const BatchConverter&) = delete;

  // Converts lines[i] into records + i * record length, setting ok[i] to 1 when the record is
  // whole, else to 0. REQUIRES: called by one thread at a time (the caller); `lines`,
  // `records` and `ok` stay untouched by it until Convert returns.
  void Convert(const std::vector<std::string_view>& lines, char* records, uint8_t* ok);

 private:
  // A part of a batch: lines [begin, end) into their records and flags.
  struct Work {
    const std::vector<std::string_view>* lines = nullptr;
    char* records = nullptr;
    uint8_t* ok = nullptr;
    size_t begin = 0, end = 0;
  };

  // Touches only the records and flags of `work`'s lines. Runs on either thread, each with
  // its own scratch text.
  void ConvertRange(const Work& work, std::string* scratch) const;
  // The helper thread's loop: waits for a half, converts it, hands it back.
  // Called only on the helper thread.
  void Run();

  const LineConverter& converter_;

  // One scratch text per thread, each on its own cache line: scratch_[0] is touched only by
  // the caller's thread, scratch_[1] only by the helper.
  struct alignas(64) Scratch {
    std::string text;
  };
  Scratch scratch_[2];

  std::mutex mu_;
  std::condition_variable cv_;    // signals each change of the members below
  Work helper_work_;              // Guarded by mu_: the half handed to the helper
  bool helper_has_work_ = false;  // Guarded by mu_: set by the caller, cleared by the helper
  bool closing_ = false;          // Guarded by mu_: set once, by the destructor

  std::thread helper_;  // last: it starts once everything above is built
};

}  // namespace importador

#endif  // IMPORTADOR_IMPORT_BATCH_CONVERTER_H_
