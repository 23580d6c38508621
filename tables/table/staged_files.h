// The staged files of this process (new contents written beside a table before a swap), so
// that a program being interrupted (Ctrl-C, a termination request, a closed console) can remove
// them before it ends and leave every table exactly as it was.
#ifndef IMPORTADOR_TABLES_TABLE_STAGED_FILES_H_
#define IMPORTADOR_TABLES_TABLE_STAGED_FILES_H_

#include <functional>
#include <mutex>
#include <string>

namespace importador {

class StagedFiles {
 public:
  // Runs `create` (which makes the file at `path`) with `path` registered first, so that an
  // interruption never finds the file made but not known.
  static void Create(const std::string& path, const std::function<void()>& create);
  // `path` is no longer a staged file: it was renamed into place or removed.
  static void Forget(const std::string& path);

  // How a swap ended, for an interruption that waited for it.
  enum class SwapEnd {
    kUnknown,     // it ended without saying (an unexpected failure)
    kReplaced,    // every file of the table is new
    kNotChanged,  // it failed, and the table is as it was
    kPartly       // it failed halfway: the next open of the table for an import finishes it
  };

  // Held by a swap from its decision until its files are in place: an interruption waits for
  // it, so a decided swap is never torn by the cleanup. `table` names the table swapped.
  class SwapScope {
   public:
    explicit SwapScope(const std::string& table);
    ~SwapScope();
    SwapScope(const SwapScope&) = delete;
    SwapScope& operator=(const SwapScope&) = delete;
    // How the swap ended; called last, before the scope ends.
    void Ended(SwapEnd end);
  };

  // For interruption handlers: waits for a swap in progress, removes every staged file from
  // disk, and keeps every other thread from staging more. The process must end right after.
  // Returns what the operator is to be shown of the tables (Portuguese, one line).
  static std::string RemoveAllBeforeExit();
};

}  // namespace importador

#endif  // IMPORTADOR_TABLES_TABLE_STAGED_FILES_H_
