// Windows files. Exclusive use is the system's share mode: the files are opened without
// sharing, so no other program can open them while we hold them.
#include <windows.h>

#include <algorithm>

#include "kit/error.h"
#include "platform/file.h"
#include "platform/file_faults.h"
#include "platform/file_texts.h"
#include "platform/wide_windows.h"

namespace importador {

namespace {

// The UTF-16 path the system takes, with native separators.
std::wstring Wide(const std::string& utf8) {
  std::wstring w = Widen(utf8);
  for (wchar_t& c : w)
    if (c == L'/') c = L'\\';
  return w;
}

FileStatus StatusFromError(DWORD err) {
  FileStatus s;
  s.system_error = static_cast<int>(err);
  switch (err) {
    case ERROR_FILE_NOT_FOUND:
    case ERROR_PATH_NOT_FOUND:
    case ERROR_INVALID_NAME:
    case ERROR_BAD_NETPATH:
      s.code = FileStatus::kNotFound;
      break;
    case ERROR_ACCESS_DENIED:
    case ERROR_WRITE_PROTECT:
      s.code = FileStatus::kAccessDenied;
      break;
    case ERROR_SHARING_VIOLATION:
    case ERROR_LOCK_VIOLATION:
      s.code = FileStatus::kInUse;
      break;
    case ERROR_DISK_FULL:
    case ERROR_HANDLE_DISK_FULL:
      s.code = FileStatus::kNoSpace;
      break;
    default:
      s.code = FileStatus::kOther;
      break;
  }
  return s;
}

// An OVERLAPPED that places a synchronous read or write at `offset`, and the size of the next
// piece of an n-byte transfer (ReadFile and WriteFile take 32-bit lengths).
OVERLAPPED At(uint64_t offset) {
  OVERLAPPED ov = {};
  ov.Offset = static_cast<DWORD>(offset);
  ov.OffsetHigh = static_cast<DWORD>(offset >> 32);
  return ov;
}

DWORD Piece(size_t n) {
  return static_cast<DWORD>(std::min<size_t>(n, 1u << 30));
}

[[noreturn]] void ThrowIo(const std::string& what, const std::string& path, DWORD err) {
  throw IoError(what + " " + path + ": " + SystemMessage(static_cast<int>(err)),
                static_cast<int>(err));
}

class WindowsFile : public File {
 public:
  WindowsFile(HANDLE h, std::string path) : h_(h), path_(std::move(path)) {}
  ~WindowsFile() override { CloseHandle(h_); }

  size_t ReadAt(uint64_t offset, void* buf, size_t n) override {
    size_t done = 0;
    while (done < n) {
      OVERLAPPED ov = At(offset + done);
      DWORD got = 0;
      if (!ReadFile(h_, static_cast<char*>(buf) + done, Piece(n - done), &got, &ov)) {
        DWORD err = GetLastError();
        if (err == ERROR_HANDLE_EOF) break;
        ThrowIo("Erro ao ler", path_, err);
      }
      if (got == 0) break;
      done += got;
    }
    return done;
  }

  void WriteAt(uint64_t offset, const void* buf, size_t n) override {
    if (FileFaultInjected(FileOp::kWrite, path_))
      ThrowIo("Erro ao gravar", path_, ERROR_WRITE_FAULT);
    size_t done = 0;
    while (done < n) {
      OVERLAPPED ov = At(offset + done);
      DWORD put = 0;
      if (!WriteFile(h_, static_cast<const char*>(buf) + done, Piece(n - done), &put, &ov))
        ThrowIo("Erro ao gravar", path_, GetLastError());
      done += put;
    }
    RecordFileWrite(this, offset, buf, n);
  }

  uint64_t Size() override {
    LARGE_INTEGER size;
    if (!GetFileSizeEx(h_, &size)) ThrowIo("Erro ao ler", path_, GetLastError());
    return static_cast<uint64_t>(size.QuadPart);
  }

  void Truncate(uint64_t size) override {
    FILE_END_OF_FILE_INFO info;
    info.EndOfFile.QuadPart = static_cast<LONGLONG>(size);
    if (!SetFileInformationByHandle(h_, FileEndOfFileInfo, &info, sizeof info))
      ThrowIo("Erro ao gravar", path_, GetLastError());
    RecordFileTruncate(this, size);
  }

  int64_t ModifiedTime() override {
    FILETIME written;
    if (!GetFileTime(h_, nullptr, nullptr, &written)) ThrowIo("Erro ao ler", path_, GetLastError());
    return static_cast<int64_t>((static_cast<uint64_t>(written.dwHighDateTime) << 32) |
                                written.dwLowDateTime);
  }

  int64_t ChangeTime() override {
    FILE_BASIC_INFO info;
    if (!GetFileInformationByHandleEx(h_, FileBasicInfo, &info, sizeof info))
      ThrowIo("Erro ao ler", path_, GetLastError());
    return static_cast<int64_t>(info.ChangeTime.QuadPart);
  }

  void Sync() override {
    if (FileFaultInjected(FileOp::kSync, path_))
      ThrowIo("Erro ao gravar", path_, ERROR_WRITE_FAULT);
    if (!FlushFileBuffers(h_)) ThrowIo("Erro ao gravar", path_, GetLastError());
    // Set explicitly, the time of last change is no longer moved by the system when this
    // handle closes: the fingerprint a swap journal records of a synced file stays true.
    FILETIME written;
    if (GetFileTime(h_, nullptr, nullptr, &written)) SetFileTime(h_, nullptr, nullptr, &written);
    RecordFileSync(this);
  }

  const std::string& path() const override { return path_; }

  // Opened without delete sharing, the file keeps its name while open and this is always
  // true; the other modes compare the volume and file index of both.
  bool NamedBy(const std::string& path) override {
    HANDLE named =
        CreateFileW(Wide(path).c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                    nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (named == INVALID_HANDLE_VALUE) return false;
    BY_HANDLE_FILE_INFORMATION a, b;
    bool same = GetFileInformationByHandle(h_, &a) && GetFileInformationByHandle(named, &b) &&
                a.dwVolumeSerialNumber == b.dwVolumeSerialNumber &&
                a.nFileIndexHigh == b.nFileIndexHigh && a.nFileIndexLow == b.nFileIndexLow;
    CloseHandle(named);
    return same;
  }

 private:
  HANDLE h_;
  std::string path_;
};

}  // namespace

std::unique_ptr<File> File::Open(const std::string& path, Mode mode, FileStatus* status) {
  DWORD access = GENERIC_READ | GENERIC_WRITE;
  DWORD share = 0;
  DWORD disposition = OPEN_EXISTING;
  DWORD flags = FILE_ATTRIBUTE_NORMAL;
  if (mode != Mode::kCreateExclusive) {
    DWORD attributes = GetFileAttributesW(Wide(path).c_str());
    if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0) {
      *status = StatusFromError(ERROR_DIRECTORY);
      status->code = FileStatus::kNotRegular;
      return nullptr;
    }
  }
  switch (mode) {
    case Mode::kReadShared:
      access = GENERIC_READ;
      share = FILE_SHARE_READ | FILE_SHARE_WRITE;
      break;
    case Mode::kPeek:
      access = GENERIC_READ;
      share = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;
      break;
    case Mode::kReadWrite:
      share = FILE_SHARE_READ | FILE_SHARE_WRITE;
      break;
    case Mode::kExclusive:
      break;
    case Mode::kExclusiveRenamable:
      share = FILE_SHARE_DELETE;
      break;
    case Mode::kReadToEnd:
      access = GENERIC_READ;
      share = FILE_SHARE_READ;
      flags = FILE_ATTRIBUTE_NORMAL | FILE_FLAG_SEQUENTIAL_SCAN;
      break;
    case Mode::kCreateExclusive:
      // Shared for deletion only: the file can be renamed into place, or removed by an
      // interrupted program, while it is held; nobody else can read or write it.
      share = FILE_SHARE_DELETE;
      disposition = CREATE_ALWAYS;
      if (FileFaultInjected(FileOp::kCreate, path)) {
        *status = StatusFromError(ERROR_WRITE_FAULT);
        return nullptr;
      }
      break;
  }
  HANDLE h = CreateFileW(Wide(path).c_str(), access, share, nullptr, disposition, flags, nullptr);
  if (h == INVALID_HANDLE_VALUE) {
    *status = StatusFromError(GetLastError());
    return nullptr;
  }
  if (GetFileType(h) != FILE_TYPE_DISK) {  // a pipe, a console, a device
    CloseHandle(h);
    *status = StatusFromError(ERROR_INVALID_FUNCTION);
    status->code = FileStatus::kNotRegular;
    return nullptr;
  }
  *status = FileStatus();
  std::string native = path;
  for (char& c : native)
    if (c == '/') c = '\\';
  auto file = std::make_unique<WindowsFile>(h, native);
  if (access & GENERIC_WRITE) RecordFileOpen(file.get(), native, mode == Mode::kCreateExclusive);
  return file;
}

bool CanRenameOverOpenFile() {
  return false;
}
bool CanReadHeldFile() {
  return false;
}
bool RemovingFreesNameAtOnce() {
  return false;
}

std::string SystemMessage(int system_error) {
  wchar_t* text = nullptr;
  DWORD n = FormatMessageW(
      FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
      nullptr, static_cast<DWORD>(system_error), 0, reinterpret_cast<wchar_t*>(&text), 0, nullptr);
  if (n == 0 || text == nullptr) return "erro do sistema " + std::to_string(system_error);
  std::wstring w(text, n);
  LocalFree(text);
  while (!w.empty() &&
         (w.back() == L'\r' || w.back() == L'\n' || w.back() == L' ' || w.back() == L'.'))
    w.pop_back();
  return Narrow(w);
}

int OutOfMemoryError() {
  return ERROR_NOT_ENOUGH_MEMORY;
}

std::string OpenFailureReason(const std::string& path, const FileStatus& status) {
  switch (status.code) {
    case FileStatus::kInUse:
      return kFileInUseReason;
    case FileStatus::kNotRegular:
      return kNotRegularFileReason;
    case FileStatus::kNotFound:
      return kFileNotFoundReason;
    case FileStatus::kAccessDenied: {
      if (static_cast<DWORD>(status.system_error) == ERROR_WRITE_PROTECT)
        return "o disco está protegido contra gravação";
      DWORD a = GetFileAttributesW(Wide(path).c_str());
      if (a != INVALID_FILE_ATTRIBUTES && (a & FILE_ATTRIBUTE_READONLY) != 0)
        return kReadOnlyFileReason;
      return kNoAccessReason;
    }
    default:
      return SystemMessage(status.system_error);
  }
}

int CreateFilesError(const std::string&) {
  return 0;
}

bool FileExists(const std::string& path) {
  return GetFileAttributesW(Wide(path).c_str()) != INVALID_FILE_ATTRIBUTES;
}

bool DirectoryExists(const std::string& path) {
  DWORD a = GetFileAttributesW(Wide(path).c_str());
  return a != INVALID_FILE_ATTRIBUTES && (a & FILE_ATTRIBUTE_DIRECTORY) != 0;
}

std::string FindFileIgnoringCase(const std::string&, const std::string& name) {
  return name;
}

void RenameFile(const std::string& from, const std::string& to) {
  if (FileFaultInjected(FileOp::kRename, from))
    ThrowIo("Erro ao renomear", from + " para " + to, ERROR_WRITE_FAULT);
  // A virus scanner or an indexer may hold a file for a moment right after it was written:
  // such a refusal is tried again for a few seconds before it counts.
  DWORD err = 0;
  for (int attempt = 0; attempt < 40; ++attempt) {
    if (MoveFileExW(Wide(from).c_str(), Wide(to).c_str(),
                    MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
      RecordNameChange(FileEvent::kRename, from, to);
      return;
    }
    err = GetLastError();
    if (err != ERROR_SHARING_VIOLATION && err != ERROR_ACCESS_DENIED && err != ERROR_LOCK_VIOLATION)
      break;
    Sleep(50 + 10 * attempt);
  }
  ThrowIo("Erro ao renomear", from + " para " + to, err);
}

bool RemoveFile(const std::string& path) {
  if (FileFaultInjected(FileOp::kRemove, path)) return false;
  if (!DeleteFileW(Wide(path).c_str())) return GetLastError() == ERROR_FILE_NOT_FOUND;
  RecordNameChange(FileEvent::kRemove, path);
  return true;
}

namespace {

HANDLE OpenForQuery(const std::string& path) {
  return CreateFileW(Wide(path).c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                     nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
}

}  // namespace

bool LinkFile(const std::string& existing, const std::string& link) {
  if (FileFaultInjected(FileOp::kLink, existing)) return false;
  if (!CreateHardLinkW(Wide(link).c_str(), Wide(existing).c_str(), nullptr)) return false;
  RecordNameChange(FileEvent::kLink, existing, link);
  return true;
}

// The path the system reaches `path` by, links followed; "" when it cannot say.
std::string FinalPath(const std::string& path) {
  HANDLE h = OpenForQuery(path);
  if (h == INVALID_HANDLE_VALUE) return "";
  std::wstring w(32768, L'\0');
  DWORD n = GetFinalPathNameByHandleW(h, w.data(), static_cast<DWORD>(w.size()), 0);
  CloseHandle(h);
  if (n == 0 || n >= w.size()) return "";
  w.resize(n);
  if (w.rfind(L"\\\\?\\UNC\\", 0) == 0) {
    w = L"\\\\" + w.substr(8);
  } else if (w.rfind(L"\\\\?\\", 0) == 0) {
    w = w.substr(4);
  }
  return Narrow(w);
}

std::string ResolveLinks(const std::string& path) {
  // A file that is no link lies, for the system, in its folder under its own name; anything
  // else (a symbolic link, including Wine's view of a POSIX one) is followed. Comparing with
  // the folder's own final path keeps mapped drives and the like as the operator named them.
  std::string file = FinalPath(path);
  if (file.empty()) return path;
  std::string dir = FinalPath(DirectoryOf(path).empty() ? "." : DirectoryOf(path));
  if (!dir.empty()) {
    std::string expected = dir + (dir.back() == '\\' ? "" : "\\") + NameOf(path);
    std::wstring a = Wide(expected), b = Wide(file);
    if (CompareStringOrdinal(a.data(), static_cast<int>(a.size()), b.data(),
                             static_cast<int>(b.size()), TRUE) == CSTR_EQUAL)
      return path;
  }
  return file;
}

bool SameFile(const std::string& a, const std::string& b) {
  BY_HANDLE_FILE_INFORMATION ia, ib;
  HANDLE ha = OpenForQuery(a);
  if (ha == INVALID_HANDLE_VALUE) return false;
  bool ok = GetFileInformationByHandle(ha, &ia);
  CloseHandle(ha);
  HANDLE hb = OpenForQuery(b);
  if (!ok || hb == INVALID_HANDLE_VALUE) return false;
  ok = GetFileInformationByHandle(hb, &ib);
  CloseHandle(hb);
  return ok && ia.dwVolumeSerialNumber == ib.dwVolumeSerialNumber &&
         ia.nFileIndexHigh == ib.nFileIndexHigh && ia.nFileIndexLow == ib.nFileIndexLow;
}

void CopyPermissions(const std::string& from, const std::string& to) {
  DWORD a = GetFileAttributesW(Wide(from).c_str());
  if (a == INVALID_FILE_ATTRIBUTES) return;
  SetFileAttributesW(Wide(to).c_str(), a & (FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_HIDDEN |
                                            FILE_ATTRIBUTE_SYSTEM | FILE_ATTRIBUTE_ARCHIVE));
}

void SyncDirectory(const std::string& dir) {
  // Renames are written through (MoveFileExW), and every file is flushed before it is renamed;
  // flushing the folder as well makes the names created, linked and removed in it durable
  // where the file system allows (NTFS). One that keeps no such flush for folders says so
  // with ERROR_INVALID_FUNCTION or ERROR_NOT_SUPPORTED: its renames were written through all
  // the same. Any other failure to open or flush the folder is a failed write.
  const std::string path = dir.empty() ? std::string(".") : dir;
  if (FileFaultInjected(FileOp::kSyncDirectory, path))
    ThrowIo("Erro ao gravar", path, ERROR_WRITE_FAULT);
  HANDLE h = CreateFileW(Wide(path).c_str(), GENERIC_READ | GENERIC_WRITE,
                         FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                         OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  if (h == INVALID_HANDLE_VALUE) ThrowIo("Erro ao gravar", path, GetLastError());
  if (!FlushFileBuffers(h)) {
    DWORD err = GetLastError();
    CloseHandle(h);
    if (err != ERROR_INVALID_FUNCTION && err != ERROR_NOT_SUPPORTED)
      ThrowIo("Erro ao gravar", path, err);
    return;
  }
  CloseHandle(h);
  RecordNameChange(FileEvent::kSyncDirectory, path);
}

std::string CurrentDirectory() {
  DWORD n = GetCurrentDirectoryW(0, nullptr);
  std::wstring w(n, L'\0');
  n = GetCurrentDirectoryW(n, w.data());
  w.resize(n);
  return Narrow(w);
}

std::string AbsolutePath(const std::string& path) {
  std::wstring w = Wide(path);
  DWORD n = GetFullPathNameW(w.c_str(), 0, nullptr, nullptr);
  if (n == 0) return path;
  std::wstring full(n, L'\0');
  n = GetFullPathNameW(w.c_str(), n, full.data(), nullptr);
  full.resize(n);
  return Narrow(full);
}

char NativeSeparator() {
  return '\\';
}

}  // namespace importador
