/*
 * The table field of each layout field is looked up by name on first use and kept in fields_,
 * which is indexed like the layout.
 */
#include "import/record_filler.h"

namespace importador {

RecordFiller::RecordFiller(const Layout& layout, Table* table)
    : layout_(layout), table_(table), fields_(layout.fields.size(), nullptr) {}

Field& RecordFiller::Resolve(size_t i) {
  if (fields_[i] == nullptr) fields_[i] = &table_->FieldByName(layout_.fields[i].field);
  return *fields_[i];
}

}  // namespace importador
