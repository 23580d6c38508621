/*
 * Converts one export line in full, sets its memo texts through the table's memo fields and posts
 * the record; the first refused field throws, with *field naming it.
 */
#include "import/line_loader.h"

#include "kit/error.h"

namespace importador {

LineLoader::LineLoader(const LineConverter& converter, Table* table)
    : converter_(converter), table_(table), record_(converter.record_length(), '\0') {}

void LineLoader::Load(std::string_view text, const char** field) {
  *field = nullptr;
  if (!converter_.WriteRecord(text, record_.data(), &scratch_, /*every_refusal=*/false,
                              &outcome_)) {
    const FieldRefusal& first = outcome_.refusals.front();
    *field = converter_.field_name(first.field);
    throw TableError(first.message);
  }
  if (!outcome_.memos.empty()) {
    // Append starts the new record before its memo fields are set; *field names each one
    // meanwhile, so a throw from setting it points at that field.
    table_->Append();
    for (const MemoText& memo : outcome_.memos) {
      *field = converter_.field_name(memo.field);
      converter_.table_field(memo.field)->AsString(memo.text);
    }
    *field = nullptr;
  }
  table_->PostRecord(record_.data());
}

}  // namespace importador
