/*
 * Reads a table's records and field values without taking the table. The .dbf is opened shared and
 * its header is parsed into the schema. The memo file named in the header is opened when possible;
 * if it cannot be, that is only noted. Record fetches one record's bytes by number, and Value and
 * MemoItem turn a field of those bytes into text, reading memo blocks through the memo file.
 */
#include "tables/table/table_reader.h"

#include <bit>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "kit/calendar.h"
#include "kit/coding.h"
#include "kit/error.h"
#include "kit/text.h"
#include "tables/expr/expr.h"
#include "tables/table/file_swap.h"
#include "tables/table/table.h"

namespace importador {

namespace {

// The block a memo field points at: four binary bytes in Visual FoxPro, digits otherwise;
// 0 for none.
uint32_t MemoBlockOf(std::string_view raw) {
  // A 4-byte field is read as a binary block number; wider fields hold the number as digits, and
  // blanks mean no block.
  if (raw.size() == 4) return GetU32(raw.data());
  std::string t = std::string(TrimBlanks(raw));
  return t.empty() ? 0 : static_cast<uint32_t>(std::strtoul(t.c_str(), nullptr, 10));
}

}  // namespace

TableReader::TableReader(const std::string& path) {
  FileStatus st;
  dbf_ = File::Open(path, File::Mode::kReadShared, &st);
  if (!dbf_) {
    if (st.code == FileStatus::kNotFound)
      throw TableError("Table, file or directory does not exist.\rFile: " + AbsolutePath(path));
    throw TableError("Unable to open table: " + AbsolutePath(path));
  }
  swap_note_ = PendingSwapNote(path);
  uint64_t size = dbf_->Size();
  // At most kMaxHeaderBytes or the file size are read, whichever is smaller, and a short read
  // shrinks the buffer so ParseTableHeader sees only bytes actually read.
  std::string head(std::min<uint64_t>(size, kMaxHeaderBytes), '\0');
  head.resize(dbf_->ReadAt(0, head.data(), head.size()));
  schema_ = ParseTableHeader(head, size, AbsolutePath(path));
  const char* kind = schema_.memo_kind();
  if (*kind != '\0') {
    auto f = File::Open(CompanionPath(path, kind), File::Mode::kReadShared, &st);
    if (f) {
      memo_ = std::make_unique<MemoFile>(std::move(f), std::strcmp(kind, "fpt") == 0);
    } else {
      // A memo file that cannot be opened does not stop reading: memo values then come back empty,
      // and missing_memo_ names the file.
      missing_memo_ = AbsolutePath(CompanionPath(path, kind));
      memo_not_found_ = st.code == FileStatus::kNotFound;
    }
  }
}

std::string TableReader::Record(uint32_t recno) {
  std::string rec(schema_.record_length, '\0');
  uint64_t at = schema_.RecordOffset(recno);
  // recno is 1-based; 0, anything past record_count, or a short read all throw.
  if (recno == 0 || recno > schema_.record_count ||
      dbf_->ReadAt(at, rec.data(), rec.size()) < rec.size())
    throw TableError("Não há o registro " + std::to_string(recno) + " em " + dbf_->path());
  return rec;
}

std::optional<std::string> TableReader::Value(const std::string& record, const FieldDef& f) {
  if (f.null_bit >= 0 && schema_.null_flags_field >= 0) {
    const FieldDef& nf = schema_.fields[schema_.null_flags_field];
    // Null flags are bits of a separate field: byte null_bit/8, bit null_bit%8, so null_bit 10
    // tests bit 2 of that field's second byte.
    unsigned char byte = static_cast<unsigned char>(record[nf.offset + f.null_bit / 8]);
    if (byte & (1u << (f.null_bit % 8))) return std::nullopt;
  }
  std::string_view raw(record.data() + f.offset, f.length);
  // Y, B and T are 8-byte binary values only in the Visual FoxPro family, whose header check
  // holds them to that width; elsewhere the letters mean nothing we can decode.
  if ((f.type == 'Y' || f.type == 'B' || f.type == 'T') && f.length != 8) return std::string(raw);
  char buf[64];
  switch (f.type) {
    case 'C':
      return std::string(raw);
    case 'N':
    case 'F':
    case 'D':
      return std::string(TrimBlanks(raw));
    case 'L': {
      std::string t = std::string(TrimBlanks(raw));
      if (t == "T" || t == "t" || t == "Y" || t == "y") return std::string("T");
      if (t == "F" || t == "f" || t == "N" || t == "n") return std::string("F");
      return std::string();
    }
    case 'I':
      return std::to_string(static_cast<int32_t>(GetU32(raw.data())));
    case 'Y': {
      int64_t v = static_cast<int64_t>(GetUintLE(raw.data(), 8));
      // The magnitude is taken unsigned so the most negative value cannot overflow; a stored
      // -12345 gives "-1.2345".
      uint64_t a = v < 0 ? 0 - static_cast<uint64_t>(v) : static_cast<uint64_t>(v);
      std::snprintf(buf, sizeof buf, "%s%llu.%04llu", v < 0 ? "-" : "",
                    static_cast<unsigned long long>(a / 10000),
                    static_cast<unsigned long long>(a % 10000));
      return std::string(buf);
    }
    case 'B':
      std::snprintf(buf, sizeof buf, "%.*f", f.decimals,
                    std::bit_cast<double>(GetUintLE(raw.data(), 8)));
      return std::string(buf);
    case 'T': {
      int32_t day = static_cast<int32_t>(GetU32(raw.data()));
      int32_t ms = static_cast<int32_t>(GetU32(raw.data() + 4));
      // Julian day 0 or an all-blank field means no date-time.
      if (day == 0 || TrimBlanks(raw).empty()) return std::string();
      int y, m, d;
      FromJulianDay(day, &y, &m, &d);
      // Milliseconds are cut to whole seconds, so 3723500 gives 01:02:03.
      int s = ms / 1000;
      std::snprintf(buf, sizeof buf, "%04d-%02d-%02dT%02d:%02d:%02d", y, m, d, s / 3600,
                    s / 60 % 60, s % 60);
      return std::string(buf);
    }
    case 'M': {
      const uint32_t block = MemoBlockOf(raw);
      // Block 0 or a missing memo file reads as empty here, whereas MemoItem returns nullopt for a
      // missing memo file.
      if (block == 0 || !memo_) return std::string();
      return memo_->Read(block);
    }
    default:
      return std::string(raw);
  }
}

std::optional<std::string> TableReader::MemoItem(const std::string& record, const FieldDef& f) {
  if (!memo_) return std::nullopt;
  const uint32_t block = MemoBlockOf(std::string_view(record.data() + f.offset, f.length));
  return block == 0 ? std::string() : memo_->Read(block);
}

}  // namespace importador
