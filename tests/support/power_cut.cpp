/*
 * Records file events under one folder and replays them over a model of inodes and names, to list
 * the states a power cut could leave. The constructor installs a recorder that keeps events about
 * the folder's own files and directory syncs of the folder. Opens elsewhere are also kept, so that
 * their handles can be forgotten. Replay rebuilds a Model from the initial files, feeds it each
 * event, and after each event lets CrashStates add every distinct state, once, in first-seen
 * order. Each inode keeps durable bytes, pending changes and current bytes. Names keep a durable
 * map and the changes made since.
 */
#include "tests/support/power_cut.h"

#include <algorithm>
#include <set>

#include "platform/file_faults.h"
#include "tests/support/test_files.h"

namespace importador::testing {

struct PowerCutRecorder::Event {
  FileEvent::Kind kind;
  const File* file = nullptr;
  std::string name, to;  // names in the folder; empty for a file elsewhere
  uint64_t offset = 0;
  std::string data;
  // Set when an open made the file anew. Replay treats it, on a name that exists, as truncation to
  // zero.
  bool created = false;
};

namespace {

using Event = PowerCutRecorder::Event;

// A change of a file's data: bytes written, or the size set (`truncate`).
struct DataChange {
  bool truncate = false;
  uint64_t offset = 0;
  std::string data;
};

// keep is how many bytes of the data to apply, fewer for a torn write. A write past the end fills
// the gap with zeros. For example, "abc" with "xyz" at offset 5 and keep 2 gives "abc\0\0xy". A
// truncate sets the size to offset, ignoring keep.
void Apply(const DataChange& c, std::string* bytes, size_t keep) {
  if (c.truncate) {
    bytes->resize(c.offset, '\0');
    return;
  }
  if (bytes->size() < c.offset + keep) bytes->resize(c.offset + keep, '\0');
  bytes->replace(c.offset, keep, c.data, 0, keep);
}

struct NameChange {
  FileEvent::Kind kind;  // kOpen stands for a name created
  std::string name, to;
  int inode = -1;
};

// Renaming or linking a name that is absent changes nothing. A rename replaces any inode at the
// target. A link makes both names share one inode. A remove drops only the name; its inode stays
// in the vector.
void Apply(const NameChange& c, std::map<std::string, int>* names) {
  switch (c.kind) {
    case FileEvent::kOpen:
      (*names)[c.name] = c.inode;
      break;
    case FileEvent::kRename:
      if (names->count(c.name)) {
        int inode = (*names)[c.name];
        names->erase(c.name);
        (*names)[c.to] = inode;
      }
      break;
    case FileEvent::kLink:
      if (names->count(c.name)) (*names)[c.to] = (*names)[c.name];
      break;
    case FileEvent::kRemove:
      names->erase(c.name);
      break;
    default:
      break;
  }
}

struct Inode {
  std::string durable;              // as of its last sync
  std::vector<DataChange> pending;  // since then
  std::string current;
};

// The folder as the system shows it while the calls go on, and what of it is on disk.
struct Model {
  std::vector<Inode> inodes;
  std::map<std::string, int> names;          // as shown
  std::map<std::string, int> durable_names;  // as of the folder's last sync
  std::vector<NameChange> pending_names;     // since then
  // The inode behind each open File object. Writes, truncates and syncs through an unknown handle
  // are ignored.
  std::map<const File*, int> handles;

  void Replay(const Event& e) {
    switch (e.kind) {
      case FileEvent::kOpen: {
        // An open outside the folder: its File address may be the same as one used for a file
        // inside, so that old mapping is dropped.
        if (e.name.empty()) {
          handles.erase(e.file);
          return;
        }
        auto it = names.find(e.name);
        if (it != names.end()) {
          handles[e.file] = it->second;
          // The truncation is only pending, so a power cut may still leave the old bytes.
          if (e.created) Change(it->second, {true, 0, ""});  // truncated, the name kept
          return;
        }
        // A new name gets a fresh empty inode. The name stays pending until the folder is synced.
        inodes.push_back(Inode());
        int inode = static_cast<int>(inodes.size()) - 1;
        handles[e.file] = inode;
        NameChange c{FileEvent::kOpen, e.name, "", inode};
        Apply(c, &names);
        pending_names.push_back(c);
        return;
      }
      case FileEvent::kWrite:
      case FileEvent::kTruncate: {
        auto it = handles.find(e.file);
        if (it == handles.end()) return;
        Change(it->second, {e.kind == FileEvent::kTruncate, e.offset, e.data});
        return;
      }
      case FileEvent::kSync: {
        auto it = handles.find(e.file);
        if (it == handles.end()) return;
        Inode& i = inodes[it->second];
        i.durable = i.current;
        i.pending.clear();
        return;
      }
      case FileEvent::kRename:
      case FileEvent::kLink:
      case FileEvent::kRemove: {
        if (e.name.empty()) return;
        NameChange c{e.kind, e.name, e.to, -1};
        Apply(c, &names);
        pending_names.push_back(c);
        return;
      }
      case FileEvent::kSyncDirectory:
        // A directory sync makes the whole name map, as shown now, durable.
        durable_names = names;
        pending_names.clear();
        return;
    }
  }

  void Change(int inode, const DataChange& c) {
    Inode& i = inodes[inode];
    // current takes the whole write; pending keeps it for the variants.
    Apply(c, &i.current, c.data.size());
    i.pending.push_back(c);
  }

  // The contents a power cut may leave of an inode: every pending change lost, kept, half of
  // them kept, or all kept but the last, which is cut in half.
  std::vector<std::string> Variants(int inode) const {
    const Inode& i = inodes[inode];
    // The first variant is the durable bytes. With 3 pending writes, the others are all 3 applied,
    // only the first applied, and the first two whole with the third cut to half its data. A
    // truncate as the last change, or a last write of 1 byte, gives no torn variant.
    std::vector<std::string> out = {i.durable};
    if (i.pending.empty()) return out;
    auto upto = [&](size_t k, size_t last_bytes) {
      std::string bytes = i.durable;
      for (size_t n = 0; n < k; ++n)
        Apply(i.pending[n], &bytes, n + 1 == k ? last_bytes : i.pending[n].data.size());
      return bytes;
    };
    out.push_back(i.current);
    size_t n = i.pending.size();
    if (n >= 2) out.push_back(upto(n / 2, i.pending[n / 2 - 1].data.size()));
    const DataChange& last = i.pending.back();
    if (!last.truncate && last.data.size() >= 2) out.push_back(upto(n, last.data.size() / 2));
    return out;
  }

  // Every state a power cut now may leave, added to `out`.
  void CrashStates(std::set<FolderState>* seen, std::vector<FolderState>* out) const {
    // Each pass takes one more pending name change, from none up to all, so the later changes are
    // lost first. Only inodes that some name reaches are written out.
    std::map<std::string, int> names_now = durable_names;
    for (size_t j = 0;; ++j) {
      // The inodes named, those with data not on disk first to be varied.
      std::set<int> named;
      for (const auto& [name, inode] : names_now) named.insert(inode);
      std::vector<int> unsynced;
      for (int inode : named)
        if (!inodes[inode].pending.empty()) unsynced.push_back(inode);
      // First every file gets its current bytes, then its durable ones. Against each base, one
      // unsynced inode at a time takes each of its variants.
      for (bool base_kept : {true, false}) {
        auto state_with = [&](int varied, const std::string* bytes) {
          FolderState s;
          for (const auto& [name, inode] : names_now) {
            const Inode& i = inodes[inode];
            // varied = -1 matches no inode, so state_with(-1, nullptr) gives the base state.
            s[name] = inode == varied ? *bytes : base_kept ? i.current : i.durable;
          }
          if (seen->insert(s).second) out->push_back(s);
        };
        state_with(-1, nullptr);
        for (int inode : unsynced)
          for (const std::string& v : Variants(inode)) state_with(inode, &v);
      }
      // The check comes before the apply, so the last pass uses every pending name change.
      if (j == pending_names.size()) break;
      Apply(pending_names[j], &names_now);
    }
  }
};

std::string NameIn(const std::filesystem::path& dir, const std::string& path) {
  std::filesystem::path p = std::filesystem::path(path).lexically_normal();
  // Only a file directly in dir gets a name. The paths are compared lexically, so a path in a
  // subfolder or elsewhere gets "".
  if (p.parent_path() != dir) return "";
  return p.filename().string();
}

}  // namespace

FolderState ReadFolder(const std::filesystem::path& dir) {
  FolderState s;
  // Only regular files count; subfolders are skipped.
  for (const auto& e : std::filesystem::directory_iterator(dir))
    if (e.is_regular_file()) s[e.path().filename().string()] = ReadFile(e.path());
  return s;
}

void WriteFolder(const std::filesystem::path& dir, const FolderState& state) {
  // remove_all also deletes subfolders, so dir ends up holding exactly the files of state.
  std::filesystem::remove_all(dir);
  std::filesystem::create_directories(dir);
  for (const auto& [name, bytes] : state) WriteFile(dir / name, bytes);
}

PowerCutRecorder::PowerCutRecorder(const std::filesystem::path& dir)
    : dir_(std::filesystem::absolute(dir).lexically_normal()), initial_(ReadFolder(dir)) {
  // A folder's path as the stage names it may end in a separator.
  if (dir_.filename().empty()) dir_ = dir_.parent_path();
  // The initial files are read before this hook is set, so they count as already on disk. Events
  // are appended under mu_.
  SetFileRecorder([this](const FileEvent& e) {
    auto event = std::make_shared<Event>();
    event->kind = e.kind;
    event->file = e.file;
    event->offset = e.offset;
    event->data = std::string(e.data);
    event->created = e.created;
    if (e.kind == FileEvent::kSyncDirectory) {
      // Only syncs of this folder count, with or without a trailing separator.
      if (std::filesystem::path(e.path).lexically_normal() != dir_ &&
          std::filesystem::path(e.path).lexically_normal() != dir_ / "")
        return;
    } else if (!e.path.empty()) {
      event->name = NameIn(dir_, e.path);
      if (!e.to.empty()) event->to = NameIn(dir_, e.to);
      // Events without a path are kept and matched by their handle during replay.
      if (e.kind != FileEvent::kOpen && event->name.empty()) return;
    }
    std::lock_guard<std::mutex> lock(mu_);
    events_.push_back(std::move(event));
  });
  recording_ = true;
}

PowerCutRecorder::~PowerCutRecorder() {
  Stop();
}

void PowerCutRecorder::Stop() {
  // Stopping twice does nothing; the destructor calls Stop too.
  if (!recording_) return;
  ClearFileRecorder();
  recording_ = false;
}

std::vector<FolderState> PowerCutRecorder::Replay(std::vector<FolderState>* final_states) const {
  Model m;
  for (const auto& [name, bytes] : initial_) {
    // Each initial file is its own inode, durable and current alike, with nothing pending. Its
    // name is durable as well.
    m.inodes.push_back({bytes, {}, bytes});
    m.names[name] = static_cast<int>(m.inodes.size()) - 1;
  }
  m.durable_names = m.names;
  std::set<FolderState> seen;
  std::vector<FolderState> all;
  // The state before any call is counted too.
  m.CrashStates(&seen, &all);
  for (const auto& e : events_) {
    m.Replay(*e);
    m.CrashStates(&seen, &all);
  }
  if (final_states != nullptr) {
    // A fresh seen set, so the final states include those already in all.
    std::set<FolderState> none;
    m.CrashStates(&none, final_states);
  }
  return all;
}

std::vector<FolderState> PowerCutRecorder::States(size_t limit, size_t* total) const {
  std::vector<FolderState> all = Replay(nullptr);
  *total = all.size();
  if (all.size() <= limit) return all;
  std::vector<FolderState> some;
  // The indices are spaced evenly. For example, 10 states with limit 4 give the states at 0, 2, 5
  // and 7. A limit of 0 gives none.
  for (size_t k = 0; k < limit; ++k) some.push_back(all[k * all.size() / limit]);
  return some;
}

std::vector<FolderState> PowerCutRecorder::FinalStates() const {
  std::vector<FolderState> final_states;
  Replay(&final_states);
  return final_states;
}

}  // namespace importador::testing
