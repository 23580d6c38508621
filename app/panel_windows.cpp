/*
 * Every panel shares one window class, registered on first use with the default procedure. Each
 * instance then points its window at itself through GWLP_USERDATA and swaps in Panel::Proc. That
 * procedure paints the gradient and the panel's labels off-screen and hands messages to
 * TeBitBtn2::HandleParentMessage first. A failed creation leaves hwnd() null for the caller to
 * check.
 */
#include "app/panel_windows.h"

#include "wingui/ebotoes2_windows.h"
#include "wingui/office_look_windows.h"
#include "wingui/scoped_gdi_windows.h"

namespace importador {

namespace {

constexpr wchar_t kClass[] = L"ImportadorPanel";

void RegisterOnce() {
  static bool done = false;
  if (done) return;
  WNDCLASSEXW wc = {};
  wc.cbSize = sizeof wc;
  wc.style = CS_HREDRAW | CS_VREDRAW;
  wc.lpfnWndProc = DefWindowProcW;  // replaced below, so the class stays plain
  wc.hInstance = GetModuleHandleW(nullptr);
  wc.hCursor = LoadCursorW(nullptr, IDC_ARROW);
  wc.lpszClassName = kClass;
  RegisterClassExW(&wc);
  done = true;
}

}  // namespace

Panel::Panel(HWND parent, const RECT& bounds) {
  RegisterOnce();
  hwnd_ = CreateWindowExW(WS_EX_CONTROLPARENT, kClass, L"", WS_CHILD | WS_VISIBLE | WS_CLIPCHILDREN,
                          bounds.left, bounds.top, bounds.right - bounds.left,
                          bounds.bottom - bounds.top, parent, nullptr, GetModuleHandleW(nullptr),
                          nullptr);
  if (hwnd_ == nullptr) return;
  // Set before the procedure swap, so Proc finds its Panel from the first message it receives; the
  // messages of the creation itself went to DefWindowProcW.
  SetWindowLongPtrW(hwnd_, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
  SetWindowLongPtrW(hwnd_, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&Panel::Proc));
}

void Panel::Paint(HDC dc) {
  RECT r;
  GetClientRect(hwnd_, &r);
  PaintOfficeGradient(dc, r);
  SetBkMode(dc, TRANSPARENT);
  SetTextColor(dc, GetSysColor(COLOR_WINDOWTEXT));
  for (const PanelLabel& l : labels_) {
    SelectedObject font(dc, l.font);
    RECT b = l.bounds;
    // DT_NOCLIP lets text run past its bounds, and DT_NOPREFIX shows "&" as written.
    DrawTextW(dc, l.text.c_str(), -1, &b, DT_LEFT | DT_TOP | DT_NOPREFIX | DT_NOCLIP);
  }
}

LRESULT CALLBACK Panel::Proc(HWND hwnd, UINT msg, WPARAM wparam, LPARAM lparam) {
  auto* self = reinterpret_cast<Panel*>(GetWindowLongPtrW(hwnd, GWLP_USERDATA));
  LRESULT result = 0;
  if (TeBitBtn2::HandleParentMessage(msg, wparam, lparam, &result)) return result;
  switch (msg) {
    case WM_ERASEBKGND:
      // Nothing is erased here, because the paint covers the whole client area with the gradient.
      return 1;
    case WM_PAINT:
      // Off-screen, so labels never flicker over the gradient.
      PaintOffScreen(hwnd, [self](HDC dc, const RECT&) {
        if (self != nullptr) self->Paint(dc);
      });
      return 0;
    case WM_PRINTCLIENT:
      // Draws straight into the device context passed in wparam, without the off-screen buffer.
      if (self != nullptr) self->Paint(reinterpret_cast<HDC>(wparam));
      return 0;
  }
  return DefWindowProcW(hwnd, msg, wparam, lparam);
}

}  // namespace importador
