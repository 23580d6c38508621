#include "app/undo_windows.h"

#include <chrono>
#include <exception>
#include <future>

#include "app/Principal.h"
#include "app/messages.h"
#include "app/undo_choice.h"
#include "kit/thread.h"
#include "platform/wide_windows.h"
#include "tables/table.h"

namespace importador {

namespace {

constexpr int kListId = 100;

struct Choice {
  const std::vector<UndoCandidate>* candidates;
  int chosen = -1;
};

INT_PTR CALLBACK ChoiceProc(HWND dialog, UINT msg, WPARAM wparam, LPARAM lparam) {
  auto* choice = reinterpret_cast<Choice*>(GetWindowLongPtrW(dialog, DWLP_USER));
  switch (msg) {
    case WM_INITDIALOG: {
      SetWindowLongPtrW(dialog, DWLP_USER, lparam);
      choice = reinterpret_cast<Choice*>(lparam);
      HWND list = GetDlgItem(dialog, kListId);
      int widest = 0;
      HDC dc = GetDC(list);
      HGDIOBJ old = SelectObject(dc, reinterpret_cast<HFONT>(SendMessageW(list, WM_GETFONT, 0, 0)));
      for (const UndoCandidate& c : *choice->candidates) {
        std::wstring line = Widen(UndoListLine(c));
        SendMessageW(list, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(line.c_str()));
        SIZE size;
        if (GetTextExtentPoint32W(dc, line.c_str(), static_cast<int>(line.size()), &size))
          widest = std::max<int>(widest, size.cx);
      }
      SelectObject(dc, old);
      ReleaseDC(list, dc);
      SendMessageW(list, LB_SETHORIZONTALEXTENT, widest + 8, 0);
      SendMessageW(list, LB_SETCURSEL, 0, 0);
      return TRUE;
    }
    case WM_COMMAND:
      if (LOWORD(wparam) == IDOK || (LOWORD(wparam) == kListId && HIWORD(wparam) == LBN_DBLCLK)) {
        choice->chosen = static_cast<int>(SendDlgItemMessageW(dialog, kListId, LB_GETCURSEL, 0, 0));
        EndDialog(dialog, IDOK);
        return TRUE;
      }
      if (LOWORD(wparam) == IDCANCEL) {
        EndDialog(dialog, IDCANCEL);
        return TRUE;
      }
      break;
  }
  return FALSE;
}

int Ask(HWND owner, const std::string& text, UINT icon, UINT default_button) {
  return MessageBoxW(owner, Widen(text).c_str(), ApplicationTitleW().c_str(),
                     MB_YESNO | icon | default_button);
}

// Runs the undo on a thread of its own (on Windows the kept files are copied back, which may
// take a while for a large table) while the windows keep repainting.
// What was undone, and what the swap could not do besides (Table::commit_note).
struct Undone {
  UndoStatus status;
  std::string note;
};

Undone UndoOffThread(HWND owner, const std::string& table, bool force) {
  auto done = StartTask([table, force] {
    Table t("tabela", {});
    t.TableName = table;
    t.Open({.Exclusive = true});
    UndoStatus status = t.UndoLastImport(force);
    return Undone{status, t.commit_note()};
  });
  EnableWindow(owner, FALSE);
  while (done.wait_for(std::chrono::milliseconds(0)) != std::future_status::ready) {
    MsgWaitForMultipleObjects(0, nullptr, FALSE, 50, QS_ALLINPUT);
    MSG msg;
    while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
      if (msg.message == WM_QUIT) {
        PostQuitMessage(static_cast<int>(msg.wParam));  // for the main loop, once done
        break;
      }
      TranslateMessage(&msg);
      DispatchMessageW(&msg);
    }
  }
  EnableWindow(owner, TRUE);
  return done.get();
}

}  // namespace

void OfferUndo(HWND owner, const std::vector<std::string>& tables) {
  std::vector<UndoCandidate> candidates = UndoCandidates(tables);
  if (candidates.empty()) {
    MessageBoxW(owner, L"Nenhuma tabela tem uma importação anterior que possa ser desfeita.",
                L"Information", MB_OK | MB_ICONINFORMATION);
    return;
  }
  Choice choice{&candidates};
  if (DialogBoxParamW(GetModuleHandleW(nullptr), L"DESFAZER", owner, ChoiceProc,
                      reinterpret_cast<LPARAM>(&choice)) != IDOK ||
      choice.chosen < 0 || choice.chosen >= static_cast<int>(candidates.size()))
    return;
  const UndoCandidate& c = candidates[static_cast<size_t>(choice.chosen)];
  if (!c.status.refusal.empty() && !c.status.only_changed_since) {
    MessageBoxW(owner, Widen(ErrorBoxText(c.status.refusal, "", 0, "")).c_str(),
                ApplicationTitleW().c_str(), MB_OK | MB_ICONSTOP);
    return;
  }
  if (Ask(owner, UndoQuestion(c), MB_ICONQUESTION, MB_DEFBUTTON1) != IDYES) return;
  // Insisting loses what another program wrote since: asked for on its own, No by default.
  bool force = c.status.only_changed_since;
  if (force && Ask(owner, UndoChangedQuestion(c), MB_ICONWARNING, MB_DEFBUTTON2) != IDYES) return;
  try {
    Undone undone = UndoOffThread(owner, c.table, force);
    std::string text = UndoDoneText(c.table, undone.status);
    if (!undone.note.empty()) text += "\n\n" + undone.note;
    MessageBoxW(owner, Widen(text).c_str(), L"Information", MB_OK | MB_ICONINFORMATION);
  } catch (const std::exception& e) {
    MessageBoxW(owner, Widen(ErrorBoxText(e.what(), "", 0, "")).c_str(),
                ApplicationTitleW().c_str(), MB_OK | MB_ICONSTOP);
  }
}

}  // namespace importador
