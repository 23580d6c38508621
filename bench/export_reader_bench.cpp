// How fast the export reader hands out lines: a file of 1,000,000 lines of 184 characters
// ending in CR LF, read to its end. Run: build/bench/bench/export_reader_bench
// (cmake -S . -B build/bench -DCMAKE_BUILD_TYPE=Release -DIMPORTADOR_BENCH=ON).
#include <benchmark/benchmark.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>

#include "import/export_reader.h"

namespace {

std::string MakeFile(int lines) {
  std::string path =
      (std::filesystem::temp_directory_path() / "importador-export-reader-bench.txt").string();
  std::string line(184, '0');
  line += "\r\n";
  std::string block;
  for (int i = 0; i < 1000; i++) block += line;
  std::ofstream out(path, std::ios::binary);
  for (int i = 0; i < lines / 1000; i++) out << block;
  return path;
}

void BM_ReadMillionLines(benchmark::State& state) {
  const std::string path = MakeFile(1000000);
  uint64_t bytes = 0;
  for (auto _ : state) {
    importador::ExportReader reader(path);
    std::string_view line;
    while (reader.Next(&line)) bytes += line.size();
    if (reader.line_number() != 1000000u) state.SkipWithError("lines lost");
  }
  state.SetBytesProcessed(static_cast<int64_t>(bytes));
  std::remove(path.c_str());
}
BENCHMARK(BM_ReadMillionLines)->Unit(benchmark::kMillisecond);

}  // namespace
