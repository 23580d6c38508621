// The office look of the maker's windows: panels in a soft light-blue gradient.
#ifndef IMPORTADOR_WINGUI_OFFICE_LOOK_WINDOWS_H_
#define IMPORTADOR_WINGUI_OFFICE_LOOK_WINDOWS_H_

#include <windows.h>

#include <functional>

#include "wingui/scoped_gdi_windows.h"

namespace importador {

// Light blue at the top deepening a little towards the bottom, a darker line along the top.
void PaintOfficeGradient(HDC dc, const RECT& r);

// Tahoma at `points` for a screen of `dpi` dots per inch, the maker's window font.
OwnedFont Tahoma(int points, int dpi);

// Handles WM_PAINT for `hwnd` through an off-screen bitmap, so that nothing flickers: `paint`
// draws the whole client area `client` into `dc`.
void PaintOffScreen(HWND hwnd, const std::function<void(HDC dc, const RECT& client)>& paint);

}  // namespace importador

#endif  // IMPORTADOR_WINGUI_OFFICE_LOOK_WINDOWS_H_
