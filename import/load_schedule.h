// How a stage paces its reading of an export file: how many lines it converts together and
// how often it says how far it got. The defaults are the program's; a caller may set others
// (a test that arranges a line in a given batch, or a report before a given line, sets its
// own rather than leaning on these numbers).
#ifndef IMPORTADOR_IMPORT_LOAD_SCHEDULE_H_
#define IMPORTADOR_IMPORT_LOAD_SCHEDULE_H_

#include <cstddef>
#include <cstdint>

namespace importador {

struct LoadSchedule {
  // The first batches are small and double up to `batch_lines`: the helper thread starts
  // converting while the first lines are still being read, instead of waiting for a whole
  // batch. A batch of a wide table holds fewer lines (its records take at most a few MB).
  size_t first_batch_lines = 256;
  size_t batch_lines = 4096;
  // Progress is reported every this many lines, by the import and by the check alike.
  uint64_t progress_every_lines = 4096;
};

}  // namespace importador

#endif  // IMPORTADOR_IMPORT_LOAD_SCHEDULE_H_
