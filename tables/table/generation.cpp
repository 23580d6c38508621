/*
 * Reads and writes the record of a table's previous generation and decides whether the last import
 * can be undone. A record is plain text, formatted and parsed by GenerationRecord, read through
 * ReadSmallFile and named from the table's path. InspectUndo checks in a fixed order: a pending
 * interrupted undo, then the record, the presence of each kept file, whether the kept files are
 * intact, and whether the table itself changed since. Record fingerprints are judged against the
 * record file's own time of change.
 */
#include "tables/table/generation.h"

#include <cinttypes>
#include <cstdio>
#include <sstream>

#include "kit/error.h"
#include "platform/file.h"
#include "tables/dbf/header.h"
#include "tables/table/table.h"

namespace importador {

const char kPreviousSuffix[] = ".anterior";

namespace {

constexpr char kMagic[] = "IMPORTADOR-ANTERIOR 1";
constexpr char kEnd[] = "FIM";
constexpr char kUndone[] = "DESFEITA\t";

// Returns an empty text when the file cannot be opened. At most 64 KiB (1 << 16) is read, so a
// longer record is cut off before its end line and Parse rejects it.
std::string ReadSmallFile(const std::string& path) {
  FileStatus st;
  auto f = File::Open(path, File::Mode::kPeek, &st);
  if (!f) return "";
  std::string s(std::min<uint64_t>(f->Size(), 1 << 16), '\0');
  s.resize(f->ReadAt(0, s.data(), s.size()));
  return s;
}

}  // namespace

uint32_t RecordCountOf(const std::string& dbf_path) {
  FileStatus st;
  auto f = File::Open(dbf_path, File::Mode::kPeek, &st);
  std::string head(kBytesForNumberOfRecords, '\0');
  // A missing file or a header shorter than kBytesForNumberOfRecords gives 0, not an error.
  if (!f || f->ReadAt(0, head.data(), head.size()) < head.size()) return 0;
  return NumberOfRecords(head);
}

// Line order: the magic line, the time, an optional undone line, one line per file (name, current
// fingerprint, previous fingerprint, split by tabs), then the end line.
std::string GenerationRecord::Format() const {
  std::string text = std::string(kMagic) + "\n" + when + "\n";
  if (!undone.empty()) text += kUndone + undone + "\n";
  for (size_t i = 0; i < names.size(); ++i)
    text += names[i] + "\t" + FormatFingerprint(current[i]) + "\t" +
            FormatFingerprint(previous[i]) + "\n";
  return text + kEnd + "\n";
}

bool GenerationRecord::Parse(const std::string& text) {
  std::istringstream in(text);
  std::string line;
  // `when` is taken before the fields are cleared. A record rejected later may leave them partly
  // filled.
  if (!std::getline(in, line) || line != kMagic || !std::getline(in, when)) return false;
  names.clear();
  current.clear();
  previous.clear();
  undone.clear();
  while (std::getline(in, line)) {
    // An end line with no file lines before it is not a whole record.
    if (line == kEnd) return !names.empty();
    // The undone line is accepted only before the first file line; after it, the same text is
    // parsed as a file line and fails.
    if (names.empty() && line.starts_with(kUndone)) {
      undone = line.substr(std::string(kUndone).size());
      continue;
    }
    size_t a = line.find('\t');
    // When the first tab is missing, b stays npos and the line is rejected.
    size_t b = a == std::string::npos ? a : line.find('\t', a + 1);
    FileFingerprint now, before;
    if (b == std::string::npos || !ParseFingerprint(line.substr(a + 1, b - a - 1), &now) ||
        !ParseFingerprint(line.substr(b + 1), &before))
      return false;
    names.push_back(line.substr(0, a));
    current.push_back(now);
    previous.push_back(before);
  }
  // Text that runs out before the end line, such as a cut-off read, is not a whole record.
  return false;
}

std::string WhenText(const std::string& when) {
  // yyyy-mm-dd hh:mm:ss
  if (when.size() < 16 || when[4] != '-' || when[7] != '-' || when[10] != ' ' || when[13] != ':')
    return when;
  return when.substr(8, 2) + "/" + when.substr(5, 2) + "/" + when.substr(0, 4) + " " +
         when.substr(11, 5);
}

std::string GenerationRecordOf(const std::string& dbf_path) {
  return dbf_path + ".desfazer";
}

bool PendingSwapIsUndo(const std::string& dbf_path, std::string* undone) {
  if (!FileExists(JournalOf(dbf_path))) return false;
  // The swap's own record: staged while the swap is under way (it is put in place last),
  // in place once every file is.
  GenerationRecord record;
  std::string staged = GenerationRecordOf(dbf_path) + ".novo";
  // The staged record is preferred because it is the pending swap's own; the one in place may be
  // the previous generation's.
  std::string path = FileExists(staged) ? staged : GenerationRecordOf(dbf_path);
  if (!record.Parse(ReadSmallFile(path)) || record.undone.empty()) return false;
  *undone = record.undone;
  return true;
}

uint64_t KnownContents(const std::string& dbf_path, const std::string& name,
                       const FileFingerprint& now) {
  GenerationRecord record;
  if (!record.Parse(ReadSmallFile(GenerationRecordOf(dbf_path)))) return 0;
  // Fingerprints are compared against the record's time of change, since the record is put in
  // place last.
  const int64_t swapped_by = FingerprintOf(GenerationRecordOf(dbf_path)).changed;
  for (size_t i = 0; i < record.names.size(); ++i)
    if (record.names[i] == name && MatchesWithoutContents(record.current[i], now, swapped_by))
      return record.current[i].contents;
  return 0;
}

UndoStatus InspectUndo(const std::string& dbf_path,
                       const std::vector<std::pair<std::string, FileFingerprint>>& current) {
  UndoStatus s;
  const std::string full = AbsolutePath(dbf_path);
  const std::string dir = DirectoryOf(dbf_path);
  std::string undone;
  // A pending undo is reported only when recovery would complete it. A swap that would be
  // discarded falls through to the ordinary checks.
  if (PendingSwapIsUndo(dbf_path, &undone) &&
      InspectSwap(JournalOf(dbf_path), full).kind == SwapRecovery::kCompleted) {
    s.refusal = "O desfazer da importação de " + undone + " em " + full +
                " foi interrompido durante a troca dos arquivos e está pendente: a próxima "
                "abertura da tabela para importar ou desfazer o conclui (--desfazer o conclui "
                "sem desfazer mais nada).";
    s.pending_undo = true;
    s.when = undone;
    return s;
  }
  GenerationRecord record;
  if (!FileExists(GenerationRecordOf(dbf_path)) ||
      !record.Parse(ReadSmallFile(GenerationRecordOf(dbf_path)))) {
    s.refusal = "Não há importação anterior de " + full + " para desfazer.";
    return s;
  }
  for (const std::string& name : record.names) {
    if (!FileExists(dir + name + kPreviousSuffix)) {
      s.refusal = "Não há importação anterior de " + full + " para desfazer (o arquivo guardado " +
                  AbsolutePath(dir + name + kPreviousSuffix) + " não existe mais).";
      return s;
    }
  }
  s.available = true;
  s.when = record.when;
  s.was_undo = record.undo();
  s.records_now = RecordCountOf(dbf_path);
  s.records_before = RecordCountOf(dbf_path + kPreviousSuffix);
  // The record is the last file the import (or undo) put in place: a table or kept file
  // whose time of change is no later than the record's was last changed by that import.
  // One changed after it, even with its time of last change set back, has its contents
  // compared with the record's.
  const int64_t swapped_by = FingerprintOf(GenerationRecordOf(dbf_path)).changed;
  for (size_t i = 0; i < record.names.size(); ++i) {
    std::string kept = dir + record.names[i] + kPreviousSuffix;
    if (!HoldsRecorded(record.previous[i], kept, swapped_by)) {
      s.refusal = "O conteúdo anterior guardado de " + full +
                  " não está inteiro: " + AbsolutePath(kept) +
                  " foi alterado depois da importação de " + WhenText(record.when) +
                  ", por isso ela não pode ser desfeita. Nada foi alterado.";
      return s;
    }
  }
  for (size_t i = 0; i < record.names.size(); ++i) {
    const std::string path = dir + record.names[i];
    FileFingerprint now;
    bool held = false;
    // When a name appears more than once in `current`, the last entry wins.
    for (const auto& c : current) {
      if (c.first == record.names[i]) {
        now = c.second;
        held = true;
      }
    }
    if (!held) now = FingerprintOf(path);
    if (!HoldsRecorded(record.current[i], now, path, swapped_by)) {
      s.refusal = "A tabela " + full + " foi alterada por outro programa depois da importação de " +
                  WhenText(record.when) +
                  ": desfazer essa importação perderia essas alterações. Nada foi alterado.";
      // Only this refusal is marked as one an insisting undo may override; a damaged kept
      // generation never is.
      s.only_changed_since = true;
      return s;
    }
  }
  return s;
}

}  // namespace importador
