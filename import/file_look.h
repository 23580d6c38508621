// Whether the export file chosen for a stage looks like the file of another stage: the same
// file as an earlier stage of the run (a later dialog opens with the path chosen last, so
// pressing Enter there chooses it again), or lines as long as another stage's layout and none
// as long as this one's. Such a file would load without a failure, its lines cut at the wrong
// places, so the operator is asked (the window) or warned (the batch tool) before the stage.
#ifndef IMPORTADOR_IMPORT_FILE_LOOK_H_
#define IMPORTADOR_IMPORT_FILE_LOOK_H_

#include <array>
#include <cstdint>
#include <string>

#include "import/stages.h"

namespace importador {

struct WrongFileSign {
  enum class Kind {
    kNone,         // nothing against the file
    kSameAsStage,  // the file chosen for the earlier stage `other`
    kOtherLayout,  // its lines have the length of `other`'s layout, none this stage's
  };
  Kind kind = Kind::kNone;
  const Stage* other = nullptr;
  uint64_t lines = 0;     // kOtherLayout: lines of `other`'s length among those looked at
  uint64_t sampled = 0;   // kOtherLayout: the lines looked at
  uint64_t length = 0;    // kOtherLayout: the length of `other`'s lines
  uint64_t expected = 0;  // kOtherLayout: the length of this stage's lines
};

// At most this many non-empty lines from the start of a file are looked at.
inline constexpr uint64_t kLookLines = 200;

// `chosen`: the export files chosen so far in this run, by stage index (empty: not chosen).
// A file that cannot be read gives kNone: the stage itself reports why.
WrongFileSign LookAtExportFile(const Stage& stage, const std::string& path,
                               const std::array<std::string, 4>& chosen);

}  // namespace importador

#endif  // IMPORTADOR_IMPORT_FILE_LOOK_H_
