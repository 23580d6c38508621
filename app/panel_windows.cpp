#include "app/panel_windows.h"

#include "kit/ebotoes2_windows.h"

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

// The office look: light blue at the top deepening a little towards the bottom, a darker
// line along the top edge.
void FillGradient(HDC dc, const RECT& r) {
  TRIVERTEX v[2] = {};
  v[0].x = r.left;
  v[0].y = r.top;
  v[0].Red = 0xE3 << 8;
  v[0].Green = 0xEF << 8;
  v[0].Blue = 0xFF << 8;
  v[1].x = r.right;
  v[1].y = r.bottom;
  v[1].Red = 0xC2 << 8;
  v[1].Green = 0xD9 << 8;
  v[1].Blue = 0xF5 << 8;
  GRADIENT_RECT g = {0, 1};
  GradientFill(dc, v, 2, &g, 1, GRADIENT_FILL_RECT_V);
  HPEN pen = CreatePen(PS_SOLID, 1, RGB(0x8D, 0xB2, 0xE3));
  HGDIOBJ old = SelectObject(dc, pen);
  MoveToEx(dc, r.left, r.top, nullptr);
  LineTo(dc, r.right, r.top);
  SelectObject(dc, old);
  DeleteObject(pen);
}

}  // namespace

Panel::Panel(HWND parent, const RECT& bounds) {
  RegisterOnce();
  hwnd_ = CreateWindowExW(WS_EX_CONTROLPARENT, kClass, L"", WS_CHILD | WS_VISIBLE | WS_CLIPCHILDREN,
                          bounds.left, bounds.top, bounds.right - bounds.left,
                          bounds.bottom - bounds.top, parent, nullptr, GetModuleHandleW(nullptr),
                          nullptr);
  if (hwnd_ == nullptr) return;
  SetWindowLongPtrW(hwnd_, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
  SetWindowLongPtrW(hwnd_, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&Panel::Proc));
}

void Panel::Paint(HDC dc) {
  RECT r;
  GetClientRect(hwnd_, &r);
  FillGradient(dc, r);
  SetBkMode(dc, TRANSPARENT);
  SetTextColor(dc, GetSysColor(COLOR_WINDOWTEXT));
  for (const PanelLabel& l : labels_) {
    HGDIOBJ old = SelectObject(dc, l.font);
    RECT b = l.bounds;
    DrawTextW(dc, l.text.c_str(), -1, &b, DT_LEFT | DT_TOP | DT_NOPREFIX | DT_NOCLIP);
    SelectObject(dc, old);
  }
}

LRESULT CALLBACK Panel::Proc(HWND hwnd, UINT msg, WPARAM wparam, LPARAM lparam) {
  auto* self = reinterpret_cast<Panel*>(GetWindowLongPtrW(hwnd, GWLP_USERDATA));
  LRESULT result = 0;
  if (TeBitBtn2::HandleParentMessage(msg, wparam, lparam, &result)) return result;
  switch (msg) {
    case WM_ERASEBKGND:
      return 1;
    case WM_PAINT: {
      PAINTSTRUCT ps;
      HDC dc = BeginPaint(hwnd, &ps);
      RECT r;
      GetClientRect(hwnd, &r);
      // Off-screen, so labels never flicker over the gradient.
      HDC mem = CreateCompatibleDC(dc);
      HBITMAP bmp = CreateCompatibleBitmap(dc, r.right, r.bottom);
      HGDIOBJ old = SelectObject(mem, bmp);
      if (self != nullptr) self->Paint(mem);
      BitBlt(dc, 0, 0, r.right, r.bottom, mem, 0, 0, SRCCOPY);
      SelectObject(mem, old);
      DeleteObject(bmp);
      DeleteDC(mem);
      EndPaint(hwnd, &ps);
      return 0;
    }
    case WM_PRINTCLIENT:
      if (self != nullptr) self->Paint(reinterpret_cast<HDC>(wparam));
      return 0;
  }
  return DefWindowProcW(hwnd, msg, wparam, lparam);
}

}  // namespace importador
