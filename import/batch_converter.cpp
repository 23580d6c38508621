#include "import/batch_converter.h"

#include <cstring>

#include "import/export_line.h"
#include "import/field_shortcuts.h"
#include "kit/eFuncoes.h"
#include "kit/error.h"

namespace importador {

BatchConverter::BatchConverter(const Layout& layout, std::string empty, ConversionSettings settings)
    : layout_(layout), empty_(std::move(empty)), settings_(settings) {
  helper_ = std::thread([this] { Run(); });
}

BatchConverter::~BatchConverter() {
  {
    std::lock_guard<std::mutex> lock(mu_);
    closing_ = true;
  }
  cv_.notify_all();
  helper_.join();
}

bool BatchConverter::ConvertLine(std::string_view text, const std::vector<const FieldDef*>& fields,
                                 char* record, std::string* scratch) const {
  std::memcpy(record, empty_.data(), empty_.size());
  ExportLine line(text);
  for (size_t i = 0; i < layout_.fields.size(); i++) {
    const LayoutField& f = layout_.fields[i];
    if (HasShortcut(f.conversion) && fields[i] != nullptr &&
        StoreByShortcut(line, f, *fields[i], settings_, record + fields[i]->offset))
      continue;
    std::string_view value;
    if (f.conversion == Conversion::kUnchanged) {
      value = line.Field(f.position, f.length);
    } else if (f.conversion == Conversion::kTrimmed) {  // the names: no call for them
      value = TiraEspacos(line.Field(f.position, f.length));
    } else if (!ConvertField(line, f, scratch, &value)) {
      continue;
    }
    const FieldDef* def = fields[i];
    if (def == nullptr) return false;
    char* dest = record + def->offset;
    switch (KindOf(*def)) {
      case FieldKind::kCharacter:
        PutPadded(value, def->length, dest);
        break;
      case FieldKind::kMemo:
      case FieldKind::kUnsupported:
        return false;
      default:
        try {
          if (StoreFieldText(*def, value, settings_, dest) != StoreResult::kStored) return false;
        } catch (const TableError&) {
          return false;
        }
    }
  }
  return true;
}

void BatchConverter::ConvertRange(size_t begin, size_t end, std::string* scratch) {
  const size_t length = empty_.size();
  for (size_t i = begin; i < end; i++) {
    bool ok = false;
    try {
      ok = ConvertLine((*lines_)[i], *fields_, records_ + i * length, scratch);
    } catch (...) {
      ok = false;  // the table's own path meets it again and reports it
    }
    ok_[i] = ok ? 1 : 0;
  }
}

void BatchConverter::Convert(const std::vector<std::string_view>& lines,
                             const std::vector<const FieldDef*>& fields, char* records,
                             uint8_t* ok) {
  lines_ = &lines;
  fields_ = &fields;
  records_ = records;
  ok_ = ok;
  size_t half = lines.size() / 2;
  {
    std::lock_guard<std::mutex> lock(mu_);
    helper_begin_ = half;
    helper_end_ = lines.size();
    helper_has_work_ = true;
  }
  cv_.notify_all();
  ConvertRange(0, half, &scratch_[0].text);
  std::unique_lock<std::mutex> lock(mu_);
  cv_.wait(lock, [this] { return !helper_has_work_; });
}

void BatchConverter::Run() {
  std::unique_lock<std::mutex> lock(mu_);
  for (;;) {
    cv_.wait(lock, [this] { return helper_has_work_ || closing_; });
    if (closing_) return;
    size_t begin = helper_begin_, end = helper_end_;
    lock.unlock();
    ConvertRange(begin, end, &scratch_[1].text);
    lock.lock();
    helper_has_work_ = false;
    cv_.notify_all();
  }
}

}  // namespace importador
