// Files for the fuzz targets: how an input carries several files, a work directory of the
// process's own and whole-file I/O.
#ifndef IMPORTADOR_FUZZ_FUZZ_FILES_H_
#define IMPORTADOR_FUZZ_FUZZ_FILES_H_

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <string_view>

namespace importador::fuzz {

// One input carries a table and its companions: the .dbf first, then each companion after its
// mark (fuzz/run.sh and the dictionaries write the same marks).
inline constexpr std::string_view kMemoMark = "#FPT#";   // the memo file follows
inline constexpr std::string_view kIndexMark = "#CDX#";  // the structural index follows
inline constexpr std::string_view kTextMark = "#TXT#";   // the export file follows

// One directory per process (jobs run side by side), removed at exit.
class WorkDir {
 public:
  explicit WorkDir(const std::string& prefix)
      : path_(std::filesystem::temp_directory_path() / (prefix + std::to_string(getpid()))) {
    std::filesystem::create_directories(path_);
  }
  ~WorkDir() {
    std::error_code ec;
    std::filesystem::remove_all(path_, ec);
  }
  const std::filesystem::path& path() const { return path_; }

 private:
  std::filesystem::path path_;
};

inline void Write(const std::filesystem::path& path, std::string_view bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

inline std::string Read(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

}  // namespace importador::fuzz

#endif  // IMPORTADOR_FUZZ_FUZZ_FILES_H_
