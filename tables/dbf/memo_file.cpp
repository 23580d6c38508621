/*
 * Reads, appends to and rewrites the headers of memo files in two layouts: FPT, whose header holds
 * a big-endian next free block and block size, and DBT, whose header holds a little-endian next
 * free block and whose blocks are 512 bytes. The public constructor checks an existing header
 * against the file's size; the private one, taking a block size, serves StartEmpty, which
 * truncates the file and writes EmptyHeader. Read finds a text at block number times block size.
 * Append writes whole blocks at next_free_ and advances it in memory only, so WriteHeader must
 * follow the appends for the header to record them.
 */
#include "tables/dbf/memo_file.h"

#include "kit/coding.h"
#include "kit/error.h"

namespace importador {

namespace {

// The header takes 512 bytes whatever the block size.
constexpr uint32_t kHeaderSize = 512;

// The first block lying wholly past the header, 512 rounded up to the block size: block size 64
// gives 8, 512 gives 1, 1000 gives 1, 33 gives 16.
uint32_t FirstDataBlock(uint32_t block_size) {
  return (kHeaderSize + block_size - 1) / block_size;
}

}  // namespace

MemoFile::MemoFile(std::unique_ptr<File> file, bool fpt, uint32_t block_size)
    : file_(std::move(file)), fpt_(fpt), block_size_(block_size) {
  // A new file hands out blocks starting right after its header.
  next_free_ = FirstDataBlock(block_size_);
}

MemoFile::MemoFile(std::unique_ptr<File> file, bool fpt) : file_(std::move(file)), fpt_(fpt) {
  // Zeroed so that a short read leaves no stale bytes; a file under 8 bytes is refused.
  unsigned char h[8] = {};
  if (file_->ReadAt(0, h, sizeof h) < sizeof h)
    throw TableError("Arquivo de memo danificado: " + AbsolutePath(file_->path()));
  if (fpt_) {
    // FPT: bytes 0-3 hold the next free block and bytes 6-7 the block size, both big-endian. A
    // next free block inside the header area is refused.
    next_free_ = GetU32BE(h);
    block_size_ = GetU16BE(h + 6);
    if (block_size_ == 0 || block_size_ > 65535 || next_free_ < FirstDataBlock(block_size_))
      throw TableError("Arquivo de memo danificado: " + AbsolutePath(file_->path()));
  } else {
    // DBT: bytes 0-3 hold the next free block, little-endian; 0 is refused since block 0 is the
    // header.
    next_free_ = GetU32(h);
    block_size_ = 512;
    if (next_free_ == 0)
      throw TableError("Arquivo de memo danificado: " + AbsolutePath(file_->path()));
  }
  // The last block in use must lie in the file: a memo file cut short would hand out the
  // texts of the records that point past its end as garbage or failures much later.
  const uint32_t first = FirstDataBlock(block_size_);
  // Past the header, at least one byte of the last block in use (next_free_ - 1) must exist. Block
  // size 64, first block 8, next free 10: 9 * 64 + 1 = 577 bytes. With no data blocks in use, the
  // header alone is required.
  const uint64_t needed =
      next_free_ > first ? static_cast<uint64_t>(next_free_ - 1) * block_size_ + 1 : kHeaderSize;
  if (file_->Size() < needed)
    throw TableError("Arquivo de memo danificado: " + AbsolutePath(file_->path()) +
                     " (mais curto do que o cabeçalho diz)");
}

// Every byte zero except the next free block: for FPT the first data block plus the block size at
// bytes 6-7, for DBT 1 in byte 0, which reads as 1 little-endian.
std::string MemoFile::EmptyHeader() const {
  std::string h(kHeaderSize, '\0');
  auto* p = reinterpret_cast<unsigned char*>(h.data());
  if (fpt_) {
    PutU32BE(p, FirstDataBlock(block_size_));
    PutU16BE(p + 6, static_cast<uint16_t>(block_size_));
  } else {
    p[0] = 1;
  }
  return h;
}

std::unique_ptr<MemoFile> MemoFile::StartEmpty(std::unique_ptr<File> file) const {
  std::string h = EmptyHeader();
  // The private constructor sets next_free_ to the first data block, matching the header just
  // written; the kind and block size are copied from this object.
  file->Truncate(0);
  file->WriteAt(0, h.data(), h.size());
  return std::unique_ptr<MemoFile>(new MemoFile(std::move(file), fpt_, block_size_));
}

std::string MemoFile::Read(uint32_t block) {
  // Block 0 is the record's mark for "no memo".
  if (block == 0) return std::string();
  uint64_t at = static_cast<uint64_t>(block) * block_size_;
  if (fpt_) {
    unsigned char h[8];
    if (file_->ReadAt(at, h, 8) < 8)
      throw TableError("Bloco de memo fora do arquivo: " + file_->path());
    // FPT item: an 8-byte head whose bytes 4-7 are the text length, big-endian; the length is
    // checked against the file size before the text is allocated.
    uint32_t n = GetU32BE(h + 4);
    if (at + 8 + n > file_->Size())
      throw TableError("Bloco de memo fora do arquivo: " + file_->path());
    std::string text(n, '\0');
    file_->ReadAt(at + 8, text.data(), n);
    return text;
  }
  std::string text;
  char buf[512];
  // DBT: 512-byte chunks are read until the first 0x1A byte or a short read at the end of the
  // file, whichever comes first.
  for (;;) {
    size_t got = file_->ReadAt(at, buf, sizeof buf);
    for (size_t i = 0; i < got; ++i) {
      if (buf[i] == 0x1A) return text;
      text.push_back(buf[i]);
    }
    if (got < sizeof buf) return text;
    at += got;
  }
}

uint32_t MemoFile::Append(std::string_view text) {
  uint32_t block = next_free_;
  uint64_t at = static_cast<uint64_t>(block) * block_size_;
  std::string item;
  if (fpt_) {
    // Type 1 in bytes 0-3, then the length, then the text.
    item.assign(8, '\0');
    auto* p = reinterpret_cast<unsigned char*>(item.data());
    PutU32BE(p, 1);  // text
    PutU32BE(p + 4, static_cast<uint32_t>(text.size()));
    item.append(text);
  } else {
    item.assign(text);
    item.append("\x1A\x1A");
  }
  // Rounded up to whole blocks: FPT with 64-byte blocks and a 100-byte text gives 108 bytes, 2
  // blocks; DBT with a 510-byte text gives 512 bytes, 1 block, and with 511 bytes, 2 blocks.
  uint64_t blocks = (item.size() + block_size_ - 1) / block_size_;
  // Refused when the next free block would pass the 32-bit range the header can hold.
  if (next_free_ + blocks > 0xFFFFFFFFull)
    throw TableError("Arquivo de memo cheio: " + file_->path());
  item.resize(blocks * block_size_, '\0');  // whole blocks: the next item starts clean
  file_->WriteAt(at, item.data(), item.size());
  // Only in memory; nothing on disk records the new end until WriteHeader.
  next_free_ += static_cast<uint32_t>(blocks);
  return block;
}

uint64_t MemoFile::SizeAfter(std::string_view text) const {
  const uint64_t item = fpt_ ? 8 + text.size() : text.size() + 2;
  // The same rounding as Append. FPT with 64-byte blocks, next free 10 and a 100-byte text: (10 +
  // 2) * 64 = 768.
  return (next_free_ + (item + block_size_ - 1) / block_size_) * block_size_;
}

void MemoFile::WriteHeader() {
  unsigned char p[4];
  if (fpt_) {
    PutU32BE(p, next_free_);
  } else {
    PutU32(p, next_free_);
  }
  // Only the first four bytes are written, so the FPT block size at bytes 6-7 is left as it is.
  file_->WriteAt(0, p, 4);
}

}  // namespace importador
