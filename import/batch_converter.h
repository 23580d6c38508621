// Converts export lines into stored records on two threads, the caller's and one helper, for
// the lines that convert cleanly. A line that does not (a refused text, a value too wide, a
// field not yet looked up, a memo field) is only marked: the caller then takes it through the
// table's own Append .. Post, which gives exactly the failure, or looks the field up.
#ifndef IMPORTADOR_IMPORT_BATCH_CONVERTER_H_
#define IMPORTADOR_IMPORT_BATCH_CONVERTER_H_

#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "import/layouts.h"
#include "tables/dbf/field_def.h"
#include "tables/dbf/field_text.h"

namespace importador {

class BatchConverter {
 public:
  // `empty` is the table's empty record; `settings` how its fields read texts.
  BatchConverter(const Layout& layout, std::string empty, ConversionSettings settings);
  ~BatchConverter();

  // Converts lines[i] into records + i * record length, setting ok[i]. fields[k] is the
  // table field of layout field k, null where it has not been looked up yet.
  void Convert(const std::vector<std::string_view>& lines,
               const std::vector<const FieldDef*>& fields, char* records, uint8_t* ok);

 private:
  bool ConvertLine(std::string_view text, const std::vector<const FieldDef*>& fields, char* record,
                   std::string* scratch) const;
  void ConvertRange(size_t begin, size_t end, std::string* scratch);
  void Run();

  const Layout& layout_;
  const std::string empty_;
  const ConversionSettings settings_;

  // The batch being converted.
  const std::vector<std::string_view>* lines_ = nullptr;
  const std::vector<const FieldDef*>* fields_ = nullptr;
  char* records_ = nullptr;
  uint8_t* ok_ = nullptr;
  // One scratch text per thread, each on its own cache line.
  struct alignas(64) Scratch {
    std::string text;
  };
  Scratch scratch_[2];

  // The helper takes the second half of each batch.
  std::mutex mu_;
  std::condition_variable cv_;
  size_t helper_begin_ = 0, helper_end_ = 0;
  bool helper_has_work_ = false;
  bool closing_ = false;
  std::thread helper_;
};

}  // namespace importador

#endif  // IMPORTADOR_IMPORT_BATCH_CONVERTER_H_
