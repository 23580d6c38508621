// Files, locks and paths: the narrow interface to the operating system. One implementation
// per platform (file_posix.cpp, file_windows.cpp).
#ifndef IMPORTADOR_PLATFORM_FILE_H_
#define IMPORTADOR_PLATFORM_FILE_H_

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

namespace importador {

// Why an operation on a file failed, with the system's own error number.
struct FileStatus {
  enum Code { kOk, kNotFound, kAccessDenied, kInUse, kNoSpace, kNotRegular, kOther };
  Code code = kOk;
  int system_error = 0;  // errno or GetLastError()
};

class File {
 public:
  enum class Mode {
    kReadShared,  // read only; other programs may read and write
    kPeek,        // read only, no lock taken, every kind of sharing allowed: for looking
                  // at a file whoever holds it (where the system lets us)
    kReadWrite,   // read and write; no lock
    kExclusive,   // read and write; no other program may open it (Windows) or lock it (POSIX)
    kExclusiveRenamable,  // like kExclusive, but the file may still be renamed or removed
                          // while held (an existing file staged for a swap)
    kCreateExclusive,     // a new file (replacing any), read and write, held exclusively; it may
                          // still be renamed or removed while held (a staged file of a swap)
    kReadToEnd            // read only, from start to end (the system is told so); other programs
                          // may read it but not write, rename or remove it where the system
                          // allows such sharing (Windows): an export file
  };

  // Opens `path` (UTF-8). On failure returns null and fills *status. What is not a regular
  // file (a folder, a pipe, a device) is refused with kNotRegular before it is opened for
  // reading or writing, so that nothing waits on a pipe or stirs a device. The locks of kExclusive
  // and kCreateExclusive are taken on the file the path names once they are held: a file
  // renamed over `path` meanwhile is opened again.
  static std::unique_ptr<File> Open(const std::string& path, Mode mode, FileStatus* status);

  virtual ~File() = default;
  // Each throws TableError naming the file on a system failure, except where noted.
  virtual size_t ReadAt(uint64_t offset, void* buf,
                        size_t n) = 0;  // returns bytes read (short at end)
  virtual void WriteAt(uint64_t offset, const void* buf, size_t n) = 0;
  virtual uint64_t Size() = 0;
  // The time of the last change, in the system's own units: only compared for equality.
  virtual int64_t ModifiedTime() = 0;
  // The time of the last change of the file's data or attributes, which the system keeps and
  // no program can set back (as it can the time of last change); 0 where the system keeps
  // none. Only compared, for equality or order.
  virtual int64_t ChangeTime() { return 0; }
  virtual void Truncate(uint64_t size) = 0;
  virtual void Sync() = 0;
  // Starts writing the range to disk, so that a later Sync has less left to do; may wait
  // while the disk is busy. Only a hint: nothing where the system has no such call. It
  // touches nothing of the object, so one thread may call it while another writes the file.
  virtual void StartWriteBack(uint64_t /*offset*/, uint64_t /*n*/) {}
  virtual const std::string& path() const = 0;
  // Whether `path` still names this open file: false once another file took its name. Always
  // true where an open file's name cannot be taken (Windows without delete sharing).
  virtual bool NamedBy(const std::string& path) = 0;
};

// Where the systems differ in what they allow of open files:
// - whether a file can be renamed over while another handle holds it open (POSIX; Windows
//   renames nothing over an open file);
// - whether a file held for exclusive use can still be opened and read by the program that
//   holds it (POSIX locks are advisory; Windows sharing modes bar every other handle);
// - whether removing one name of a file that is held open frees that name at once (POSIX;
//   on Windows the name lingers until the file is closed).
bool CanRenameOverOpenFile();
bool CanReadHeldFile();
bool RemovingFreesNameAtOnce();

// The system's own text for an error number (errno or GetLastError()), without a closing
// full stop or line end.
std::string SystemMessage(int system_error);
// The system's error number for running out of memory.
int OutOfMemoryError();
// Why a file could not be opened, in words an operator can act on ("in use by another
// program", "the file is read-only", ...), for `path` that failed with `status`.
std::string OpenFailureReason(const std::string& path, const FileStatus& status);

// The system's error number for why no file can be created in `dir`; 0 when one can, or when
// the system cannot tell without creating one (Windows).
int CreateFilesError(const std::string& dir);

// Path and directory operations (UTF-8 paths; "\" and "/" both separate on every platform).
bool FileExists(const std::string& path);
bool DirectoryExists(const std::string& path);
// The name of the entry of `dir` that matches `name` with letter case ignored (the name as
// found on disk); `name` itself when there is none. Case-blind file systems just return it.
std::string FindFileIgnoringCase(const std::string& dir, const std::string& name);
// Replaces `to` by `from` atomically where the system allows it. Throws TableError on failure.
void RenameFile(const std::string& from, const std::string& to);
bool RemoveFile(const std::string& path);  // true when removed or already absent
// Makes `link` a second name of the file `existing` (a hard link). False, with nothing changed,
// where the system or file system has no such links or refuses.
bool LinkFile(const std::string& existing, const std::string& link);
// `path` with every symbolic link in it followed: the file that is really read and written.
// `path` itself when it is no link (or the system cannot say).
std::string ResolveLinks(const std::string& path);
// Whether the two paths name the same existing file (links and letter case included).
bool SameFile(const std::string& a, const std::string& b);
// Makes `to` carry the permissions of `from` (best effort).
void CopyPermissions(const std::string& from, const std::string& to);
// Flushes the directory entry changes of `dir` to disk (names created, renamed, linked or
// removed). Throws TableError, as a failed write, when the folder cannot be opened or synced.
void SyncDirectory(const std::string& dir);
std::string CurrentDirectory();
// Absolute form of `path` as the system shows it (for messages): native separators, no "."
// or ".." steps, no doubled separators.
std::string AbsolutePath(const std::string& path);
// The directory part of `path` with its closing separator ("" when there is none), and the
// name after it.
std::string DirectoryOf(const std::string& path);
std::string NameOf(const std::string& path);
// The native directory separator: "\" on Windows, "/" elsewhere.
char NativeSeparator();

}  // namespace importador

#endif  // IMPORTADOR_PLATFORM_FILE_H_
