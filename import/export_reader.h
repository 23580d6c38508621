// Reads an export file line by line, the way the system's text-file input does:
// - bytes stay bytes (ANSI code page); no byte-order mark is recognised;
// - a line ends at a line feed; every carriage return is dropped wherever it stands;
// - a byte 26 (Ctrl-Z) ends the file; the bytes before it on its line are still a line;
// - a last line without a line feed is a line; lines have no length limit.
// The file is read in fixed chunks, and of a line only the part a layout can read is kept
// (KeepOnly), so memory stays flat however large the file or long its lines.
// When the end is reached the file is checked for a change since it was opened: a file that
// another program wrote to meanwhile is refused rather than loaded in part.
#ifndef IMPORTADOR_IMPORT_EXPORT_READER_H_
#define IMPORTADOR_IMPORT_EXPORT_READER_H_

#include <cstdint>
#include <climits>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/file.h"

namespace importador {

class ExportReader {
 public:
  static constexpr size_t kChunkSize = 1 << 20;

  // Opens the export file (read only; others may read it but, where the system allows such
  // sharing, not write it). Throws ImportError naming the file when it cannot: "The specified
  // file was not found", "File access denied", a refusal of what is not a regular file (a
  // folder, a pipe, a device), or "I/O error <number>: " with the system's text.
  explicit ExportReader(const std::string& path, size_t chunk_size = kChunkSize);
  // Reads from an already opened file.
  explicit ExportReader(std::unique_ptr<File> file, size_t chunk_size = kChunkSize);
  ExportReader(const ExportReader&) = delete;
  ExportReader& operator=(const ExportReader&) = delete;

  // Lines are handed on cut to their first `bytes` bytes (after the carriage returns are
  // dropped); the rest of a longer line is skipped without being kept.
  void KeepOnly(size_t bytes) { keep_ = bytes > 0 ? bytes : 1; }

  // The next line, empty lines included. The view stays valid until the next call.
  // Returns false at the end of the file. Throws ImportError on a read failure, and when the
  // file changed while it was read.
  bool Next(std::string_view* line);

  // The whole length of the line that Next returned last, the bytes it skipped included.
  uint64_t line_length() const { return line_length_; }
  // Whether the line that Next returned last ended with a line feed.
  bool line_ended() const { return line_ended_; }

  // Number of the line that Next returned last (1 for the first).
  uint64_t line_number() const { return line_number_; }
  // Bytes of the file consumed so far, and the file's size (for progress).
  uint64_t bytes_done() const { return chunk_start_ + pos_; }
  uint64_t size() const { return size_; }
  const std::string& path() const { return file_->path(); }

 private:
  // Reads the next chunk; sets at_end_ when the file or a Ctrl-Z has been reached.
  void Fill();
  // Appends `bytes` to carry_ without their carriage returns.
  void AppendWithoutCr(std::string_view bytes);
  // Throws ImportError when the file is no longer what was opened: another size or time of
  // last change, or another file under its name. `read_to_end`: every byte up to the end was
  // read, so as many bytes as its size.
  void CheckUnchanged(bool read_to_end);

  std::unique_ptr<File> file_;
  uint64_t size_;          // when opened
  int64_t modified_;       // when opened
  uint64_t read_ = 0;      // bytes read from the file
  std::vector<char> buf_;
  size_t pos_ = 0;  // next unread byte of buf_
  size_t end_ = 0;  // bytes of buf_ that belong to the file
  uint64_t chunk_start_ = 0;
  bool at_end_ = false;
  std::string carry_;  // a line that spans chunks or holds carriage returns
  uint64_t line_number_ = 0;
  size_t keep_ = SIZE_MAX;
  uint64_t line_length_ = 0;
  bool line_ended_ = false;
};

}  // namespace importador

#endif  // IMPORTADOR_IMPORT_EXPORT_READER_H_
