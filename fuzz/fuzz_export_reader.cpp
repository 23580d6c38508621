// Reads arbitrary bytes as an export file, in chunks as small as one byte so that lines, CR LF
// pairs and Ctrl-Z fall across chunk ends, and compares the lines with the rules of
// export_reader.h applied to the whole input at once. The first byte chooses the chunk size.
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "import/export_reader.h"
#include "tests/support/memory_file.h"

namespace {

// The rules, applied plainly: the file ends at Ctrl-Z; lines end at line feeds; a last piece
// without one is a line when it has any byte; carriage returns are dropped.
std::vector<std::string> Expected(std::string_view bytes) {
  bytes = bytes.substr(0, bytes.find('\x1A'));
  std::vector<std::string> lines;
  std::string line;
  for (char c : bytes) {
    if (c == '\n') {
      lines.push_back(line);
      line.clear();
    } else if (c != '\r') {
      line.push_back(c);
    }
  }
  if (!bytes.empty() && bytes.back() != '\n') lines.push_back(line);
  return lines;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1) return 0;
  const size_t chunk = data[0] % 16 + 1;
  const size_t step = (data[0] >> 4) + 1;
  std::string_view bytes(reinterpret_cast<const char*>(data + 1), size - 1);

  importador::ExportReader reader(std::make_unique<importador::MemoryFile>(bytes, step), chunk);
  std::vector<std::string> expected = Expected(bytes);
  std::string_view line;
  size_t n = 0;
  while (reader.Next(&line)) {
    if (n >= expected.size() || line != expected[n]) std::abort();
    ++n;
    if (reader.line_number() != n || reader.bytes_done() > bytes.size()) std::abort();
  }
  if (n != expected.size() || reader.Next(&line)) std::abort();
  return 0;
}
