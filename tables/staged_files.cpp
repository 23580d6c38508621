#include "tables/staged_files.h"

#include <atomic>
#include <cstdint>
#include <set>
#include <vector>

#include "platform/file.h"

namespace importador {

namespace {

// Recursive: a swap holds it while it forgets the files it renames.
std::recursive_mutex& Mutex() {
  static std::recursive_mutex* mu = new std::recursive_mutex();
  return *mu;
}

std::set<std::string>& Paths() {  // GUARDED_BY(Mutex())
  static std::set<std::string>* paths = new std::set<std::string>();
  return *paths;
}

// The swap in progress, if any. GUARDED_BY(Mutex())
std::string& SwapTable() {
  static std::string* table = new std::string();
  return *table;
}
// Swaps ended so far: read without the lock by an interruption, to tell whether the swap it
// waited for ended meanwhile (the lock is also held for a moment by every staging).
std::atomic<uint64_t> swaps_ended{0};
// Tables whose swap put every file in place in this process. GUARDED_BY(Mutex())
std::vector<std::string>& Replaced() {
  static std::vector<std::string>* tables = new std::vector<std::string>();
  return *tables;
}
StagedFiles::SwapEnd& LastSwapEnd() {
  static StagedFiles::SwapEnd end = StagedFiles::SwapEnd::kUnknown;
  return end;
}

}  // namespace

void StagedFiles::Create(const std::string& path, const std::function<void()>& create) {
  std::lock_guard<std::recursive_mutex> lock(Mutex());
  Paths().insert(path);
  create();
}

void StagedFiles::Forget(const std::string& path) {
  std::lock_guard<std::recursive_mutex> lock(Mutex());
  Paths().erase(path);
}

StagedFiles::SwapScope::SwapScope(const std::string& table) {
  Mutex().lock();
  SwapTable() = table;
  LastSwapEnd() = SwapEnd::kUnknown;
}
StagedFiles::SwapScope::~SwapScope() {
  ++swaps_ended;
  Mutex().unlock();
}
void StagedFiles::SwapScope::Ended(SwapEnd end) {
  LastSwapEnd() = end;
  if (end == SwapEnd::kReplaced) Replaced().push_back(SwapTable());
}

std::string StagedFiles::RemoveAllBeforeExit() {
  // A swap that holds the lock is waited for: what it did is then told as it ended.
  const uint64_t ended_before = swaps_ended;
  // Never unlocked: whoever stages or swaps next waits until the process has ended.
  Mutex().lock();
  const bool waited = swaps_ended != ended_before;
  for (const std::string& path : Paths()) RemoveFile(path);
  Paths().clear();
  const std::string table = SwapTable();
  if (!waited) {
    std::string text = "interrompido; a tabela da etapa em curso ficou como estava";
    if (Replaced().empty()) return text;
    text += "; já tinham sido trocados, e ficam com o conteúdo novo, os arquivos de";
    for (size_t i = 0; i < Replaced().size(); ++i) text += (i == 0 ? " " : ", ") + Replaced()[i];
    return text;
  }
  switch (LastSwapEnd()) {
    case SwapEnd::kReplaced:
      return "interrompido durante a troca dos arquivos de " + table +
             ", que já estava decidida: a troca foi concluída e a tabela tem o conteúdo novo; "
             "as etapas seguintes não foram feitas";
    case SwapEnd::kNotChanged:
      return "interrompido; a troca dos arquivos de " + table +
             " falhou e a tabela ficou como estava";
    case SwapEnd::kPartly:
      return "interrompido; a troca dos arquivos de " + table +
             " ficou incompleta: a próxima importação desta tabela a conclui; não use a tabela "
             "com outros programas antes disso";
    case SwapEnd::kUnknown:
      break;
  }
  return "interrompido durante a troca dos arquivos de " + table +
         ", que não terminou normalmente: confira a tabela com importador-cli --verificar antes "
         "de usá-la";
}

}  // namespace importador
