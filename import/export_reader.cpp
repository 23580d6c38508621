/*
 * Opens the export file and records its size and time of last change. Next looks for a line feed
 * in the current chunk and, when the whole line lies there, returns a view into the buffer.
 * Otherwise it gathers the line in carry_ across Fill calls. Fill reads at offset read_, stops at
 * a Ctrl-Z and checks the file for changes at either end. Each IoError becomes an ImportError that
 * names the path.
 */
#include "import/export_reader.h"

#include <cstring>

#include "import/import_error.h"
#include "import/texts.h"
#include "kit/error.h"

namespace importador {

namespace {

constexpr char kLineFeed = '\n';
constexpr char kCarriageReturn = '\r';
constexpr char kEndOfFile = 26;

[[noreturn]] void ThrowSystemError(const std::string& path, int system_error) {
  throw ImportError(
      "I/O error " + std::to_string(system_error) + ": " + SystemMessage(system_error), path, 0,
      "");
}

std::unique_ptr<File> OpenExportFile(const std::string& path) {
  FileStatus status;
  std::unique_ptr<File> file = File::Open(path, File::Mode::kReadToEnd, &status);
  if (file) return file;
  switch (status.code) {
    case FileStatus::kNotFound:
      throw ImportError("The specified file was not found", path, 0, "");
    case FileStatus::kAccessDenied:
      throw ImportError("File access denied", path, 0, "");
    case FileStatus::kNotRegular:
      throw ImportError(kExportNotAFileText, path, 0, "");
    default:  // in use by a writer (32 on Windows) and every other failure
      ThrowSystemError(path, status.system_error);
  }
}

}  // namespace

ExportReader::ExportReader(const std::string& path, size_t chunk_size)
    : ExportReader(OpenExportFile(path), chunk_size) {}

ExportReader::ExportReader(std::unique_ptr<File> file, size_t chunk_size)
    : file_(std::move(file)), buf_(chunk_size > 0 ? chunk_size : 1) {
  try {
    size_ = file_->Size();
    modified_ = file_->ModifiedTime();
  } catch (const IoError& e) {
    ThrowSystemError(file_->path(), e.system_error());
  }
}

void ExportReader::CheckUnchanged(bool read_to_end) {
  bool same = false;
  try {
    // Nothing may keep another program from writing the file (POSIX), but each write
    // changes its size or time of last change, and a file put in its place is another file.
    same = file_->Size() == size_ && file_->ModifiedTime() == modified_ &&
           file_->NamedBy(file_->path()) && (!read_to_end || read_ == size_);
  } catch (const IoError& e) {
    ThrowSystemError(file_->path(), e.system_error());
  }
  if (!same) throw ImportError(kExportChangedText, file_->path(), 0, "");
}

void ExportReader::Fill() {
  // Keeps bytes_done() an offset in the file: after two full chunks of 1 MiB, chunk_start_ is 2
  // MiB and pos_ counts from there.
  chunk_start_ += end_;
  pos_ = 0;
  end_ = 0;
  size_t got = 0;
  try {
    got = file_->ReadAt(read_, buf_.data(), buf_.size());
  } catch (const IoError& e) {
    ThrowSystemError(file_->path(), e.system_error());
  }
  read_ += got;
  // Zero bytes means the end. read_to_end requires read_ to equal the size at opening, so a file
  // that grew or shrank while it was read is refused.
  if (got == 0) {
    at_end_ = true;
    CheckUnchanged(/*read_to_end=*/true);
    return;
  }
  // Whatever follows a Ctrl-Z is not part of the file.
  const void* eof = std::memchr(buf_.data(), kEndOfFile, got);
  if (eof != nullptr) {
    // Bytes from the Ctrl-Z on are dropped: a Ctrl-Z at index 5 leaves got at 5. The file was not
    // read to its size, so read_to_end is false.
    got = static_cast<size_t>(static_cast<const char*>(eof) - buf_.data());
    at_end_ = true;
    CheckUnchanged(/*read_to_end=*/false);
  }
  end_ = got;
}

void ExportReader::AppendWithoutCr(std::string_view bytes) {
  for (;;) {
    size_t cr = bytes.find(kCarriageReturn);
    std::string_view piece = bytes.substr(0, cr);
    line_length_ += piece.size();
    // carry_ never grows past keep_, while line_length_ counts every byte: with keep_ 3 and
    // "ab\rcde", the pieces "ab" and "cde" give carry "abc" and length 5.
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
        // The view points into buf_, which the next Fill overwrites, so it is valid only until the
        // next call.
        if (!carrying) {
          // The common case: the whole line lies in the chunk, ending in CR LF or LF.
          if (!bytes.empty() && bytes.back() == kCarriageReturn) bytes.remove_suffix(1);
          if (std::memchr(bytes.data(), kCarriageReturn, bytes.size()) == nullptr) {
            line_length_ = bytes.size();
            *line = bytes.substr(0, keep_);
            return true;
          }
        }
        // Reached when earlier chunks began the line or a carriage return lies inside it; a
        // trailing carriage return is dropped here too.
        AppendWithoutCr(bytes);
        *line = carry_;
        return true;
      }
    }
    if (at_end_) {
      // A last line without a line feed, or the bytes before a Ctrl-Z, is still returned, with
      // line_ended_ false.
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
