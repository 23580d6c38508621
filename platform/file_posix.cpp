// POSIX files. Exclusive use takes both a BSD lock (flock) and a POSIX record lock (fcntl)
// over the whole file, so that programs honouring either kind see the table as taken.
#ifndef _GNU_SOURCE
#define _GNU_SOURCE  // sync_file_range
#endif
#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstring>
#include <vector>

#include "kit/error.h"
#include "platform/file.h"
#include "platform/file_faults.h"
#include "platform/file_texts.h"

namespace importador {

namespace {

std::string NativePath(const std::string& path) {
  std::string p = path;
  for (char& c : p)
    if (c == '\\') c = '/';
  return p;
}

FileStatus StatusFromErrno(int err) {
  FileStatus s;
  s.system_error = err;
  switch (err) {
    case ENOENT:
    case ENOTDIR:
      s.code = FileStatus::kNotFound;
      break;
    case EACCES:
    case EPERM:
    case EROFS:
      s.code = FileStatus::kAccessDenied;
      break;
    case EWOULDBLOCK:
      s.code = FileStatus::kInUse;
      break;
    case ENOSPC:
    case EDQUOT:
    case EFBIG:
      s.code = FileStatus::kNoSpace;
      break;
    default:
      s.code = FileStatus::kOther;
      break;
  }
  return s;
}

[[noreturn]] void ThrowIo(const std::string& what, const std::string& path, int err) {
  throw IoError(what + " " + path + ": " + SystemMessage(err), err);
}

class PosixFile : public File {
 public:
  PosixFile(int fd, std::string path) : fd_(fd), path_(std::move(path)) {}
  ~PosixFile() override { ::close(fd_); }

  size_t ReadAt(uint64_t offset, void* buf, size_t n) override {
    size_t done = 0;
    while (done < n) {
      ssize_t r = ::pread(fd_, static_cast<char*>(buf) + done, n - done, offset + done);
      if (r < 0) {
        if (errno == EINTR) continue;
        ThrowIo("Erro ao ler", path_, errno);
      }
      if (r == 0) break;
      done += static_cast<size_t>(r);
    }
    return done;
  }

  void WriteAt(uint64_t offset, const void* buf, size_t n) override {
    if (FileFaultInjected(FileOp::kWrite, path_)) ThrowIo("Erro ao gravar", path_, EIO);
    size_t done = 0;
    while (done < n) {
      ssize_t r = ::pwrite(fd_, static_cast<const char*>(buf) + done, n - done, offset + done);
      if (r < 0) {
        if (errno == EINTR) continue;
        ThrowIo("Erro ao gravar", path_, errno);
      }
      done += static_cast<size_t>(r);
    }
    RecordFileWrite(this, offset, buf, n);
  }

  uint64_t Size() override {
    struct stat st;
    if (::fstat(fd_, &st) != 0) ThrowIo("Erro ao ler", path_, errno);
    return static_cast<uint64_t>(st.st_size);
  }

  void Truncate(uint64_t size) override {
    if (::ftruncate(fd_, static_cast<off_t>(size)) != 0) ThrowIo("Erro ao gravar", path_, errno);
    RecordFileTruncate(this, size);
  }

  int64_t ModifiedTime() override {
    struct stat st;
    if (::fstat(fd_, &st) != 0) ThrowIo("Erro ao ler", path_, errno);
    return static_cast<int64_t>(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec;
  }

  int64_t ChangeTime() override {
    struct stat st;
    if (::fstat(fd_, &st) != 0) ThrowIo("Erro ao ler", path_, errno);
    return static_cast<int64_t>(st.st_ctim.tv_sec) * 1000000000 + st.st_ctim.tv_nsec;
  }

  void Sync() override {
    if (FileFaultInjected(FileOp::kSync, path_)) ThrowIo("Erro ao gravar", path_, EIO);
    if (::fsync(fd_) != 0) ThrowIo("Erro ao gravar", path_, errno);
    RecordFileSync(this);
  }

#ifdef __linux__
  void StartWriteBack(uint64_t offset, uint64_t n) override {
    ::sync_file_range(fd_, static_cast<off_t>(offset), static_cast<off_t>(n),
                      SYNC_FILE_RANGE_WRITE);
  }
#endif

  const std::string& path() const override {
    return path_;
  }

  bool NamedBy(const std::string& path) override;

 private:
  int fd_;
  std::string path_;
};

// Takes the locks of `mode` on `fd`; false with errno set when another program holds them.
bool Lock(int fd, File::Mode mode) {
  // An export file is read as it stands: nothing on POSIX keeps its writers out, and the
  // reader finds a change by its size, time and name instead.
  if (mode == File::Mode::kReadWrite || mode == File::Mode::kPeek || mode == File::Mode::kReadToEnd)
    return true;
  bool exclusive = mode != File::Mode::kReadShared;
  if (::flock(fd, (exclusive ? LOCK_EX : LOCK_SH) | LOCK_NB) != 0) return false;
  if (!exclusive) return true;
  struct flock fl;
  std::memset(&fl, 0, sizeof fl);
  fl.l_type = F_WRLCK;
  fl.l_whence = SEEK_SET;
#ifdef F_OFD_SETLK
  // Tied to this open file, not to the process: closing another descriptor of the same file
  // elsewhere in the program does not drop it.
  const int kSetLock = F_OFD_SETLK;
#else
  const int kSetLock = F_SETLK;
#endif
  if (::fcntl(fd, kSetLock, &fl) != 0) {
    if (errno == EACCES || errno == EAGAIN) errno = EWOULDBLOCK;
    return false;
  }
  return true;
}

}  // namespace

// Whether `fd` is still the file that `path` names: a lock taken on a file that was renamed
// over, or removed, in the meantime guards nothing.
bool StillNamedBy(int fd, const std::string& path) {
  struct stat held, named;
  return ::fstat(fd, &held) == 0 && ::stat(path.c_str(), &named) == 0 &&
         held.st_dev == named.st_dev && held.st_ino == named.st_ino;
}

bool PosixFile::NamedBy(const std::string& path) {
  return StillNamedBy(fd_, NativePath(path));
}

std::unique_ptr<File> File::Open(const std::string& path, Mode mode, FileStatus* status) {
  std::string native = NativePath(path);
  if (mode != Mode::kCreateExclusive) {
    struct stat st;
    if (::stat(native.c_str(), &st) == 0 && !S_ISREG(st.st_mode)) {
      *status = StatusFromErrno(S_ISDIR(st.st_mode) ? EISDIR : EINVAL);
      status->code = FileStatus::kNotRegular;
      return nullptr;
    }
  }
  if (mode == Mode::kCreateExclusive && FileFaultInjected(FileOp::kCreate, native)) {
    *status = StatusFromErrno(EIO);
    return nullptr;
  }
  int flags = O_CLOEXEC;
  switch (mode) {
    case Mode::kReadShared:
    case Mode::kPeek:
    case Mode::kReadToEnd:
      flags |= O_RDONLY;
      break;
    case Mode::kReadWrite:
    case Mode::kExclusive:
    case Mode::kExclusiveRenamable:
      flags |= O_RDWR;
      break;
    case Mode::kCreateExclusive:
      flags |= O_RDWR | O_CREAT | O_TRUNC;
      break;
  }
  // Another program's swap may rename a new file over `path` between our open and our lock;
  // the file then locked is no longer the table. Open the new one, a few times at most.
  for (int attempt = 0;; ++attempt) {
    // Not blocking in open: a pipe would wait there for a writer forever. It is refused below
    // as every other file that is not a regular one.
    int fd = ::open(native.c_str(), flags | O_NONBLOCK, 0666);
    if (fd < 0) {
      *status = StatusFromErrno(errno);
      return nullptr;
    }
    struct stat st = {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
      int err = S_ISDIR(st.st_mode) ? EISDIR : EINVAL;
      ::close(fd);
      *status = StatusFromErrno(err);
      status->code = FileStatus::kNotRegular;
      return nullptr;
    }
    ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    if (!Lock(fd, mode)) {
      int err = errno;
      ::close(fd);
      *status = StatusFromErrno(err);
      return nullptr;
    }
    if (mode != Mode::kReadWrite && mode != Mode::kPeek && mode != Mode::kReadToEnd &&
        !StillNamedBy(fd, native)) {
      ::close(fd);
      if (attempt < 20) continue;
      *status = StatusFromErrno(EWOULDBLOCK);
      return nullptr;
    }
#ifdef POSIX_FADV_SEQUENTIAL
    if (mode == Mode::kReadToEnd) ::posix_fadvise(fd, 0, 0, POSIX_FADV_SEQUENTIAL);
#endif
    *status = FileStatus();
    auto file = std::make_unique<PosixFile>(fd, native);
    if (flags & O_RDWR) RecordFileOpen(file.get(), native, mode == Mode::kCreateExclusive);
    return file;
  }
}

bool CanRenameOverOpenFile() {
  return true;
}
bool CanReadHeldFile() {
  return true;
}
bool RemovingFreesNameAtOnce() {
  return true;
}

std::string SystemMessage(int system_error) {
  return std::strerror(system_error);
}

int OutOfMemoryError() {
  return ENOMEM;
}

std::string OpenFailureReason(const std::string& path, const FileStatus& status) {
  std::string native = NativePath(path);
  switch (status.code) {
    case FileStatus::kInUse:
      return kFileInUseReason;
    case FileStatus::kNotRegular:
      return kNotRegularFileReason;
    case FileStatus::kNotFound:
      return kFileNotFoundReason;
    case FileStatus::kAccessDenied:
      if (status.system_error == EROFS) return "o disco ou a pasta só permite leitura";
      if (struct stat st; ::stat(native.c_str(), &st) == 0 && (st.st_mode & 0222) == 0)
        return kReadOnlyFileReason;
      if (::access(native.c_str(), R_OK) == 0)
        return "sem permissão para alterá-lo: ele pertence a outro usuário";
      return kNoAccessReason;
    default:
      return SystemMessage(status.system_error);
  }
}

int CreateFilesError(const std::string& dir) {
  std::string native = NativePath(dir.empty() ? std::string(".") : dir);
  return ::access(native.c_str(), W_OK | X_OK) == 0 ? 0 : errno;
}

bool FileExists(const std::string& path) {
  struct stat st;
  return ::stat(NativePath(path).c_str(), &st) == 0;
}

bool DirectoryExists(const std::string& path) {
  struct stat st;
  return ::stat(NativePath(path).c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

std::string FindFileIgnoringCase(const std::string& dir, const std::string& name) {
  std::string d = NativePath(dir.empty() ? std::string(".") : dir);
  if (FileExists(d + "/" + name)) return name;
  DIR* dp = ::opendir(d.c_str());
  if (dp == nullptr) return name;
  std::string found = name;
  while (struct dirent* e = ::readdir(dp)) {
    if (::strcasecmp(e->d_name, name.c_str()) == 0) {
      found = e->d_name;
      break;
    }
  }
  ::closedir(dp);
  return found;
}

void RenameFile(const std::string& from, const std::string& to) {
  if (FileFaultInjected(FileOp::kRename, from))
    ThrowIo("Erro ao renomear", from + " para " + to, EIO);
  if (::rename(NativePath(from).c_str(), NativePath(to).c_str()) != 0)
    ThrowIo("Erro ao renomear", from + " para " + to, errno);
  RecordNameChange(FileEvent::kRename, NativePath(from), NativePath(to));
}

bool RemoveFile(const std::string& path) {
  if (FileFaultInjected(FileOp::kRemove, path)) return false;
  if (::unlink(NativePath(path).c_str()) != 0) return errno == ENOENT;
  RecordNameChange(FileEvent::kRemove, NativePath(path));
  return true;
}

bool LinkFile(const std::string& existing, const std::string& link) {
  if (FileFaultInjected(FileOp::kLink, existing)) return false;
  if (::link(NativePath(existing).c_str(), NativePath(link).c_str()) != 0) return false;
  RecordNameChange(FileEvent::kLink, NativePath(existing), NativePath(link));
  return true;
}

std::string ResolveLinks(const std::string& path) {
  std::string native = NativePath(path);
  struct stat st;
  if (::lstat(native.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) return path;
  char buf[PATH_MAX];
  if (::realpath(native.c_str(), buf) == nullptr) return path;
  return buf;
}

bool SameFile(const std::string& a, const std::string& b) {
  struct stat sa, sb;
  return ::stat(NativePath(a).c_str(), &sa) == 0 && ::stat(NativePath(b).c_str(), &sb) == 0 &&
         sa.st_dev == sb.st_dev && sa.st_ino == sb.st_ino;
}

void CopyPermissions(const std::string& from, const std::string& to) {
  struct stat st;
  if (::stat(NativePath(from).c_str(), &st) != 0) return;
  std::string t = NativePath(to);
  // Ownership first: chmod after chown keeps bits that chown may clear. An ordinary user may
  // not give a file away, but may still hand it to a group of theirs.
  if (::chown(t.c_str(), st.st_uid, st.st_gid) != 0 && ::chown(t.c_str(), -1, st.st_gid) != 0) {
    // Neither permitted: the mode still follows.
  }
  ::chmod(t.c_str(), st.st_mode & 07777);
}

void SyncDirectory(const std::string& dir) {
  // Until the folder is synced, a power cut may take back the names given, changed or removed
  // in it: a swap that counted on them would be torn. A folder that cannot be synced is a
  // failed write like any other.
  const std::string native = NativePath(dir.empty() ? std::string(".") : dir);
  if (FileFaultInjected(FileOp::kSyncDirectory, native)) ThrowIo("Erro ao gravar", native, EIO);
  int fd = ::open(native.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) ThrowIo("Erro ao gravar", native, errno);
  // EINVAL: a file system that keeps no such sync for folders, and so nothing to wait for.
  if (::fsync(fd) != 0 && errno != EINVAL) {
    int err = errno;
    ::close(fd);
    ThrowIo("Erro ao gravar", native, err);
  }
  ::close(fd);
  RecordNameChange(FileEvent::kSyncDirectory, native);
}

std::string CurrentDirectory() {
  char buf[PATH_MAX];
  if (::getcwd(buf, sizeof buf) == nullptr) return ".";
  return buf;
}

std::string AbsolutePath(const std::string& path) {
  std::string p = NativePath(path);
  if (p.empty() || p[0] != '/') p = CurrentDirectory() + "/" + p;
  // Steps collapsed by name alone, as Windows shows full paths.
  std::vector<std::string> steps;
  size_t i = 0;
  while (i < p.size()) {
    size_t end = p.find('/', i);
    if (end == std::string::npos) end = p.size();
    std::string step = p.substr(i, end - i);
    if (step == "..") {
      if (!steps.empty()) steps.pop_back();
    } else if (!step.empty() && step != ".") {
      steps.push_back(step);
    }
    i = end + 1;
  }
  std::string out;
  for (const std::string& s : steps) out += "/" + s;
  return out.empty() ? "/" : out;
}

char NativeSeparator() {
  return '/';
}

}  // namespace importador
