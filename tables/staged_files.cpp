#include "tables/staged_files.h"

#include <set>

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
StagedFiles::SwapScope::SwapScope() NO_THREAD_SAFETY_ANALYSIS {
  TheRegistry().mu.Lock();
}
StagedFiles::SwapScope::~SwapScope() NO_THREAD_SAFETY_ANALYSIS {
  TheRegistry().mu.Unlock();
}

// Never unlocked: whoever stages or swaps next waits until the process has ended.
void StagedFiles::RemoveAllBeforeExit() NO_THREAD_SAFETY_ANALYSIS {
  Registry& r = TheRegistry();
  r.mu.Lock();
  for (const std::string& path : r.paths) RemoveFile(path);
  r.paths.clear();
}

}  // namespace importador
