// How large a file of a table may grow. FoxPro, Visual FoxPro and dBASE III tables, their memo
// files and their indexes are addressed with signed 32-bit offsets by the programs that share
// them: a byte at 2 GB or past it is one they cannot reach, and such a table cannot be opened.
#ifndef IMPORTADOR_TABLES_DBF_FILE_LIMIT_H_
#define IMPORTADOR_TABLES_DBF_FILE_LIMIT_H_

#include <cstdint>
#include <stdexcept>
#include <string>

namespace importador {

// The largest size a .dbf, .fpt, .dbt or .cdx may have: 2^31 - 1 bytes.
constexpr uint64_t kMaxTableFileSize = 0x7FFFFFFF;

// Thrown by a writer whose file would pass its limit, before anything past it is written; the
// table, which knows the file's name, turns it into the operator's message.
class FileLimitExceeded : public std::runtime_error {
 public:
  // `size`: the size the file would reach (at least).
  explicit FileLimitExceeded(uint64_t size)
      : std::runtime_error("file size limit exceeded"), size_(size) {}
  uint64_t size() const { return size_; }

 private:
  uint64_t size_;
};

// The refusal of `file` (a table's .dbf, memo or index file, as the operator knows it), which
// would reach `size` bytes against `limit`; `when` says at which point ("com esta linha", ...).
std::string FileLimitMessage(const std::string& file, uint64_t size, uint64_t limit,
                             const std::string& when);

// `n` with points between groups of three digits, as the operator reads numbers.
std::string GroupedNumber(uint64_t n);

}  // namespace importador

#endif  // IMPORTADOR_TABLES_DBF_FILE_LIMIT_H_
