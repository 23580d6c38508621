// The work files of a replacement or an undo beside the table: their names (the staged new
// files, the key runs, the swap journal, WorkFilesOf for the cleanup of an interrupted run),
// how a staged file is made so that an interruption always knows of it, and the staged record
// of the generation that a swap leaves behind.
#include <cstdio>

#include "kit/error.h"
#include "platform/file.h"
#include "tables/table/generation.h"
#include "tables/table/staged_files.h"
#include "tables/table/table_internal.h"

namespace importador {

namespace {

// Each part is zero-padded to a fixed width, so 9:05:07 on 3 March becomes "...-03-03 09:05:07";
// snprintf cuts the text short instead of writing past the 64-byte buffer.
std::string TimeText(const LocalTime& t) {
  char buf[64];
  std::snprintf(buf, sizeof buf, "%04d-%02d-%02d %02d:%02d:%02d", t.year, t.month, t.day, t.hour,
                t.minute, t.second);
  return buf;
}

}  // namespace

std::string NoNewFilesMessage(const std::string& table_file, const std::string& new_file,
                              int system_error) {
  std::string full = AbsolutePath(new_file), dir = DirectoryOf(full);
  // The directory's last character is dropped only when more than one character is left, so a
  // one-character directory is never emptied.
  if (dir.size() > 1) dir.pop_back();
  return "Não foi possível gravar o novo conteúdo de " + AbsolutePath(table_file) +
         ": ele é gravado primeiro em " + full + ", ao lado da tabela, e a pasta " + dir +
         " não permite criar arquivos novos (" + SystemMessage(system_error) +
         "). Nada foi alterado. Peça permissão de gravação nessa pasta.";
}

std::unique_ptr<File> CreateStaged(const std::string& path, const std::string& like) {
  std::unique_ptr<File> f;
  FileStatus st;
  // The open runs inside StagedFiles::Create, which is handed the path along with it.
  StagedFiles::Create(path, [&] { f = File::Open(path, File::Mode::kCreateExclusive, &st); });
  if (!f) {
    // A failed open made no file, so the path is taken off the staged list again before the error
    // is thrown.
    StagedFiles::Forget(path);
    // Access denied names the table (`like`) and its folder, and asks for write permission there.
    // Any other failure gets the plain message. Both say nothing was changed.
    if (st.code == FileStatus::kAccessDenied)
      throw TableError(NoNewFilesMessage(like, path, st.system_error));
    throw TableError("Não foi possível criar " + AbsolutePath(path) + ": " +
                     SystemMessage(st.system_error) + ". Nada foi alterado.");
  }
  // The new file gets the permissions of the file it stands in for.
  CopyPermissions(like, path);
  return f;
}

std::unique_ptr<File> StageGenerationRecord(const std::string& dbf_path, const std::string& staged,
                                            const Clock& clock, std::vector<SwapPair>* pairs,
                                            const std::string& undone) {
  GenerationRecord record;
  record.when = TimeText(clock.Now());
  record.undone = undone;
  // The loop reads the pairs before this record's own pair is appended below, so the record never
  // lists itself. Name, current and previous stay parallel, one entry per pair.
  for (const SwapPair& p : *pairs) {
    record.names.push_back(NameOf(p.target));
    record.current.push_back(p.new_file);
    record.previous.push_back(p.old_file);
  }
  std::string text = record.Format();
  std::string target = GenerationRecordOf(dbf_path);
  auto f = CreateStaged(staged, dbf_path);
  f->WriteAt(0, text.data(), text.size());
  // The record is synced to disk before its pair exists, so a swap never uses a record that is
  // only in memory.
  f->Sync();
  pairs->push_back(
      {staged, target, FingerprintOf(target, true), FingerprintOf(f.get(), true), "", true});
  return f;
}

// An empty path means nothing was staged and is ignored.
void RemoveStaged(const std::string& path) {
  if (path.empty()) return;
  RemoveFile(path);
  StagedFiles::Forget(path);
}

// Twelve paths: four staged companions, the index key runs, the staged generation record, four
// previous copies with "~", and the journal with and without "~".
std::vector<std::string> WorkFilesOf(const std::string& dbf_path) {
  std::vector<std::string> files;
  for (const char* ext : {"dbf", "fpt", "dbt", "cdx"})
    files.push_back(CompanionPath(dbf_path, ext) + kStagedSuffix);
  files.push_back(CompanionPath(dbf_path, "cdx") + kRunsSuffix);
  files.push_back(GenerationRecordOf(dbf_path) + kStagedSuffix);
  for (const char* ext : {"dbf", "fpt", "dbt", "cdx"})
    files.push_back(CompanionPath(dbf_path, ext) + kPreviousSuffix + "~");
  files.push_back(JournalOf(dbf_path));
  files.push_back(JournalOf(dbf_path) + "~");
  return files;
}

std::string JournalOf(const std::string& dbf_path) {
  return dbf_path + kJournalSuffix;
}

}  // namespace importador
