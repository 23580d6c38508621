#include "tables/table/staged_files.h"

#include <atomic>
#include <cstdint>
#include <set>
#include <vector>

#include "kit/thread_annotations.h"
#include "platform/file.h"

namespace importador {

namespace {

// Recursive: a swap holds it while it forgets the files it renames.
class CAPABILITY("mutex") RegistryMutex {
 public:
  void Lock() ACQUIRE() { mu_.lock(); }
  void Unlock() RELEASE() { mu_.unlock(); }

 private:
  std::recursive_mutex mu_;
};

class SCOPED_CAPABILITY RegistryLock {
 public:
  explicit RegistryLock(RegistryMutex* mu) ACQUIRE(mu) : mu_(mu) { mu_->Lock(); }
  ~RegistryLock() RELEASE() { mu_->Unlock(); }
  RegistryLock(const RegistryLock&) = delete;
  RegistryLock& operator=(const RegistryLock&) = delete;

 private:
  RegistryMutex* const mu_;
};

struct Registry {
  RegistryMutex mu;
  std::set<std::string> paths GUARDED_BY(mu);
  std::string swap_table GUARDED_BY(mu);  // the swap in progress, if any
  // Tables whose swap put every file in place in this process.
  std::vector<std::string> replaced GUARDED_BY(mu);
  StagedFiles::SwapEnd last_swap_end GUARDED_BY(mu) = StagedFiles::SwapEnd::kUnknown;
  // Swaps ended so far: read without the lock by an interruption, to tell whether the swap it
  // waited for ended meanwhile (the lock is also held for a moment by every staging).
  std::atomic<uint64_t> swaps_ended{0};
};

// Never destroyed: an interruption handler may run while the process ends.
Registry& TheRegistry() {
  static Registry* registry = new Registry();
  return *registry;
}

}  // namespace

void StagedFiles::Create(const std::string& path, const std::function<void()>& create) {
  Registry& r = TheRegistry();
  RegistryLock lock(&r.mu);
  r.paths.insert(path);
  create();
}

void StagedFiles::Forget(const std::string& path) {
  Registry& r = TheRegistry();
  RegistryLock lock(&r.mu);
  r.paths.erase(path);
}

// The lock outlives the constructor, which the analysis cannot follow across functions.
StagedFiles::SwapScope::SwapScope(const std::string& table) NO_THREAD_SAFETY_ANALYSIS {
  Registry& r = TheRegistry();
  r.mu.Lock();
  r.swap_table = table;
  r.last_swap_end = SwapEnd::kUnknown;
}
StagedFiles::SwapScope::~SwapScope() NO_THREAD_SAFETY_ANALYSIS {
  Registry& r = TheRegistry();
  ++r.swaps_ended;
  r.mu.Unlock();
}
// Called only while the scope holds the lock.
void StagedFiles::SwapScope::Ended(SwapEnd end) NO_THREAD_SAFETY_ANALYSIS {
  Registry& r = TheRegistry();
  r.last_swap_end = end;
  if (end == SwapEnd::kReplaced) r.replaced.push_back(r.swap_table);
}

// Never unlocked: whoever stages or swaps next waits until the process has ended.
std::string StagedFiles::RemoveAllBeforeExit() NO_THREAD_SAFETY_ANALYSIS {
  Registry& r = TheRegistry();
  // A swap that holds the lock is waited for: what it did is then reported as it ended.
  const uint64_t ended_before = r.swaps_ended;
  r.mu.Lock();
  const bool waited = r.swaps_ended != ended_before;
  for (const std::string& path : r.paths) RemoveFile(path);
  r.paths.clear();
  const std::string table = r.swap_table;
  if (!waited) {
    std::string text = "interrompido; a tabela da etapa em curso ficou como estava";
    if (r.replaced.empty()) return text;
    text += "; já tinham sido trocados, e ficam com o conteúdo novo, os arquivos de";
    for (size_t i = 0; i < r.replaced.size(); ++i) text += (i == 0 ? " " : ", ") + r.replaced[i];
    return text;
  }
  switch (r.last_swap_end) {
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
