// The kind button as a window: an owner-drawn push button that places its glyph and caption by
// the rules of kit/ebotoes2.h. Window thread only.
#ifndef IMPORTADOR_WINGUI_EBOTOES2_WINDOWS_H_
#define IMPORTADOR_WINGUI_EBOTOES2_WINDOWS_H_

#include <windows.h>

#include <functional>
#include <vector>

#include "wingui/ebotoes2.h"

namespace importador {

// Loads a glyph with LoadBitmapW from the program's own module.
Glyph LoadModuleGlyph(const char* resource_name);

class TeBitBtn2 {
 public:
  // A new button, 90x44 at 96 DPI, at (x, y) in the parent (96-DPI pixels); everything is
  // scaled by dpi/96. The parent passes WM_DRAWITEM and WM_COMMAND on (HandleParentMessage).
  TeBitBtn2(HWND parent, int x, int y, int dpi, HFONT font);
  ~TeBitBtn2();
  TeBitBtn2(const TeBitBtn2&) = delete;
  TeBitBtn2& operator=(const TeBitBtn2&) = delete;

  TeBitBtn2Props& props() { return props_; }
  HWND hwnd() const { return hwnd_; }

  // What a click does; the owning window's handler.
  std::function<void()> OnClick;

  // For the parent's window procedure: draws or clicks a kind button; true when handled.
  static bool HandleParentMessage(UINT msg, WPARAM wparam, LPARAM lparam, LRESULT* result);
  // For the message loop of `top`: Alt with a caption's letter, Esc for a Cancel button and
  // Enter for the focused or default button press the button. True when the key was used.
  static bool TranslateKey(HWND top, const MSG& msg);
  static TeBitBtn2* FromHwnd(HWND hwnd);

 private:
  void Draw(const DRAWITEMSTRUCT& dis);
  // The glyph and the caption, placed within `inside` by the kind's rules.
  void DrawContents(HDC dc, const RECT& inside, bool disabled, bool hide_accel);
  void PrepareGlyph();
  void Click();

  HWND hwnd_ = nullptr;
  HFONT font_;
  int dpi_;
  TeBitBtn2Props props_;
  // The glyph as premultiplied 32-bit pixels at the drawn size, and its disabled look.
  std::vector<uint32_t> pixels_, disabled_pixels_;
  int glyph_size_w_ = 0, glyph_size_h_ = 0;
  const void* prepared_for_ = nullptr;
};

}  // namespace importador

#endif  // IMPORTADOR_WINGUI_EBOTOES2_WINDOWS_H_
