// Drawing facts and steps shared by the kit's windows and the program's. Window thread only.
#ifndef IMPORTADOR_WINGUI_DRAWING_WINDOWS_H_
#define IMPORTADOR_WINGUI_DRAWING_WINDOWS_H_

#include <windows.h>

namespace importador {

// The screen's dots per inch (96 where the system gives none): every size of the windows is
// scaled by it.
int ScreenDpi();

// The description of a 32-bit BGRA bitmap of `width` x `height` whose rows run top row first,
// as the glyphs' pixels are kept.
BITMAPINFO TopDown32BitInfo(int width, int height);

// Has the parent of `child` paint into `dc` what lies behind the child, for a control that is
// not a rectangle or draws on the parent's background; `dc` covers the child's client area.
void PaintParentBehind(HWND child, HDC dc);

}  // namespace importador

#endif  // IMPORTADOR_WINGUI_DRAWING_WINDOWS_H_
