/*
 * Provides the shared look of the panels: a vertical light-blue gradient with a darker top line, a
 * Tahoma font sized for the screen's DPI, and flicker-free painting that draws into an off-screen
 * bitmap and copies the whole client area to the window in one BitBlt.
 */
#include "wingui/office_look_windows.h"

#include "wingui/scoped_gdi_windows.h"

namespace importador {

void PaintOfficeGradient(HDC dc, const RECT& r) {
  TRIVERTEX v[2] = {};
  v[0].x = r.left;
  v[0].y = r.top;
  // TRIVERTEX colours are 16-bit, so each 8-bit value is shifted up by 8.
  v[0].Red = 0xE3 << 8;
  v[0].Green = 0xEF << 8;
  v[0].Blue = 0xFF << 8;
  v[1].x = r.right;
  v[1].y = r.bottom;
  v[1].Red = 0xC2 << 8;
  v[1].Green = 0xD9 << 8;
  v[1].Blue = 0xF5 << 8;
  // Vertex 0 is the upper-left corner and vertex 1 the lower-right.
  GRADIENT_RECT g = {0, 1};
  GradientFill(dc, v, 2, &g, 1, GRADIENT_FILL_RECT_V);
  OwnedPen pen(CreatePen(PS_SOLID, 1, RGB(0x8D, 0xB2, 0xE3)));
  SelectedObject selected(dc, pen.get());
  MoveToEx(dc, r.left, r.top, nullptr);
  LineTo(dc, r.right, r.top);
}

OwnedFont Tahoma(int points, int dpi) {
  // A negative height asks for that character height in pixels: 8 points at 96 DPI gives -11.
  return OwnedFont(CreateFontW(-MulDiv(points, dpi, 72), 0, 0, 0, FW_NORMAL, FALSE, FALSE, FALSE,
                               DEFAULT_CHARSET, OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS,
                               DEFAULT_QUALITY, DEFAULT_PITCH | FF_SWISS, L"Tahoma"));
}

void PaintOffScreen(HWND hwnd, const std::function<void(HDC dc, const RECT& client)>& paint) {
  PaintDc screen(hwnd);
  RECT r;
  GetClientRect(hwnd, &r);
  OffScreen canvas(screen.get(), r.right, r.bottom);
  paint(canvas.dc(), r);
  canvas.CopyTo(screen.get(), 0, 0);
}

}  // namespace importador
