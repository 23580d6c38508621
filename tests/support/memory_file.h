// A read-only File over bytes in memory, for tests and fuzzing: hands out at most `step` bytes
// a read, as a pipe or a network share may, and can be told to fail its reads.
#ifndef IMPORTADOR_TESTS_SUPPORT_MEMORY_FILE_H_
#define IMPORTADOR_TESTS_SUPPORT_MEMORY_FILE_H_

#include <algorithm>
#include <cstring>
#include <string>
#include <string_view>

#include "kit/error.h"
#include "platform/file.h"

namespace importador {

class MemoryFile : public File {
 public:
  MemoryFile(std::string_view bytes, size_t step, std::string path = "memoria.txt")
      : bytes_(bytes), step_(step), path_(std::move(path)) {}

  // From then on every read fails with the system's error number `error`.
  void FailReadsWith(int error) { read_error_ = error; }

  size_t ReadAt(uint64_t offset, void* buf, size_t n) override {
    if (read_error_ != 0)
      throw IoError("Error reading " + path_ + ": " + SystemMessage(read_error_), read_error_);
    if (offset >= bytes_.size()) return 0;
    size_t k = std::min({n, step_, bytes_.size() - static_cast<size_t>(offset)});
    std::memcpy(buf, bytes_.data() + offset, k);
    return k;
  }
  void WriteAt(uint64_t, const void*, size_t) override {
    throw IoError("Error writing " + path_ + ": read only");
  }
  uint64_t Size() override { return bytes_.size(); }
  int64_t ModifiedTime() override { return 0; }
  void Truncate(uint64_t) override { throw IoError("Error writing " + path_ + ": read only"); }
  void Sync() override {}
  const std::string& path() const override { return path_; }
  bool NamedBy(const std::string&) override { return true; }

 private:
  std::string_view bytes_;
  size_t step_;
  std::string path_;
  int read_error_ = 0;
};

}  // namespace importador

#endif  // IMPORTADOR_TESTS_SUPPORT_MEMORY_FILE_H_
