// Reading a table's records without taking it: for showing and checking what was loaded.
#ifndef IMPORTADOR_TABLES_TABLE_TABLE_READER_H_
#define IMPORTADOR_TABLES_TABLE_TABLE_READER_H_

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "platform/file.h"
#include "tables/dbf/header.h"
#include "tables/dbf/memo_file.h"

namespace importador {

class TableReader {
 public:
  // Opens the .dbf at `path` (and its memo file) for reading, sharing it with others.
  // Throws TableError when it is missing or not a valid table.
  explicit TableReader(const std::string& path);

  const TableSchema& schema() const { return schema_; }
  // What an interrupted import left pending for this table and what the next import will do
  // with it; empty when nothing. Nothing is changed by looking.
  const std::string& swap_note() const { return swap_note_; }
  uint32_t record_count() const { return schema_.record_count; }
  // Record `recno` (1-based) as stored, byte 0 the deletion flag.
  std::string Record(uint32_t recno);
  // A field's value as text: C as stored (blanks kept); N and F without surrounding blanks;
  // I as an integer; Y with 4 decimals; B with the field's decimals; D as YYYYMMDD; L as T or F;
  // T as YYYY-MM-DDTHH:MM:SS; M the memo text. "" for an empty value, nullopt for NULL.
  std::optional<std::string> Value(const std::string& record, const FieldDef& f);

  // The memo file the header announces, when it could not be opened (missing, or held by
  // another program): memo values then read as empty. "" when there is none or it is open.
  const std::string& missing_memo() const { return missing_memo_; }
  // With missing_memo(): true when the file is not there at all.
  bool memo_not_found() const { return memo_not_found_; }
  // What a memo-kind field (M, G, P, W) points to in the memo file: "" for no item; nullopt
  // when the memo file is missing.
  std::optional<std::string> MemoItem(const std::string& record, const FieldDef& f);

 private:
  std::unique_ptr<File> dbf_;
  std::unique_ptr<MemoFile> memo_;
  TableSchema schema_;
  std::string swap_note_;
  std::string missing_memo_;
  bool memo_not_found_ = false;
};

}  // namespace importador

#endif  // IMPORTADOR_TABLES_TABLE_TABLE_READER_H_
