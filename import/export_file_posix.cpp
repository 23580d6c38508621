#include <errno.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "import/export_file.h"

namespace importador {

namespace {

FileFailure FailureOf(int error) {
  switch (error) {
    case ENOENT:
    case ENOTDIR:
      return FileFailure::kNotFound;
    case EACCES:
    case EPERM:
      return FileFailure::kAccessDenied;
    default:
      return FileFailure::kOther;
  }
}

bool SameFile(const struct stat& a, const struct stat& b) {
  return a.st_dev == b.st_dev && a.st_ino == b.st_ino && a.st_size == b.st_size &&
         a.st_mtim.tv_sec == b.st_mtim.tv_sec && a.st_mtim.tv_nsec == b.st_mtim.tv_nsec;
}

class PosixExportFile : public ExportFile {
 public:
  PosixExportFile(std::string path, int fd, const struct stat& opened)
      : path_(std::move(path)), fd_(fd), size_(static_cast<uint64_t>(opened.st_size)),
        opened_(opened) {}
  ~PosixExportFile() override { close(fd_); }

  size_t Read(char* buf, size_t n) override {
    for (;;) {
      ssize_t got = read(fd_, buf, n);
      if (got >= 0) {
        read_ += static_cast<uint64_t>(got);
        return static_cast<size_t>(got);
      }
      if (errno != EINTR) ThrowExportFileError(path_, FileFailure::kOther, errno);
    }
  }
  uint64_t Size() const override { return size_; }
  const std::string& path() const override { return path_; }

  // Nothing keeps another program from writing the file here, but each write changes its
  // size or time of last change, and a file put in its place has another identity.
  void CheckUnchanged(bool read_to_end) override {
    struct stat now, named;
    bool same = fstat(fd_, &now) == 0 && SameFile(now, opened_) &&
                stat(path_.c_str(), &named) == 0 && SameFile(named, opened_) &&
                (!read_to_end || read_ == size_);
    if (!same) ThrowExportFileError(path_, FileFailure::kChanged, 0);
  }

 private:
  std::string path_;
  int fd_;
  uint64_t size_;
  struct stat opened_;
  uint64_t read_ = 0;
};

}  // namespace

std::unique_ptr<ExportFile> ExportFile::Open(const std::string& path) {
  struct stat st;
  if (stat(path.c_str(), &st) == 0 && !S_ISREG(st.st_mode))
    ThrowExportFileError(path, FileFailure::kNotRegular, 0);
  // Not blocking: should a pipe take the file's place after the check, open must not wait
  // for a writer; fstat below refuses it.
  int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  if (fd < 0) {
    int error = errno;
    ThrowExportFileError(path, FailureOf(error), error);
  }
  if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    close(fd);
    ThrowExportFileError(path, FileFailure::kNotRegular, 0);
  }
  fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) & ~O_NONBLOCK);
#ifdef POSIX_FADV_SEQUENTIAL
  posix_fadvise(fd, 0, 0, POSIX_FADV_SEQUENTIAL);
#endif
  return std::make_unique<PosixExportFile>(path, fd, st);
}

}  // namespace importador
