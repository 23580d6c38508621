#include "import/record_lines.h"

#include <algorithm>

namespace importador {

void RecordLines::Add(uint64_t line) {
  records_++;
  if (runs_.empty() || line != last_line_ + 1) runs_.push_back({records_, line});
  last_line_ = line;
}

uint64_t RecordLines::LineOf(uint32_t recno) const {
  if (recno == 0 || recno > records_) return 0;
  auto run = std::upper_bound(runs_.begin(), runs_.end(), recno,
                              [](uint32_t r, const Run& x) { return r < x.first_record; });
  --run;  // the first run starts at record 1, so there is one at or before recno
  return run->first_line + (recno - run->first_record);
}

}  // namespace importador
