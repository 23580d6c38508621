// What a power cut may leave of a folder. The file layer's record of a run (platform/
// file_faults.h) is replayed over the folder's files as they were on disk when recording
// began, under the rules of a journaling file system: data written to a file after its last
// sync may be lost, in whole or in part; names created, renamed, linked or removed after the
// folder's last sync may be lost, the later ones first.
#ifndef IMPORTADOR_TESTS_SUPPORT_POWER_CUT_H_
#define IMPORTADOR_TESTS_SUPPORT_POWER_CUT_H_

#include <cstddef>
#include <filesystem>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace importador::testing {

// A folder's files, by name, with their bytes.
using FolderState = std::map<std::string, std::string>;

FolderState ReadFolder(const std::filesystem::path& dir);
// Makes `dir` hold exactly `state` (every other file removed).
void WriteFolder(const std::filesystem::path& dir, const FolderState& state);

class PowerCutRecorder {
 public:
  // Records every change made under `dir` from now on; its files count as on disk as they are.
  explicit PowerCutRecorder(const std::filesystem::path& dir);
  ~PowerCutRecorder();
  PowerCutRecorder(const PowerCutRecorder&) = delete;
  PowerCutRecorder& operator=(const PowerCutRecorder&) = delete;

  // Stops recording. REQUIRES: no file operation runs meanwhile.
  void Stop();
  size_t events() const { return events_.size(); }

  // The distinct states a power cut after any recorded call may leave (for each prefix of the
  // names changed since the folder's last sync: every file's unsynced data all kept or all
  // lost, and each such file in turn lost whole, in half or torn at its last write), in the
  // order the calls were made; when there are more than `limit`, `limit` of them taken evenly
  // from the whole list (the same ones every run of the same calls). *total gets how many
  // there were.
  std::vector<FolderState> States(size_t limit, size_t* total) const;
  // Those a power cut right after the last recorded call may leave: what a run that has
  // reported its success must stand by.
  std::vector<FolderState> FinalStates() const;

  struct Event;

 private:
  // Every state, in order; those that may follow the last call also go to *final_states.
  std::vector<FolderState> Replay(std::vector<FolderState>* final_states) const;

  std::filesystem::path dir_;
  FolderState initial_;
  std::mutex mu_;
  std::vector<std::shared_ptr<const Event>> events_;
  bool recording_ = false;
};

}  // namespace importador::testing

#endif  // IMPORTADOR_TESTS_SUPPORT_POWER_CUT_H_
