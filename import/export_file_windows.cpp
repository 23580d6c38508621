#include <windows.h>

#include "import/export_file.h"

namespace importador {

namespace {

std::wstring Widen(const std::string& utf8) {
  if (utf8.empty()) return std::wstring();
  int n = MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), nullptr, 0);
  std::wstring wide(static_cast<size_t>(n), L'\0');
  MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), wide.data(), n);
  return wide;
}

FileFailure FailureOf(DWORD error) {
  switch (error) {
    case ERROR_FILE_NOT_FOUND:
    case ERROR_PATH_NOT_FOUND:
      return FileFailure::kNotFound;
    case ERROR_ACCESS_DENIED:
      return FileFailure::kAccessDenied;
    default:
      return FileFailure::kOther;
  }
}

// Size and time of last change, to find a change while the file was read.
struct Stamp {
  uint64_t size = 0;
  FILETIME written = {};
  bool ok = false;
};

Stamp StampOf(HANDLE handle) {
  Stamp s;
  LARGE_INTEGER size;
  s.ok = GetFileSizeEx(handle, &size) && GetFileTime(handle, nullptr, nullptr, &s.written);
  s.size = s.ok ? static_cast<uint64_t>(size.QuadPart) : 0;
  return s;
}

class WindowsExportFile : public ExportFile {
 public:
  WindowsExportFile(std::string path, HANDLE handle, Stamp opened)
      : path_(std::move(path)), handle_(handle), size_(opened.size), opened_(opened) {}
  ~WindowsExportFile() override { CloseHandle(handle_); }

  size_t Read(char* buf, size_t n) override {
    // ReadFile takes a 32-bit count; callers read in chunks far below that.
    DWORD want = n > 0x40000000 ? 0x40000000 : static_cast<DWORD>(n);
    DWORD got = 0;
    if (!ReadFile(handle_, buf, want, &got, nullptr)) {
      DWORD error = GetLastError();
      if (error == ERROR_HANDLE_EOF) return 0;
      ThrowExportFileError(path_, FileFailure::kOther, static_cast<int>(error));
    }
    read_ += got;
    return got;
  }
  uint64_t Size() const override { return size_; }
  const std::string& path() const override { return path_; }

  // Open without write or delete sharing, the file cannot change while it is read here; the
  // check stays for file systems that do not keep to sharing modes (network shares).
  void CheckUnchanged(bool read_to_end) override {
    Stamp now = StampOf(handle_);
    bool same = now.ok && opened_.ok && now.size == opened_.size &&
                CompareFileTime(&now.written, &opened_.written) == 0 &&
                (!read_to_end || read_ == size_);
    if (!same) ThrowExportFileError(path_, FileFailure::kChanged, 0);
  }

 private:
  std::string path_;
  HANDLE handle_;
  uint64_t size_;
  Stamp opened_;
  uint64_t read_ = 0;
};

}  // namespace

std::unique_ptr<ExportFile> ExportFile::Open(const std::string& path) {
  DWORD attributes = GetFileAttributesW(Widen(path).c_str());
  if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0)
    ThrowExportFileError(path, FileFailure::kNotRegular, 0);
  HANDLE handle =
      CreateFileW(Widen(path).c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                  FILE_ATTRIBUTE_NORMAL | FILE_FLAG_SEQUENTIAL_SCAN, nullptr);
  if (handle == INVALID_HANDLE_VALUE) {
    DWORD error = GetLastError();
    ThrowExportFileError(path, FailureOf(error), static_cast<int>(error));
  }
  if (GetFileType(handle) != FILE_TYPE_DISK) {  // a pipe, a console, a device
    CloseHandle(handle);
    ThrowExportFileError(path, FileFailure::kNotRegular, 0);
  }
  return std::make_unique<WindowsExportFile>(path, handle, StampOf(handle));
}

}  // namespace importador
