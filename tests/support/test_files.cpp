/*
 * Supplies file helpers for the tests. It maps build-given host paths and finds the fixture
 * directory, with an environment variable overriding the compiled default. It makes unique scratch
 * directories that are deleted on destruction and copies fixtures into them as writable files. It
 * also reads and writes whole files in binary, throwing std::runtime_error on failure, and
 * provides JSON loading, little-endian encoders, UTF-8 to Windows-1252 conversion and a generated
 * employee export.
 */
#include "tests/support/test_files.h"

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <fstream>
#include <random>
#include <sstream>
#include <stdexcept>
#include <vector>

#ifndef IMPORTADOR_FIXTURES
#define IMPORTADOR_FIXTURES "tests/fixtures"
#endif

namespace importador::testing {

std::string U16(uint16_t v) {
  // Low byte first: 0x0142 gives "\x42\x01".
  return {static_cast<char>(v), static_cast<char>(v >> 8)};
}
std::string U32(uint32_t v) {
  // Low half then high half, so four bytes little-endian.
  return U16(static_cast<uint16_t>(v)) + U16(v >> 16);
}

fs::path HostPath(const std::string& path) {
#ifdef _WIN32
  // Under Wine the build's paths are the host's; its drive Z: is the host's root.
  if (!path.empty() && path[0] == '/') return fs::path("Z:" + path).make_preferred();
#endif
  return path;
}

fs::path FixtureDir() {
  // The environment variable, when set, takes precedence over the compile-time path.
  if (const char* env = std::getenv("IMPORTADOR_FIXTURES")) return HostPath(env);
  return HostPath(IMPORTADOR_FIXTURES);
}

ScratchDir::ScratchDir() {
  // The process-wide counter, the clock stamp and a random value together keep directory names
  // distinct, even for two made in the same tick.
  static std::atomic<int> counter{0};
  std::random_device rd;
  auto stamp = std::chrono::steady_clock::now().time_since_epoch().count();
  path_ =
      fs::temp_directory_path() / ("importador-test-" + std::to_string(stamp % 1000000007) + "-" +
                                   std::to_string(rd()) + "-" + std::to_string(counter++));
  fs::create_directories(path_);
}

ScratchDir::~ScratchDir() {
  // The error_code overload keeps the destructor from throwing; if removal fails, the directory is
  // left behind.
  std::error_code ec;
  fs::remove_all(path_, ec);
}

void CopyFixture(const std::string& relative, const fs::path& to) {
  fs::path from = FixtureDir() / relative;
  // For a directory fixture `to` itself is created so the contents land inside it; for a file only
  // its parent is needed.
  fs::create_directories(fs::is_directory(from) ? to : to.parent_path());
  fs::copy(from, to, fs::copy_options::recursive | fs::copy_options::overwrite_existing);
  // Owner write permission is added to every copy so tests can patch, truncate or replace it.
  if (fs::is_directory(to)) {
    for (auto& e : fs::recursive_directory_iterator(to))
      fs::permissions(e.path(), fs::perms::owner_write, fs::perm_options::add);
  } else {
    fs::permissions(to, fs::perms::owner_write, fs::perm_options::add);
  }
}

std::string ReadFile(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) throw std::runtime_error("cannot read " + path.string());
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

std::string SourceVersion() {
  std::string text = ReadFile(HostPath(IMPORTADOR_SOURCE_DIR) / "VERSION");
  text = text.substr(0, text.find_first_of("\r\n"));
  while (!text.empty() && text.back() == ' ') text.pop_back();
  return text;
}

void WriteFile(const fs::path& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << bytes;
  // Checked after the write, so a failed open and a failed write both throw.
  if (!out) throw std::runtime_error("cannot write " + path.string());
}

nlohmann::json ReadJson(const fs::path& path) {
  return nlohmann::json::parse(ReadFile(path));
}

std::string Utf8ToCp1252(const std::string& utf8) {
  // Entry k is the code point that Windows-1252 byte 0x80 + k stands for.
  static const char32_t kHigh[32] = {0x20AC, 0x81,   0x201A, 0x192,  0x201E, 0x2026, 0x2020, 0x2021,
                                     0x2C6,  0x2030, 0x160,  0x2039, 0x152,  0x8D,   0x17D,  0x8F,
                                     0x90,   0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
                                     0x2DC,  0x2122, 0x161,  0x203A, 0x153,  0x9D,   0x17E,  0x178};
  std::string out;
  for (size_t i = 0; i < utf8.size();) {
    unsigned char c = static_cast<unsigned char>(utf8[i]);
    char32_t cp;
    int n;
    if (c < 0x80)
      cp = c, n = 1;
    else if ((c & 0xE0) == 0xC0)
      cp = c & 0x1F, n = 2;
    else if ((c & 0xF0) == 0xE0)
      cp = c & 0x0F, n = 3;
    else
      cp = c & 0x07, n = 4;
    // The lead byte sets the length and its payload bits; each following byte adds its low six
    // bits. For example, C3 A9 gives (0x03 << 6) | 0x29 = 0xE9.
    for (int k = 1; k < n; ++k) cp = (cp << 6) | (static_cast<unsigned char>(utf8[i + k]) & 0x3F);
    i += n;
    // These ranges share their byte values with Windows-1252, so only 0x80–0x9F goes through the
    // table.
    if (cp < 0x80 || (cp >= 0xA0 && cp <= 0xFF)) {
      out.push_back(static_cast<char>(cp));
      continue;
    }
    int found = -1;
    for (int k = 0; k < 32; ++k)
      if (kHigh[k] == cp) found = k;
    if (found < 0) throw std::runtime_error("not in Windows-1252");
    out.push_back(static_cast<char>(0x80 + found));
  }
  return out;
}

std::string EmployeeExport(int lines) {
  std::string sample = ReadFile(FixtureDir() / "ponto-export/funcionarios.txt");
  std::vector<std::string> rows;
  for (size_t at = 0; at < sample.size();) {
    // Each row keeps its '\n', so rows concatenate back into lines.
    size_t end = sample.find('\n', at);
    rows.push_back(sample.substr(at, end + 1 - at));
    at = end + 1;
  }
  std::string out;
  out.reserve(static_cast<size_t>(lines) * rows[0].size());
  for (int i = 0; i < lines; ++i) {
    std::string row = rows[i % rows.size()];
    std::string code = std::to_string(99999 - i % 99999);
    row.replace(0, 5, std::string(5 - code.size(), '0') + code);
    out += row;
  }
  return out;
}

}  // namespace importador::testing
