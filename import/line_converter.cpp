#include "import/line_converter.h"

#include <cstring>

#include "import/export_line.h"
#include "import/field_shortcuts.h"
#include "kit/eFuncoes.h"
#include "kit/error.h"

namespace importador {

namespace {

// The batch way gives up at the first thing that is not a plain stored value.
struct CleanPolicy {
  bool Lookup(size_t) { return false; }
  bool Memo(size_t, std::string_view) { return false; }
  bool Refused(size_t, const TableError&) { return false; }
  bool OutOfBounds(size_t) { return false; }
};

// The full way writes everything down.
struct FullPolicy {
  FullPolicy(bool every_refusal, const std::vector<std::string>* lookup_failure,
             LineOutcome* outcome)
      : every_refusal(every_refusal), lookup_failure(lookup_failure), outcome(outcome) {}

  bool Lookup(size_t i) {
    outcome->refusals.push_back({FieldRefusal::Kind::kLookup, i, (*lookup_failure)[i]});
    return false;
  }
  bool Memo(size_t i, std::string_view text) {
    outcome->memos.push_back({i, std::string(text)});
    return true;
  }
  bool Refused(size_t i, const TableError& e) {
    outcome->refusals.push_back({FieldRefusal::Kind::kValue, i, e.what()});
    return every_refusal;
  }
  bool OutOfBounds(size_t i) {
    if (!out_of_bounds) out_of_bounds = i + 1;
    return true;
  }

  const bool every_refusal;
  const std::vector<std::string>* const lookup_failure;
  LineOutcome* const outcome;
  size_t out_of_bounds = 0;  // 1 + the first layout field too wide for its field; 0: none
};

}  // namespace

LineConverter::LineConverter(const Layout& layout, Table& table)
    : layout_(layout), settings_(table.conversion()), empty_(table.EmptyRecord()) {
  bound_.reserve(layout.fields.size());
  lookup_failure_.resize(layout.fields.size());
  const std::vector<FieldFlagBits> flag_bits = FlagBitsOf(table.schema());
  for (size_t i = 0; i < layout.fields.size(); i++) {
    const LayoutField& f = layout.fields[i];
    Bound b{&f, nullptr, nullptr, FieldKind::kUnsupported, false};
    try {
      b.field = &table.FieldByName(f.field);
      b.def = &b.field->def();
      b.kind = KindOf(*b.def);
      b.shortcut = HasShortcut(f.conversion);
      b.plain_text =
          b.kind == FieldKind::kCharacter && f.position >= 1 && f.length > 0 &&
          (f.conversion == Conversion::kUnchanged || f.conversion == Conversion::kTrimmed);
      b.trimmed = f.conversion == Conversion::kTrimmed;
      b.at = static_cast<size_t>(f.position > 0 ? f.position - 1 : 0);
      b.length = static_cast<size_t>(f.length > 0 ? f.length : 0);
      b.offset = b.def->offset;
      b.width = b.def->length;
      b.varlength = flag_bits[static_cast<size_t>(b.def - table.schema().fields.data())].varlength;
    } catch (const TableError& e) {
      lookup_failure_[i] = e.what();  // reported on the first line that needs the field
    }
    bound_.push_back(b);
  }
}

template <typename Policy>
bool LineConverter::FillRecord(std::string_view text, char* record, std::string* scratch,
                               Policy* policy) const {
  std::memcpy(record, empty_.data(), empty_.size());
  const ExportLine line(text);
  // Held in locals: the record's bytes may alias anything, so members would be read again
  // after every store into it.
  const Bound* const bound = bound_.data();
  const size_t count = bound_.size();
  for (size_t i = 0; i < count; i++) {
    const Bound& b = bound[i];
    if (b.plain_text) {
      // ExportLine::Field's text, then the character field's stored form. Measured, with the
      // plain-text branch below: 12 to 17% of the import's CPU time without index at 1,000,000
      // employee lines (two runs, load 7 to 10).
      std::string_view value =
          b.at < text.size() ? text.substr(b.at, b.length) : std::string_view();
      if (b.trimmed) value = TiraEspacos(value);
      PutPadded(value, b.width, record + b.offset);
      continue;
    }
    const LayoutField& f = *b.layout;
    if (b.shortcut && StoreByShortcut(line, f, *b.def, settings_, record + b.def->offset)) continue;
    // Most fields go over unchanged or trimmed: taken here, without the general call.
    std::string_view value;
    if (f.conversion == Conversion::kUnchanged) {
      value = line.Field(f.position, f.length);
    } else if (f.conversion == Conversion::kTrimmed) {
      value = TiraEspacos(line.Field(f.position, f.length));
    } else if (!TakeFieldText(line, f, scratch, &value)) {
      continue;  // left alone: the field is not even looked up
    }
    if (b.def == nullptr) {
      if (!policy->Lookup(i)) return false;
      continue;
    }
    char* dest = record + b.def->offset;
    switch (b.kind) {
      case FieldKind::kCharacter:
        PutPadded(value, b.def->length, dest);
        break;
      case FieldKind::kMemo:
        if (!policy->Memo(i, value)) return false;
        break;
      case FieldKind::kVarchar:
        SetFlag(record, b.varlength, StoreVarText(*b.def, value, dest));
        break;
      default:
        try {
          if (StoreFieldText(*b.def, value, settings_, dest) == StoreResult::kOutOfBounds &&
              !policy->OutOfBounds(i))
            return false;
        } catch (const TableError& e) {
          if (!policy->Refused(i, e)) return false;
        }
    }
  }
  return true;
}

bool LineConverter::WriteRecordIfClean(std::string_view text, char* record,
                                       std::string* scratch) const {
  CleanPolicy policy;
  return FillRecord(text, record, scratch, &policy);
}

bool LineConverter::WriteRecord(std::string_view text, char* record, std::string* scratch,
                                bool every_refusal, LineOutcome* outcome) const {
  outcome->refusals.clear();
  outcome->memos.clear();
  FullPolicy policy(every_refusal, &lookup_failure_, outcome);
  FillRecord(text, record, scratch, &policy);
  if (outcome->refusals.empty() && policy.out_of_bounds != 0)
    outcome->refusals.push_back(
        {FieldRefusal::Kind::kOutOfBounds, policy.out_of_bounds - 1, kOutOfBoundsMessage});
  return outcome->refusals.empty();
}

}  // namespace importador
