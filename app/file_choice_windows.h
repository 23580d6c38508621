// The one file-choice dialog of the program: the common item dialog, all files listed, nothing
// preset but the path chosen last, which every later dialog shows in its name box.
// Window thread only.
#ifndef IMPORTADOR_APP_FILE_CHOICE_WINDOWS_H_
#define IMPORTADOR_APP_FILE_CHOICE_WINDOWS_H_

#include <windows.h>

#include <string>

namespace importador {

class FileChoice {
 public:
  // Shows the dialog titled `title`, owned by `owner`. False when the operator cancels, which
  // leaves the remembered path as it was. A typed name of a file that does not exist comes
  // back as typed (made absolute against the dialog's folder).
  bool Ask(HWND owner, const std::wstring& title, std::wstring* path);

 private:
  std::wstring last_path_;  // the full path chosen last; empty before the first choice
};

// A dialog of its own, titled `title`, for picking a table (.dbf) that must exist: the undo's
// "Outra tabela...". False when the operator cancels.
bool ChooseTableFile(HWND owner, const std::wstring& title, std::wstring* path);

}  // namespace importador

#endif  // IMPORTADOR_APP_FILE_CHOICE_WINDOWS_H_
