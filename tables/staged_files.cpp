#include "tables/staged_files.h"

#include <set>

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

StagedFiles::SwapScope::SwapScope() {
  Mutex().lock();
}
StagedFiles::SwapScope::~SwapScope() {
  Mutex().unlock();
}

void StagedFiles::RemoveAllBeforeExit() {
  // Never unlocked: whoever stages or swaps next waits until the process has ended.
  Mutex().lock();
  for (const std::string& path : Paths()) RemoveFile(path);
  Paths().clear();
}

}  // namespace importador
