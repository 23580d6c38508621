// The import's one-line path. A line that the batch does not take (batch_converter.h) is
// converted again on the caller's thread the full way (LineConverter::WriteRecord), then either
// posted, its memo texts handed to the table's memo fields, or refused at its first refused
// field, which is where the import stops. It writes to the table: used on the caller's
// thread only, between batches.
#ifndef IMPORTADOR_IMPORT_LINE_LOADER_H_
#define IMPORTADOR_IMPORT_LINE_LOADER_H_

#include <string>
#include <string_view>

#include "import/line_converter.h"
#include "tables/table/table.h"

namespace importador {

class LineLoader {
 public:
  // REQUIRES: `converter` is bound to `table`, which is open for exclusive use.
  LineLoader(const LineConverter& converter, Table* table);
  LineLoader(const LineLoader&) = delete;
  LineLoader& operator=(const LineLoader&) = delete;

  // Posts the record of `text`. Throws TableError with the first refusal's message, *field
  // then naming the refused field as the layout names it; or what posting throws, with
  // *field null.
  void Load(std::string_view text, const char** field);

 private:
  const LineConverter& converter_;
  Table* const table_;
  std::string record_;
  std::string scratch_;
  LineOutcome outcome_;
};

}  // namespace importador

#endif  // IMPORTADOR_IMPORT_LINE_LOADER_H_
