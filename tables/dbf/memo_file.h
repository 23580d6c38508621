// Memo files: .fpt (FoxPro, big-endian, typed blocks of a chosen size) and .dbt (dBASE III,
// 512-byte blocks, text ended by two Ctrl-Z bytes).
#ifndef IMPORTADOR_TABLES_DBF_MEMO_FILE_H_
#define IMPORTADOR_TABLES_DBF_MEMO_FILE_H_

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "platform/file.h"

namespace importador {

class MemoFile {
 public:
  // Reads and checks the header of an existing memo file. Throws TableError when it is
  // not a memo file this engine can use.
  MemoFile(std::unique_ptr<File> file, bool fpt);

  // The header of an empty memo file like this one (same kind, same block size).
  std::string EmptyHeader() const;
  // Makes `file` an empty memo file like this one and returns it as a MemoFile.
  std::unique_ptr<MemoFile> StartEmpty(std::unique_ptr<File> file) const;

  // The text stored at `block`; empty for block 0.
  std::string Read(uint32_t block);
  // Stores `text` past the used area and returns its first block. The header's next free
  // block is written by WriteHeader.
  uint32_t Append(std::string_view text);
  // The size the file would have once `text` is appended: whole blocks, so the next free
  // block times the block size.
  uint64_t SizeAfter(std::string_view text) const;
  void WriteHeader();

  File& file() { return *file_; }
  std::unique_ptr<File> Release() { return std::move(file_); }

 private:
  MemoFile(std::unique_ptr<File> file, bool fpt, uint32_t block_size);
  std::unique_ptr<File> file_;
  bool fpt_;
  uint32_t block_size_ = 512;
  uint32_t next_free_ = 1;
};

}  // namespace importador

#endif  // IMPORTADOR_TABLES_DBF_MEMO_FILE_H_
