// Which export line each record of a stage came from: records are numbered 1, 2, 3 ... in the
// order their lines are read, and empty lines make no record, so the two numbers part. Kept
// as the runs of consecutive lines, which costs a few entries however long the file.
#ifndef IMPORTADOR_IMPORT_RECORD_LINES_H_
#define IMPORTADOR_IMPORT_RECORD_LINES_H_

#include <cstdint>
#include <vector>

namespace importador {

class RecordLines {
 public:
  // The next record comes from `line`, which follows the line of the record before.
  void Add(uint64_t line);
  // The line of record `recno` (1 for the first added); 0 for a record never added.
  uint64_t LineOf(uint32_t recno) const;
  uint32_t records() const { return records_; }

 private:
  struct Run {
    uint32_t first_record;
    uint64_t first_line;
  };
  std::vector<Run> runs_;
  uint32_t records_ = 0;
  uint64_t last_line_ = 0;
};

}  // namespace importador

#endif  // IMPORTADOR_IMPORT_RECORD_LINES_H_
