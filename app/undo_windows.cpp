/*
 * Shows the DESFAZER dialog, whose owner-drawn list gives each entry the height of its wrapped
 * text. Its Choice comes back through DWLP_USER; from it OfferUndo takes either a listed candidate
 * or a table picked by hand. After refusals and one or two Yes/No questions, the undo runs on a
 * task thread. Meanwhile a local message loop keeps the windows painting, with the owner disabled.
 * The result, plus any note from the swap, is shown in a box.
 */
#include "app/undo_windows.h"

#include <algorithm>
#include <chrono>
#include <exception>
#include <future>

#include "app/Principal.h"
#include "app/file_choice_windows.h"
#include "app/texts.h"
#include "app/undo_choice.h"
#include "kit/thread.h"
#include "platform/file.h"
#include "platform/wide_windows.h"
#include "tables/table/table.h"
#include "wingui/scoped_gdi_windows.h"

namespace importador {

namespace {

// Ids of the controls that ChoiceProc and OfferUndo look up in the DESFAZER dialog.
constexpr int kLabelId = 99;
constexpr int kListId = 100;
constexpr int kOtherId = 101;
constexpr int kItemPadding = 3;  // pixels above and below each entry's lines

// Filled by ChoiceProc and read by OfferUndo. candidates is borrowed from OfferUndo for the
// dialog's life. chosen is the list selection when OK or a double-click ends the dialog, and stays
// -1 otherwise. other is set instead when the "Outra tabela..." button ends it.
struct Choice {
  std::vector<UndoCandidate>* candidates;
  int chosen = -1;
  bool other = false;  // "Outra tabela..." pressed
};

// Each entry wraps within the list's width, so that its whole text shows without a
// horizontal scroll bar.
constexpr UINT kTextFlags = DT_LEFT | DT_WORDBREAK | DT_NOPREFIX | DT_EDITCONTROL;

// Reads an entry's text back from the list. The buffer is sized for the terminating null that
// LB_GETTEXT writes, then cut to the length it reports, or emptied on LB_ERR, e.g. an index past
// the end.
std::wstring ItemText(HWND list, int index) {
  LRESULT n = SendMessageW(list, LB_GETTEXTLEN, static_cast<WPARAM>(index), 0);
  if (n == LB_ERR) return L"";
  std::wstring text(static_cast<size_t>(n) + 1, L'\0');
  n = SendMessageW(list, LB_GETTEXT, static_cast<WPARAM>(index),
                   reinterpret_cast<LPARAM>(text.data()));
  text.resize(n == LB_ERR ? 0 : static_cast<size_t>(n));
  return text;
}

// Lays out the entry's text with the list's font in the client width less 6 pixels each side, the
// same rectangle DrawItem draws in, then adds 3 pixels above and below. For example, two 16-pixel
// lines give 32 + 6 = 38. The height is capped at 255.
void MeasureItem(HWND dialog, MEASUREITEMSTRUCT* m) {
  HWND list = GetDlgItem(dialog, kListId);
  RECT r;
  GetClientRect(list, &r);
  r.left += kItemPadding * 2;
  r.right -= kItemPadding * 2;
  std::wstring text = ItemText(list, static_cast<int>(m->itemID));
  WindowDc dc(list);
  SelectedObject font(dc.get(), reinterpret_cast<HFONT>(SendMessageW(list, WM_GETFONT, 0, 0)));
  // With DT_CALCRECT nothing is drawn; only r.bottom is moved to the bottom of the wrapped text.
  DrawTextW(dc.get(), text.c_str(), -1, &r, kTextFlags | DT_CALCRECT);
  m->itemHeight = static_cast<UINT>(std::min<LONG>(255, r.bottom - r.top + 2 * kItemPadding));
}

void DrawItem(const DRAWITEMSTRUCT* d) {
  // An itemID of -1 is sent when the list has no entries, and nothing is painted then.
  if (d->itemID == static_cast<UINT>(-1)) return;
  const bool selected = (d->itemState & ODS_SELECTED) != 0;
  FillRect(d->hDC, &d->rcItem, GetSysColorBrush(selected ? COLOR_HIGHLIGHT : COLOR_WINDOW));
  // Transparent, so the text lies on the background just filled rather than on its own box.
  SetBkMode(d->hDC, TRANSPARENT);
  SetTextColor(d->hDC, GetSysColor(selected ? COLOR_HIGHLIGHTTEXT : COLOR_WINDOWTEXT));
  RECT r = d->rcItem;
  // Insets the text 6 pixels sideways and 3 vertically, matching what MeasureItem reserved.
  InflateRect(&r, -kItemPadding * 2, -kItemPadding);
  std::wstring text = ItemText(d->hwndItem, static_cast<int>(d->itemID));
  DrawTextW(d->hDC, text.c_str(), -1, &r, kTextFlags);
  // A line between entries, which run over two lines or more.
  RECT rule = d->rcItem;
  rule.top = rule.bottom - 1;
  FillRect(d->hDC, &rule, GetSysColorBrush(COLOR_BTNFACE));
  // The focus rectangle covers the whole item, rule included.
  if ((d->itemState & ODS_FOCUS) != 0) DrawFocusRect(d->hDC, &d->rcItem);
}

INT_PTR CALLBACK ChoiceProc(HWND dialog, UINT msg, WPARAM wparam, LPARAM lparam) {
  auto* choice = reinterpret_cast<Choice*>(GetWindowLongPtrW(dialog, DWLP_USER));
  switch (msg) {
    case WM_INITDIALOG: {
      // Stored so that every later message finds the Choice.
      SetWindowLongPtrW(dialog, DWLP_USER, lparam);
      choice = reinterpret_cast<Choice*>(lparam);
      HWND list = GetDlgItem(dialog, kListId);
      // OfferUndo takes the selected index as an index into candidates, so the entries go in in
      // the same order.
      for (const UndoCandidate& c : *choice->candidates) {
        std::wstring line = Widen(UndoListLine(c));
        SendMessageW(list, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(line.c_str()));
      }
      const bool empty = choice->candidates->empty();
      SetDlgItemTextW(dialog, kLabelId,
                      Widen(empty ? kUndoEmptyListLabel : kUndoListLabel).c_str());
      // With no entries, OK stays disabled; only the other-table button or Cancel can end the
      // dialog.
      EnableWindow(GetDlgItem(dialog, IDOK), !empty);
      if (empty) {
        // Enter then picks a table by hand.
        SendMessageW(dialog, DM_SETDEFID, kOtherId, 0);
        SetFocus(GetDlgItem(dialog, kOtherId));
        // FALSE because focus was set by hand; TRUE would let the dialog move it to its first
        // control.
        return FALSE;
      }
      // The first entry starts selected, so Enter undoes it; returning TRUE lets the system set
      // the focus.
      SendMessageW(list, LB_SETCURSEL, 0, 0);
      return TRUE;
    }
    case WM_MEASUREITEM:
      if (wparam == kListId) {
        MeasureItem(dialog, reinterpret_cast<MEASUREITEMSTRUCT*>(lparam));
        // A dialog procedure returns a message's own result through DWLP_MSGRESULT.
        SetWindowLongPtrW(dialog, DWLP_MSGRESULT, TRUE);
        return TRUE;
      }
      break;
    case WM_DRAWITEM:
      if (wparam == kListId) {
        DrawItem(reinterpret_cast<const DRAWITEMSTRUCT*>(lparam));
        SetWindowLongPtrW(dialog, DWLP_MSGRESULT, TRUE);
        return TRUE;
      }
      break;
    case WM_COMMAND:
      // OK counts only when there are entries, and a double-click also chooses. LB_GETCURSEL gives
      // -1 when nothing is selected, which OfferUndo treats as no choice.
      if ((LOWORD(wparam) == IDOK && !choice->candidates->empty()) ||
          (LOWORD(wparam) == kListId && HIWORD(wparam) == LBN_DBLCLK)) {
        choice->chosen = static_cast<int>(SendDlgItemMessageW(dialog, kListId, LB_GETCURSEL, 0, 0));
        EndDialog(dialog, IDOK);
        return TRUE;
      }
      // Also ends with IDOK; OfferUndo tells the two outcomes apart by choice.other.
      if (LOWORD(wparam) == kOtherId) {
        choice->other = true;
        EndDialog(dialog, IDOK);
        return TRUE;
      }
      // Escape and the close box arrive as IDCANCEL.
      if (LOWORD(wparam) == IDCANCEL) {
        EndDialog(dialog, IDCANCEL);
        return TRUE;
      }
      break;
  }
  return FALSE;
}

// Returns IDYES or IDNO; the box is captioned with the application title, as the error boxes are.
int Ask(HWND owner, const std::string& text, UINT icon, UINT default_button) {
  return MessageBoxW(owner, Widen(text).c_str(), ApplicationTitleW().c_str(),
                     MB_YESNO | icon | default_button);
}

void ShowRefusal(HWND owner, const std::string& text) {
  // Goes through ErrorBoxText with no file, line or field, so a refusal reads like any other error
  // box.
  MessageBoxW(owner, Widen(ErrorBoxText(text, "", 0, "")).c_str(), ApplicationTitleW().c_str(),
              MB_OK | MB_ICONSTOP);
}

// Runs the undo on a thread of its own (on Windows the kept files are copied back, which may
// take a while for a large table) while the windows keep repainting.
// What was undone, and what the swap could not do besides (Table::commit_note).
struct Undone {
  UndoStatus status;
  std::string note;
};

// Polls the task without blocking, and between polls waits at most 50 ms or until input arrives,
// then dispatches everything queued. The owner stays disabled so that no second command starts
// meanwhile. done.get() hands back the task's result.
Undone UndoOffThread(HWND owner, const std::string& table, bool force) {
  // table and force are captured by value, so the task's thread holds its own copies.
  auto done = StartTask([table, force] {
    Table t("tabela", {});
    t.TableName = table;
    t.Open({.Exclusive = true});
    UndoStatus status = t.UndoLastImport(force);
    return Undone{status, t.commit_note()};
  });
  EnableWindow(owner, FALSE);
  while (done.wait_for(std::chrono::milliseconds(0)) != std::future_status::ready) {
    // With no handles, this only sleeps until input arrives or 50 ms pass.
    MsgWaitForMultipleObjects(0, nullptr, FALSE, 50, QS_ALLINPUT);
    MSG msg;
    while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
      if (msg.message == WM_QUIT) {
        PostQuitMessage(static_cast<int>(msg.wParam));  // for the main loop, once done
        // Messages after WM_QUIT stay queued until the next pass of the outer loop.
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

// Leads from the dialog to a candidate. A listed one has its index checked against candidates; a
// hand-picked one is inspected afresh and refused when no previous generation is kept. A refusal
// stops everything unless it is only an only_changed_since one, which instead leads to a second
// question, No by default, whose Yes sets force. Failures of the picker and of the undo are both
// shown as refusals.
void OfferUndo(HWND owner, const std::vector<std::string>& tables) {
  std::vector<UndoCandidate> candidates = UndoCandidates(tables);
  Choice choice{&candidates};
  if (DialogBoxParamW(GetModuleHandleW(nullptr), L"DESFAZER", owner, ChoiceProc,
                      reinterpret_cast<LPARAM>(&choice)) != IDOK)
    return;
  UndoCandidate c;
  if (choice.other) {
    std::wstring picked;
    try {
      if (!ChooseTableFile(owner, Widen(kUndoOtherTableTitle), &picked)) return;
    } catch (const std::exception& e) {
      ShowRefusal(owner, e.what());
      return;
    }
    // Made absolute, as UndoCandidates stores its paths, so the texts name it the same way.
    c.table = AbsolutePath(Narrow(picked));
    c.status = InspectUndo(c.table);
    if (!c.status.available) {
      ShowRefusal(owner, c.status.refusal);
      return;
    }
  } else {
    // chosen is -1 when nothing was selected.
    if (choice.chosen < 0 || choice.chosen >= static_cast<int>(candidates.size())) return;
    c = candidates[static_cast<size_t>(choice.chosen)];
  }
  // A refusal kept with only_changed_since set is not final: the second question below decides.
  if (!c.status.refusal.empty() && !c.status.only_changed_since) {
    ShowRefusal(owner, c.status.refusal);
    return;
  }
  if (Ask(owner, UndoQuestion(c), MB_ICONQUESTION, MB_DEFBUTTON1) != IDYES) return;
  // Insisting loses what another program wrote since: asked for on its own, No by default.
  bool force = c.status.only_changed_since;
  if (force && Ask(owner, UndoChangedQuestion(c), MB_ICONWARNING, MB_DEFBUTTON2) != IDYES) return;
  try {
    Undone undone = UndoOffThread(owner, c.table, force);
    std::string text = UndoDoneText(c.table, undone.status);
    // The swap's note follows the result after an empty line.
    if (!undone.note.empty()) text += "\n\n" + undone.note;
    MessageBoxW(owner, Widen(text).c_str(), Widen(kUndoCaption).c_str(),
                MB_OK | MB_ICONINFORMATION);
  } catch (const std::exception& e) {
    ShowRefusal(owner, e.what());
  }
}

}  // namespace importador
