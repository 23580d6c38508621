#include "import/file_look.h"

#include <exception>
#include <map>

#include "import/export_reader.h"
#include "platform/file.h"

namespace importador {

WrongFileSign LookAtExportFile(const Stage& stage, const std::string& path,
                               const std::array<std::string, 4>& chosen) {
  WrongFileSign sign;
  for (const Stage& earlier : Stages()) {
    if (earlier.index >= stage.index) break;
    const std::string& other = chosen[static_cast<size_t>(earlier.index)];
    if (!other.empty() && SameFile(other, path)) {
      sign.kind = WrongFileSign::Kind::kSameAsStage;
      sign.other = &earlier;
      return sign;
    }
  }

  const uint64_t expected = LineLength(*stage.layout);
  uint64_t sampled = 0, own = 0;
  std::map<int, uint64_t> others;  // by stage index: lines of that stage's length
  try {
    ExportReader reader(path);
    reader.KeepOnly(1);  // only the lengths count
    std::string_view line;
    while (sampled < kLookLines && reader.Next(&line)) {
      if (reader.line_length() == 0) continue;
      sampled++;
      const uint64_t length = reader.line_length();
      if (length == expected) {
        own++;
        continue;
      }
      for (const Stage& s : Stages())
        if (s.index != stage.index && LineLength(*s.layout) == length) others[s.index]++;
    }
  } catch (const std::exception&) {
    return sign;  // the stage says why it cannot be read
  }
  // A few lines of another length happen (a last line cut short, a line of blanks); a file
  // whose lines are mostly another stage's length, and none this stage's, is another file.
  if (own > 0 || sampled == 0) return sign;
  for (const auto& [index, lines] : others) {
    if (lines * 2 <= sampled) continue;
    sign.kind = WrongFileSign::Kind::kOtherLayout;
    sign.other = &Stages()[static_cast<size_t>(index)];
    sign.lines = lines;
    sign.sampled = sampled;
    sign.length = LineLength(*sign.other->layout);
    sign.expected = expected;
    break;
  }
  return sign;
}

}  // namespace importador
