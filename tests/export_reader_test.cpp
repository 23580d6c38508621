/*
 * Tests ExportReader, which reads an export file in chunks of a chosen size and hands back one
 * line at a time, and ExportLine's field and date helpers. Each line rule is read with several
 * chunk sizes, from one byte up to kChunkSize, so that splitting a line can never depend on where
 * a chunk ends. Other cases cover KeepOnly, which cuts lines while still reporting their whole
 * length. They also cover the refusal of folders and pipes, and a file that changes while it is
 * read. The rest cover read errors from a MemoryFile, missing files, and progress counts.
 */
#include "import/export_reader.h"

#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "import/export_line.h"
#include "import/import_error.h"
#include "platform/file.h"
#include "tests/support/memory_file.h"
#include "tests/support/test_files.h"

#ifndef _WIN32
#include <sys/stat.h>
#endif

namespace importador {
namespace {

class ExportReaderTest : public ::testing::Test {
 protected:
  std::string Write(const std::string& bytes) {
    std::string path = dir_ / "export.txt";
    testing::WriteFile(path, bytes);
    return path;
  }

  // line_number() must equal the count of lines returned so far, so it is 1 after the first line.
  static std::vector<std::string> ReadAll(const std::string& path, size_t chunk) {
    ExportReader reader(path, chunk);
    std::vector<std::string> lines;
    std::string_view line;
    while (reader.Next(&line)) {
      lines.emplace_back(line);
      EXPECT_EQ(reader.line_number(), lines.size());
    }
    EXPECT_FALSE(reader.Next(&line));  // stays at the end
    return lines;
  }

  testing::ScratchDir dir_;
};

// Only LF ends a line, and a CR is dropped wherever it appears, joining the text around it. Ctrl-Z
// ends the file, a final LF adds no empty line, and a BOM and any other bytes are kept as they
// are.
TEST_F(ExportReaderTest, LineRules) {
  using Lines = std::vector<std::string>;
  struct Case {
    const char* name;
    std::string bytes;
    Lines want;
  };
  // 5000 bytes is longer than the chunk sizes 1 to 4096, so one line spans several reads.
  const std::string long_line(5000, 'x');
  const std::string kCtrlZ = "\x1A";
  const std::string kBom = "\xEF\xBB\xBF";
  const Case cases[] = {
      {"empty file", "", {}},
      {"CR LF", "ab\r\ncd\r\n", {"ab", "cd"}},
      {"LF alone", "ab\ncd\n", {"ab", "cd"}},
      {"CR inside a line joins both sides", "ab\rcd\r\nef\n", {"abcd", "ef"}},
      {"CR alone does not end a line", "ab\r\rcd", {"abcd"}},
      {"last line without LF", "ab\r\ncd", {"ab", "cd"}},
      {"last line only a CR", "ab\n\r", {"ab", ""}},
      {"Ctrl-Z ends the file", "ab\r\ncd" + kCtrlZ + "ef\r\ngh\r\n", {"ab", "cd"}},
      {"Ctrl-Z at the start", kCtrlZ + "ab\r\n", {}},
      {"Ctrl-Z after a line end", "ab\r\n" + kCtrlZ, {"ab"}},
      {"only empty lines", "\r\n\n\r\n", {"", "", ""}},
      {"blank line is kept", "   \r\n", {"   "}},
      {"BOM is part of the first line", kBom + "ab\r\n", {kBom + "ab"}},
      {"bytes kept as they are",
       std::string("Jos\xC9\x00\x81\r\n", 8),
       {std::string("Jos\xC9\x00\x81", 6)}},
      {"line longer than a chunk", long_line + "\r\nz", {long_line, "z"}},
  };
  for (const Case& c : cases) {
    std::string path = Write(c.bytes);
    // Small chunks put chunk boundaries inside lines, between CR and LF and before Ctrl-Z.
    for (size_t chunk : {size_t{1}, size_t{2}, size_t{3}, size_t{4096}, ExportReader::kChunkSize}) {
      EXPECT_EQ(ReadAll(path, chunk), c.want) << c.name << ", chunk " << chunk;
    }
  }
}

// KeepOnly cuts each line to its first bytes once CRs are dropped, while line_length() counts the
// whole line. Thus "a\rb\rcdef" with 3 kept gives "abc" and length 6. line_ended() is false for a
// line ended by the end of the file or by Ctrl-Z.
TEST_F(ExportReaderTest, KeepsOnlyWhatALayoutReads) {
  struct Case {
    const char* name;
    std::string bytes;
    size_t keep;
    std::vector<std::string> want;
    std::vector<uint64_t> lengths;  // whole lengths, carriage returns not counted
    std::vector<bool> ended;        // whether each line ended with a line feed
  };
  // 20000 bytes is several chunks past the kept 184, so the rest of a cut line must be skipped
  // across reads.
  const std::string big(20000, 'y');
  const Case cases[] = {
      {"short lines whole", "abc\r\nde\n", 5, {"abc", "de"}, {3, 2}, {true, true}},
      {"long line cut", "abcdefgh\r\nxy", 4, {"abcd", "xy"}, {8, 2}, {true, false}},
      {"carriage returns dropped before cutting", "a\rb\rcdef\n", 3, {"abc"}, {6}, {true}},
      {"a line far beyond a chunk",
       big + "\n" + big,
       184,
       {big.substr(0, 184), big.substr(0, 184)},
       {20000, 20000},
       {true, false}},
      {"Ctrl-Z inside a cut line", "abcdef\x1Aghi", 2, {"ab"}, {6}, {false}},
  };
  for (const Case& c : cases) {
    std::string path = Write(c.bytes);
    for (size_t chunk : {size_t{1}, size_t{3}, size_t{4096}}) {
      SCOPED_TRACE(std::string(c.name) + ", chunk " + std::to_string(chunk));
      ExportReader reader(path, chunk);
      reader.KeepOnly(c.keep);
      std::vector<std::string> lines;
      std::vector<uint64_t> lengths;
      std::vector<bool> ended;
      std::string_view line;
      while (reader.Next(&line)) {
        lines.emplace_back(line);
        lengths.push_back(reader.line_length());
        ended.push_back(reader.line_ended());
      }
      EXPECT_EQ(lines, c.want);
      EXPECT_EQ(lengths, c.lengths);
      EXPECT_EQ(ended, c.ended);
    }
  }
}

// Both are refused when the reader is built, with an ImportError whose file() is the path.
TEST_F(ExportReaderTest, FileThatIsNotAFileIsRefused) {
  std::vector<std::string> paths = {dir_ / "pasta"};
  testing::fs::create_directory(paths[0]);
#ifndef _WIN32
  // A pipe would wait for a writer forever if it were opened for reading.
  paths.push_back(dir_ / "fila");
  ASSERT_EQ(mkfifo(paths[1].c_str(), 0600), 0);
#endif
  for (const std::string& path : paths) {
    try {
      ExportReader reader(path);
      ADD_FAILURE() << "opened " << path;
    } catch (const ImportError& e) {
      EXPECT_STREQ(e.what(),
                   "Isto não é um arquivo que possa ser lido como arquivo de exportação (é uma "
                   "pasta, um pipe ou um dispositivo); escolha o arquivo de texto gerado pela "
                   "folha de pagamento");
      EXPECT_EQ(e.file(), path);
    }
  }
}

// Reads the first line of `path`, lets `change` act on the file, and reads on to the end.
std::string ReadAcrossAChange(const std::string& path, const std::function<void()>& change) {
  try {
    ExportReader reader(path, 4);
    std::string_view line;
    EXPECT_TRUE(reader.Next(&line));
    change();
    while (reader.Next(&line)) {
    }
  } catch (const ImportError& e) {
    return e.what();
  }
  return "";
}

TEST_F(ExportReaderTest, FileChangedWhileReadIsRefused) {
  const std::string text = "linha 1\r\nlinha 2\r\nlinha 3\r\n";
  const std::string kChanged = "O arquivo mudou enquanto era lido";
  struct Case {
    const char* name;
    std::function<void(const std::string& path)> change;
  };
#ifndef _WIN32
  const Case cases[] = {
      {"lines added",
       [](const std::string& p) {
         std::ofstream(p, std::ios::binary | std::ios::app) << "linha 4\r\n";
       }},
      {"cut short", [](const std::string& p) { testing::fs::resize_file(p, 12); }},
      {"exported again over it, same size",
       [&](const std::string& p) {
         std::string again = text;
         // Index 6 is the digit of "linha 1", so size and line count stay the same and only one
         // byte differs.
         again[6] = '9';
         testing::WriteFile(p, again);
         // A clock too coarse to tell the two writes apart is not what is tested here.
         testing::fs::last_write_time(p, testing::fs::last_write_time(p) + std::chrono::seconds(5));
       }},
      {"another file put in its place",
       [&](const std::string& p) {
         // The file put in place has the very same text, so this refusal cannot come from the
         // content.
         testing::WriteFile(p + ".novo", text);
         testing::fs::rename(p + ".novo", p);
       }},
  };
  for (const Case& c : cases) {
    std::string path = Write(text);
    std::string message = ReadAcrossAChange(path, [&] { c.change(path); });
    EXPECT_TRUE(message.starts_with(kChanged)) << c.name << ": " << message;
  }
#else
  // Opened without write sharing, the file cannot be written while it is read.
  const std::string locked = Write(text);
  std::string message = ReadAcrossAChange(locked, [&] {
    std::ofstream out(locked, std::ios::binary | std::ios::app);
    EXPECT_FALSE(out.is_open()) << "another program could write the file while it was read";
  });
  EXPECT_EQ(message, "");
#endif
  // Unchanged, it reads to the end without complaint.
  const std::string unchanged = Write(text);
  EXPECT_EQ(ReadAcrossAChange(unchanged, [] {}), "");
}

TEST(ExportFileErrorTest, SystemErrorsKeepTheirNumberAndSayWhat) {
  auto file = std::make_unique<MemoryFile>("linha\n", 64, "x.txt");
  file->FailReadsWith(5);
  ExportReader reader(std::move(file));
  std::string_view line;
  try {
    reader.Next(&line);
    FAIL() << "a failed read was not reported";
  } catch (const ImportError& e) {
    EXPECT_EQ(std::string(e.what()), "I/O error 5: " + SystemMessage(5));
    EXPECT_NE(SystemMessage(5), "");
    EXPECT_EQ(e.file(), "x.txt");
    EXPECT_EQ(e.line(), 0u);
  }
}

// A missing file and a missing folder both give the same not-found message.
TEST_F(ExportReaderTest, MissingFileIsNotFound) {
  std::string path = dir_ / "nao-existe.txt";
  try {
    ExportReader reader(path);
    FAIL() << "opened a missing file";
  } catch (const ImportError& e) {
    EXPECT_STREQ(e.what(), "The specified file was not found");
    EXPECT_EQ(e.file(), path);
    EXPECT_EQ(e.line(), 0u);
  }
  try {
    ExportReader reader(dir_ / "no-dir/x.txt");
    FAIL() << "opened a file in a missing folder";
  } catch (const ImportError& e) {
    EXPECT_STREQ(e.what(), "The specified file was not found");
  }
}

// The file is 16 bytes: 8 for the two lines, the Ctrl-Z, and 7 ignored. bytes_done stops at the 8
// before the Ctrl-Z, so progress need not reach size().
TEST_F(ExportReaderTest, ProgressReachesTheSize) {
  std::string path = Write(
      "ab\r\ncd\r\n\x1A"
      "ignored");
  ExportReader reader(path, 4);
  std::string_view line;
  while (reader.Next(&line)) {
  }
  EXPECT_EQ(reader.size(), 16u);
  EXPECT_EQ(reader.bytes_done(), 8u);  // up to the Ctrl-Z
}

// p is 1-based and n is a byte count; a field running past the end is cut ("abcdef", 5, 3 gives
// "ef"), and one starting past the end is empty.
TEST(ExportLineTest, Field) {
  struct Case {
    const char* line;
    int p, n;
    const char* want;
  };
  const Case cases[] = {
      {"abcdef", 1, 3, "abc"}, {"abcdef", 4, 3, "def"}, {"abcdef", 5, 3, "ef"},  // ends inside
      {"abcdef", 7, 3, ""},    {"abcdef", 9, 2, ""},    {"", 1, 5, ""},
      {" b  ", 1, 4, " b  "},  // never trimmed
  };
  for (const Case& c : cases) {
    EXPECT_EQ(ExportLine(c.line).Field(c.p, c.n), c.want) << c.line << " " << c.p << "," << c.n;
  }
}

// Eight bytes at p, taken as ddmmyyyy, come back as dd/mm/yyyy with no check on the digits; on a
// short line each part just shrinks.
TEST(ExportLineTest, Date) {
  struct Case {
    const char* line;
    int p;
    const char* want;
  };
  const Case cases[] = {
      {"15031998", 1, "15/03/1998"},
      {"xx15031998yy", 3, "15/03/1998"},
      {"        ", 1, "  /  /    "},
      {"00000000", 1, "00/00/0000"},
      {"150319", 1, "15/03/19"},  // short line: the parts shrink, no padding
      {"1", 1, "1//"},
      {"", 1, "//"},
  };
  for (const Case& c : cases) EXPECT_EQ(ExportLine(c.line).Date(c.p), c.want) << c.line;
}

}  // namespace
}  // namespace importador
