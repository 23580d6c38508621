// How one export line becomes one record: the texts the layout cuts from the line
// (layouts.h), each stored in its table field the way the field's kind stores a text
// (tables/field_text.h). The import's batch path (batch_converter.h), its one-line path
// (line_loader.h) and the check (--verificar, verify.h) all convert through here, so that
// they store the same bytes and stop at the same field with the same words.
//
// A field is looked up by name once, when the converter is made, but a field the table
// lacks (or one that cannot be set from text) fails only on a line that needs it, as a
// lookup at first need would: a table without `dt_dem_fun` loads a file whose dismissal
// dates are all blank.
#ifndef IMPORTADOR_IMPORT_LINE_CONVERTER_H_
#define IMPORTADOR_IMPORT_LINE_CONVERTER_H_

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "import/layouts.h"
#include "tables/dbf/field_def.h"
#include "tables/dbf/field_text.h"
#include "tables/dbf/null_flags.h"
#include "tables/table/table.h"

namespace importador {

// What keeps a line from becoming a record, and where.
struct FieldRefusal {
  enum class Kind {
    kLookup,       // the table lacks the field, or the field cannot be set from text
    kValue,        // the field refused the text handed to it
    kOutOfBounds,  // a number too wide for its field, refused when the record is written
  };
  Kind kind = Kind::kValue;
  size_t field = 0;     // the layout field; failures name it as the layout does
  std::string message;  // the table's own words
};

// A memo field's text: it goes to the memo file through the table, not into the record.
struct MemoText {
  size_t field = 0;  // the layout field
  std::string text;
};

// Everything WriteRecord found on a line besides the record's bytes.
struct LineOutcome {
  // In layout order; the first is where the import stops. An out-of-bounds value is listed
  // only when nothing else is refused: the record is never written otherwise.
  std::vector<FieldRefusal> refusals;
  std::vector<MemoText> memos;
};

class LineConverter {
 public:
  // Binds the layout's fields to `table`'s. REQUIRES: `table` is open and stays open, with
  // the same fields, while the converter is used.
  LineConverter(const Layout& layout, Table& table);
  LineConverter(const LineConverter&) = delete;
  LineConverter& operator=(const LineConverter&) = delete;

  // Nothing below changes the converter: threads share it, each with its own scratch text.

  const char* field_name(size_t i) const { return layout_.fields[i].field; }
  // The table's field that layout field i sets; null where the lookup failed.
  Field* table_field(size_t i) const { return bound_[i].field; }
  // Bytes of one record.
  size_t record_length() const { return empty_.size(); }

  // The batch way: writes the record of `text` to `record` and returns true when every field
  // takes its text and none is a memo field. Returns false at the first field that does not
  // (the bytes written are then of no use): such a line goes the full way.
  bool WriteRecordIfClean(std::string_view text, char* record, std::string* scratch) const;

  // The full way: writes the record of `text` to `record` and lists in *outcome what else the
  // line holds: its memo texts, and what is refused. Stops at the first refusal unless
  // `every_refusal`; a field the table lacks stops the line even then, since no later
  // lookup is tried by the import. Returns true when nothing is refused.
  bool WriteRecord(std::string_view text, char* record, std::string* scratch, bool every_refusal,
                   LineOutcome* outcome) const;

 private:
  // One layout field as bound to its table field.
  struct Bound {
    const LayoutField* layout;
    const FieldDef* def;  // null where the lookup failed
    Field* field;         // the same field, as the table lets it be set (memo fields)
    FieldKind kind;
    bool shortcut;  // a shape of value that field_shortcuts.h stores directly may come
    // Most fields are texts of the line taken unchanged or trimmed into a character field:
    // those go by the numbers below, without the general steps.
    bool plain_text = false;
    bool trimmed = false;
    size_t at = 0;        // where the text starts in the line (0-based)
    size_t length = 0;    // the text's length at most
    uint32_t offset = 0;  // of the field in the record
    uint32_t width = 0;   // of the field
    FlagBit varlength{};  // V and Q: the bit that says the text is shorter than the field
  };

  template <typename Policy>
  bool FillRecord(std::string_view text, char* record, std::string* scratch, Policy* policy) const;

  const Layout& layout_;
  const ConversionSettings settings_;
  const std::string empty_;  // the table's empty record: every line starts from it
  std::vector<Bound> bound_;
  std::vector<std::string> lookup_failure_;  // by layout field: why the lookup failed
};

}  // namespace importador

#endif  // IMPORTADOR_IMPORT_LINE_CONVERTER_H_
