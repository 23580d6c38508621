/*
 * Shows the common item dialog for the program's file choices. Ask goes through a FileChoice that
 * carries the last chosen path from one call to the next, while ChooseTableFile is a one-off
 * dialog for an existing .dbf. Both create the dialog through COM, so the calling thread must have
 * COM initialized, or creation fails and a runtime_error carries the HRESULT's text. A cancel
 * returns false, and any other failure of Show throws.
 */
#include "app/file_choice_windows.h"

#include <shobjidl.h>

#include <stdexcept>

#include "app/texts.h"
#include "platform/wide_windows.h"

namespace importador {

namespace {

// Holds one COM interface pointer, filled through &p by the call that creates or returns the
// object, and releases it when the scope ends, also when a throw leaves the function early.
template <typename T>
struct ComPtr {
  T* p = nullptr;
  ~ComPtr() {
    if (p != nullptr) p->Release();
  }
  T* operator->() const { return p; }
};

}  // namespace

bool FileChoice::Ask(HWND owner, const std::wstring& title, std::wstring* path) {
  ComPtr<IFileOpenDialog> dialog;
  HRESULT hr = CoCreateInstance(CLSID_FileOpenDialog, nullptr, CLSCTX_INPROC_SERVER,
                                IID_IFileOpenDialog, reinterpret_cast<void**>(&dialog.p));
  if (FAILED(hr)) throw std::runtime_error(FileDialogFailureText(hr));
  FILEOPENDIALOGOPTIONS options = 0;
  dialog->GetOptions(&options);
  // A name that names no file is given back, so that opening it reports it.
  options &= ~(FOS_FILEMUSTEXIST | FOS_PATHMUSTEXIST);
  dialog->SetOptions(options | FOS_FORCEFILESYSTEM);
  dialog->SetTitle(title.c_str());
  // Each later dialog opens with the path chosen last in its name box; before the first choice
  // nothing is preset.
  if (!last_path_.empty()) dialog->SetFileName(last_path_.c_str());
  hr = dialog->Show(owner);
  if (hr == HRESULT_FROM_WIN32(ERROR_CANCELLED)) return false;
  if (FAILED(hr)) throw std::runtime_error(FileDialogFailureText(hr));

  std::wstring chosen;
  ComPtr<IShellItem> item;
  if (SUCCEEDED(dialog->GetResult(&item.p))) {
    wchar_t* name = nullptr;
    if (SUCCEEDED(item->GetDisplayName(SIGDN_FILESYSPATH, &name))) {
      chosen = name;
      CoTaskMemFree(name);
    }
  }
  // Without a file-system result, as when the name typed names no file, the typed text is used
  // instead.
  if (chosen.empty()) {
    // What was typed, against the folder the dialog showed.
    wchar_t* typed = nullptr;
    if (SUCCEEDED(dialog->GetFileName(&typed)) && typed != nullptr) {
      chosen = typed;
      CoTaskMemFree(typed);
    }
    // A name counts as absolute when it starts with a drive (C:...) or a UNC prefix (\\); anything
    // else is joined to the dialog's folder, so dados.txt under C:\Exporta becomes
    // C:\Exporta\dados.txt.
    bool absolute =
        chosen.size() >= 2 && (chosen[1] == L':' || (chosen[0] == L'\\' && chosen[1] == L'\\'));
    ComPtr<IShellItem> folder;
    if (!chosen.empty() && !absolute && SUCCEEDED(dialog->GetFolder(&folder.p))) {
      wchar_t* dir = nullptr;
      if (SUCCEEDED(folder->GetDisplayName(SIGDN_FILESYSPATH, &dir))) {
        std::wstring d = dir;
        CoTaskMemFree(dir);
        if (!d.empty() && d.back() != L'\\') d += L'\\';
        chosen = d + chosen;
      }
    }
  }
  // Nothing chosen or typed is treated as a cancel and keeps the remembered path.
  if (chosen.empty()) return false;
  last_path_ = chosen;
  *path = chosen;
  return true;
}

bool ChooseTableFile(HWND owner, const std::wstring& title, std::wstring* path) {
  ComPtr<IFileOpenDialog> dialog;
  HRESULT hr = CoCreateInstance(CLSID_FileOpenDialog, nullptr, CLSCTX_INPROC_SERVER,
                                IID_IFileOpenDialog, reinterpret_cast<void**>(&dialog.p));
  if (FAILED(hr)) throw std::runtime_error(FileDialogFailureText(hr));
  FILEOPENDIALOGOPTIONS options = 0;
  dialog->GetOptions(&options);
  // Here the dialog itself refuses a file or folder that does not exist before it returns.
  dialog->SetOptions(options | FOS_FORCEFILESYSTEM | FOS_FILEMUSTEXIST | FOS_PATHMUSTEXIST);
  dialog->SetTitle(title.c_str());
  const std::wstring tables = Widen(kTableFilterName);
  const COMDLG_FILTERSPEC filter[] = {{tables.c_str(), L"*.dbf"}};
  dialog->SetFileTypes(1, filter);
  hr = dialog->Show(owner);
  if (hr == HRESULT_FROM_WIN32(ERROR_CANCELLED)) return false;
  if (FAILED(hr)) throw std::runtime_error(FileDialogFailureText(hr));
  ComPtr<IShellItem> item;
  // A result without a file-system path is treated as a cancel.
  if (FAILED(dialog->GetResult(&item.p))) return false;
  wchar_t* name = nullptr;
  if (FAILED(item->GetDisplayName(SIGDN_FILESYSPATH, &name))) return false;
  *path = name;
  CoTaskMemFree(name);
  return true;
}

}  // namespace importador
