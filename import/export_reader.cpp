#include "import/export_reader.h"

#include <cstring>

namespace importador {

namespace {

constexpr char kLineFeed = '\n';
constexpr char kCarriageReturn = '\r';
constexpr char kEndOfFile = 26;

}  // namespace

ExportReader::ExportReader(const std::string& path, size_t chunk_size)
    : ExportReader(ExportFile::Open(path), chunk_size) {}

ExportReader::ExportReader(std::unique_ptr<ExportFile> file, size_t chunk_size)
    : file_(std::move(file)), buf_(chunk_size > 0 ? chunk_size : 1) {}

void ExportReader::Fill() {
  chunk_start_ += end_;
  pos_ = 0;
  end_ = 0;
  size_t got = file_->Read(buf_.data(), buf_.size());
  if (got == 0) {
    at_end_ = true;
    file_->CheckUnchanged(/*read_to_end=*/true);
    return;
  }
  // Whatever follows a Ctrl-Z is not part of the file.
  const void* eof = std::memchr(buf_.data(), kEndOfFile, got);
  if (eof != nullptr) {
    got = static_cast<size_t>(static_cast<const char*>(eof) - buf_.data());
    at_end_ = true;
    file_->CheckUnchanged(/*read_to_end=*/false);
  }
  end_ = got;
}

void ExportReader::AppendWithoutCr(std::string_view bytes) {
  for (;;) {
    size_t cr = bytes.find(kCarriageReturn);
    std::string_view piece = bytes.substr(0, cr);
    line_length_ += piece.size();
    if (carry_.size() < keep_) carry_.append(piece.substr(0, keep_ - carry_.size()));
    if (cr == std::string_view::npos) return;
    bytes.remove_prefix(cr + 1);
  }
}

bool ExportReader::Next(std::string_view* line) {
  bool carrying = false;
  carry_.clear();
  line_length_ = 0;
  for (;;) {
    if (pos_ < end_) {
      const char* start = buf_.data() + pos_;
      size_t avail = end_ - pos_;
      const char* lf = static_cast<const char*>(std::memchr(start, kLineFeed, avail));
      if (lf == nullptr) {
        AppendWithoutCr(std::string_view(start, avail));
        carrying = true;
        pos_ = end_;
      } else {
        std::string_view bytes(start, static_cast<size_t>(lf - start));
        pos_ += bytes.size() + 1;
        line_number_++;
        line_ended_ = true;
        if (!carrying) {
          // The common case: the whole line lies in the chunk, ending in CR LF or LF.
          if (!bytes.empty() && bytes.back() == kCarriageReturn) bytes.remove_suffix(1);
          if (std::memchr(bytes.data(), kCarriageReturn, bytes.size()) == nullptr) {
            line_length_ = bytes.size();
            *line = bytes.substr(0, keep_);
            return true;
          }
        }
        AppendWithoutCr(bytes);
        *line = carry_;
        return true;
      }
    }
    if (at_end_) {
      if (!carrying) return false;
      line_number_++;
      line_ended_ = false;
      *line = carry_;
      return true;
    }
    Fill();
  }
}

}  // namespace importador
