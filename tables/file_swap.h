// Putting a set of new files in the place of old ones so that a process killed at any moment
// leaves either every old file or, once recovered, every new one.
//
// The new files are complete and synced beside the old ones before anything is renamed. A
// journal naming the pairs is then made durable: from that moment the swap is decided, and
// whoever opens the table next finishes it (RecoverSwap) if the renames were interrupted.
#ifndef IMPORTADOR_TABLES_FILE_SWAP_H_
#define IMPORTADOR_TABLES_FILE_SWAP_H_

#include <string>
#include <vector>

namespace importador {

struct SwapPair {
  std::string staged;  // the complete new file
  std::string target;  // the file it replaces
};

// Every staged file must be closed and synced. Throws TableError on failure; if the journal
// was already written the swap is finished by the next RecoverSwap.
void CommitSwap(const std::string& journal, const std::vector<SwapPair>& pairs);

// Finishes a decided swap left behind by a killed process; removes a journal that was never
// completed. Returns true when there was anything to do.
bool RecoverSwap(const std::string& journal);

}  // namespace importador

#endif  // IMPORTADOR_TABLES_FILE_SWAP_H_
