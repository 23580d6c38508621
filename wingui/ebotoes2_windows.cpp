/*
 * Implements an owner-drawn push button that draws its own face, glyph and caption. The
 * constructor creates a BUTTON child with BS_OWNERDRAW and stores the object under a window
 * property, so FromHwnd can map a handle back to its button. The parent forwards WM_DRAWITEM and
 * WM_COMMAND to HandleParentMessage, which calls Draw or Click. Draw paints off-screen, and
 * DrawContents places the glyph and caption; PrepareGlyph caches the glyph's scaled and grey
 * pixels per image, so the pixels are rebuilt only when the image changes. TranslateKey turns
 * Alt+letter, Esc and Enter into BM_CLICK, which returns through the same BN_CLICKED path as a
 * mouse click.
 */
#include "wingui/ebotoes2_windows.h"

#include <uxtheme.h>
#include <vssym32.h>

#include <algorithm>

#include "platform/wide_windows.h"
#include "wingui/drawing_windows.h"
#include "wingui/scoped_gdi_windows.h"

namespace importador {

namespace {

// The property that holds each button's object pointer; any window without it makes FromHwnd
// return null.
constexpr wchar_t kProp[] = L"Importador.TeBitBtn2";

// Converts 96-DPI pixels to screen pixels with rounding, for example 90 at 144 DPI gives 135.
int Scale(int v, int dpi) {
  return MulDiv(v, dpi, 96);
}

// The pixels of a bitmap as 32-bit BGRA, top row first.
bool ReadPixels(HBITMAP bmp, int w, int h, std::vector<uint32_t>* out) {
  // Top-down 32-bit layout, so row 0 of `out` is the top row; the result is true only when
  // GetDIBits copied all h scan lines.
  BITMAPINFO bi = TopDown32BitInfo(w, h);
  out->assign(static_cast<size_t>(w) * h, 0);
  WindowDc screen(nullptr);
  return GetDIBits(screen.get(), bmp, 0, h, out->data(), &bi, DIB_RGB_COLORS) == h;
}

}  // namespace

Glyph LoadModuleGlyph(const char* resource_name) {
  HBITMAP bmp = LoadBitmapW(GetModuleHandleW(nullptr), Widen(resource_name).c_str());
  // A missing resource gives an empty Glyph, which PrepareGlyph treats as no picture.
  if (bmp == nullptr) return Glyph();
  BITMAP info = {};
  GetObjectW(bmp, sizeof info, &info);
  // The bitmap is deleted by DeleteObject once the last copy of the shared pointer goes.
  std::shared_ptr<void> image(bmp, [](void* p) { DeleteObject(static_cast<HBITMAP>(p)); });
  return Glyph(std::move(image), info.bmWidth, info.bmHeight, resource_name);
}

// props_ is initialised before CreateWindowExW runs, because the window's size comes from
// props_.Width() and props_.Height().
TeBitBtn2::TeBitBtn2(HWND parent, int x, int y, int dpi, HFONT font)
    : font_(font), dpi_(dpi), props_([dpi](const char* name) {
        // The larger image where the screen calls for it, else the kind's own; either way the
        // glyph keeps the kind's name.
        Glyph large = LoadModuleGlyph(GlyphResourceForDpi(name, dpi).c_str());
        // When there is no resource for this DPI, the loader falls back to the unscaled one.
        if (large.empty()) return LoadModuleGlyph(name);
        return large.WithName(name);
      }) {
  hwnd_ = CreateWindowExW(0, L"BUTTON", L"", WS_CHILD | WS_VISIBLE | WS_TABSTOP | BS_OWNERDRAW,
                          Scale(x, dpi), Scale(y, dpi), Scale(props_.Width(), dpi),
                          Scale(props_.Height(), dpi), parent, nullptr, GetModuleHandleW(nullptr),
                          nullptr);
  // On failure hwnd_ stays null: no property and no change callback are set, and the destructor
  // skips the window.
  if (hwnd_ == nullptr) return;
  // Until this property is set, FromHwnd returns null, so HandleParentMessage leaves any early
  // WM_DRAWITEM to the parent.
  SetPropW(hwnd_, kProp, this);
  SendMessageW(hwnd_, WM_SETFONT, reinterpret_cast<WPARAM>(font), FALSE);
  // Captures `this`; the class cannot be copied or moved, so the pointer stays valid for the
  // button's life.
  props_.changed = [this] {
    // The window text carries the accelerator for the system and for screen readers.
    SetWindowTextW(hwnd_, Widen(props_.Caption()).c_str());
    InvalidateRect(hwnd_, nullptr, TRUE);
  };
}

// The property is removed before DestroyWindow, so messages sent during destruction no longer
// reach this object. IsWindow covers a child window that was already destroyed along with its
// parent.
TeBitBtn2::~TeBitBtn2() {
  if (hwnd_ != nullptr && IsWindow(hwnd_)) {
    RemovePropW(hwnd_, kProp);
    DestroyWindow(hwnd_);
  }
}

TeBitBtn2* TeBitBtn2::FromHwnd(HWND hwnd) {
  return hwnd == nullptr ? nullptr : static_cast<TeBitBtn2*>(GetPropW(hwnd, kProp));
}

void TeBitBtn2::Click() {
  if (OnClick) OnClick();
}

// Static, so one call in the parent's procedure serves all its buttons. A control without the
// property, such as another owner-drawn control, returns false and is left to the parent.
bool TeBitBtn2::HandleParentMessage(UINT msg, WPARAM wparam, LPARAM lparam, LRESULT* result) {
  if (msg == WM_DRAWITEM) {
    auto* dis = reinterpret_cast<const DRAWITEMSTRUCT*>(lparam);
    TeBitBtn2* b = FromHwnd(dis->hwndItem);
    if (b == nullptr) return false;
    b->Draw(*dis);
    *result = TRUE;
    return true;
  }
  // For BN_CLICKED, lparam carries the control's handle.
  if (msg == WM_COMMAND && HIWORD(wparam) == BN_CLICKED) {
    TeBitBtn2* b = FromHwnd(reinterpret_cast<HWND>(lparam));
    if (b == nullptr) return false;
    b->Click();
    *result = 0;
    return true;
  }
  return false;
}

namespace {

// Passed to FindByKey through EnumChildWindows' LPARAM; found stays null when nothing matches.
struct KeySearch {
  const MSG* msg;
  TeBitBtn2* found;
};

// Hidden and disabled buttons never take a key.
bool Usable(HWND h) {
  return IsWindowVisible(h) && IsWindowEnabled(h);
}

// A value whose high word is zero makes CharLowerW lower that single character and return it in
// place of a pointer.
wchar_t Lower(wchar_t c) {
  return static_cast<wchar_t>(
      reinterpret_cast<uintptr_t>(CharLowerW(reinterpret_cast<LPWSTR>(static_cast<uintptr_t>(c)))));
}

// Returning FALSE stops the enumeration, so the first match in EnumChildWindows order wins, and
// grandchildren are searched too.
BOOL CALLBACK FindByKey(HWND h, LPARAM lp) {
  auto* s = reinterpret_cast<KeySearch*>(lp);
  TeBitBtn2* b = TeBitBtn2::FromHwnd(h);
  if (b == nullptr || !Usable(h)) return TRUE;
  bool match = false;
  if (s->msg->message == WM_SYSCHAR) {
    char32_t letter = AcceleratorOf(b->props().Caption());
    // Only a letter within one UTF-16 unit can match, because Lower works on a single wchar_t. A
    // value of 0 means the caption has no accelerator.
    match = letter != 0 && letter < 0x10000 &&
            Lower(static_cast<wchar_t>(letter)) == Lower(static_cast<wchar_t>(s->msg->wParam));
  } else if (s->msg->wParam == VK_ESCAPE) {
    match = b->props().Cancel();
  } else {
    match = b->props().Default();
  }
  if (match) {
    s->found = b;
    return FALSE;
  }
  return TRUE;
}

}  // namespace

bool TeBitBtn2::TranslateKey(HWND top, const MSG& msg) {
  // The key must be meant for `top` or one of its descendants. A disabled `top`, for example one
  // behind a modal window, takes no keys.
  if (top == nullptr || (msg.hwnd != top && !IsChild(top, msg.hwnd))) return false;
  if (!IsWindowEnabled(top)) return false;
  bool key = msg.message == WM_KEYDOWN && (msg.wParam == VK_ESCAPE || msg.wParam == VK_RETURN);
  // Any other message returns false, so the loop translates and dispatches it as usual.
  if (msg.message != WM_SYSCHAR && !key) return false;
  // Enter on a focused button of this kind presses that button rather than the default one.
  if (key && msg.wParam == VK_RETURN) {
    if (TeBitBtn2* focused = FromHwnd(GetFocus())) {
      SendMessageW(focused->hwnd_, BM_CLICK, 0, 0);
      return true;
    }
  }
  KeySearch search{&msg, nullptr};
  EnumChildWindows(top, FindByKey, reinterpret_cast<LPARAM>(&search));
  if (search.found == nullptr) return false;
  SendMessageW(search.found->hwnd_, BM_CLICK, 0, 0);
  return true;
}

// The cache is keyed on the image pointer. An empty glyph (null) matches the initial prepared_for_
// and returns at once. A failed read still records the image, so it is not retried until the image
// changes, and the sizes stay 0 so nothing is drawn.
void TeBitBtn2::PrepareGlyph() {
  const Glyph& g = props_.GetGlyph();
  if (g.image() == prepared_for_) return;
  prepared_for_ = g.image();
  pixels_.clear();
  disabled_pixels_.clear();
  glyph_size_w_ = glyph_size_h_ = 0;
  if (g.empty()) return;
  std::vector<uint32_t> src;
  const int w = g.width(), h = g.height();
  if (!ReadPixels(static_cast<HBITMAP>(g.image()), w, h, &src)) return;
  // Drawn at the nearest whole multiple of its size that the DPI allows: no blurred pixels.
  const int k = std::max(1, dpi_ / 96);
  glyph_size_w_ = w * k;
  glyph_size_h_ = h * k;
  // Row h-1 is the bottom row because the pixels are read top-down. The alpha byte is masked off
  // here and in each compare.
  const uint32_t transparent = src[static_cast<size_t>(h - 1) * w] & 0xFFFFFF;  // bottom-left
  pixels_.assign(static_cast<size_t>(glyph_size_w_) * glyph_size_h_, 0);
  disabled_pixels_ = pixels_;
  for (int y = 0; y < glyph_size_h_; y++) {
    for (int x = 0; x < glyph_size_w_; x++) {
      // Nearest neighbour: each source pixel becomes a k x k block.
      uint32_t c = src[static_cast<size_t>(y / k) * w + x / k] & 0xFFFFFF;
      if (c == transparent) continue;
      size_t at = static_cast<size_t>(y) * glyph_size_w_ + x;
      // Opaque pixels get alpha 255, where premultiplied equals plain colour. Transparent ones
      // stay all zero, which AlphaBlend leaves unpainted.
      pixels_[at] = 0xFF000000 | c;
      // Disabled: the picture's lightness, paled towards the button face, as a grey image.
      unsigned r = (c >> 16) & 0xFF, gg = (c >> 8) & 0xFF, b = c & 0xFF;
      // The weights sum to 100. Pure red (255,0,0) gives lum 76 and pale 96+47=143; black gives 96
      // and white 255, so the disabled greys stay within 96..255.
      unsigned lum = (r * 30 + gg * 59 + b * 11) / 100;
      unsigned pale = 96 + lum * 5 / 8;
      disabled_pixels_[at] = 0xFF000000 | (pale << 16) | (pale << 8) | pale;
    }
  }
}

namespace {

// What a button shows of its state, read once for a drawing.
struct Look {
  bool pressed, focused, disabled, defaulted, hide_focus, hide_accel;
};

Look LookOf(const DRAWITEMSTRUCT& dis, bool is_default) {
  Look l;
  l.pressed = (dis.itemState & ODS_SELECTED) != 0;
  l.focused = (dis.itemState & ODS_FOCUS) != 0;
  l.disabled = (dis.itemState & ODS_DISABLED) != 0;
  // A focused button takes the default frame, as well as the Default one.
  l.defaulted = l.focused || is_default;
  // The UI state hides focus rectangles and accelerator underlines until the keyboard has been
  // used.
  LRESULT ui = SendMessageW(dis.hwndItem, WM_QUERYUISTATE, 0, 0);
  l.hide_focus = (ui & UISF_HIDEFOCUS) != 0;
  l.hide_accel = (ui & UISF_HIDEACCEL) != 0;
  return l;
}

// The button's face and frame over all of `r`: the visual style's push button, else the
// classic raised one.
void DrawFace(HWND button, HDC dc, const RECT& r, const Look& look) {
  ThemeData theme(button, L"BUTTON");
  if (theme.get() != nullptr) {
    // Disabled wins over pressed, and pressed wins over default.
    int state = look.disabled    ? PBS_DISABLED
                : look.pressed   ? PBS_PRESSED
                : look.defaulted ? PBS_DEFAULTED
                                 : PBS_NORMAL;
    // The parent paints what shows through the rounded corners.
    if (IsThemeBackgroundPartiallyTransparent(theme.get(), BP_PUSHBUTTON, state)) {
      PaintParentBehind(button, dc);
    }
    DrawThemeBackground(theme.get(), dc, BP_PUSHBUTTON, state, &r, nullptr);
    return;
  }
  // The classic face: a defaulted button gets a 1-pixel black frame, and the rest is drawn inside
  // it.
  FillRect(dc, &r, GetSysColorBrush(COLOR_BTNFACE));
  RECT f = r;
  if (look.defaulted) {
    FrameRect(dc, &f, static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)));
    InflateRect(&f, -1, -1);
  }
  if (look.pressed) {
    // A classic button that is pressed shows a flat shadow frame instead of the raised 3-D edge.
    FrameRect(dc, &f, GetSysColorBrush(COLOR_BTNSHADOW));
  } else {
    DrawFrameControl(dc, &f, DFC_BUTTON, DFCS_BUTTONPUSH);
  }
}

// Premultiplied 32-bit `pixels` of `w` x `h`, blended onto `dc` with their corner at x, y.
void DrawPixels(HDC dc, int x, int y, int w, int h, const std::vector<uint32_t>& pixels) {
  BITMAPINFO bi = TopDown32BitInfo(w, h);
  void* bits = nullptr;
  // `pixels` must hold exactly w*h entries, since the copy writes pixels.size() values into the
  // DIB.
  OwnedBitmap dib(CreateDIBSection(dc, &bi, DIB_RGB_COLORS, &bits, nullptr, 0));
  if (!dib) return;
  std::copy(pixels.begin(), pixels.end(), static_cast<uint32_t*>(bits));
  MemoryDc source(dc);
  // The objects are destroyed in reverse order: the bitmap is deselected first, then the DC is
  // deleted, then the DIB.
  SelectedObject selected(source.get(), dib.get());
  // AC_SRC_ALPHA blends with each pixel's own alpha, which is why the pixels must be
  // premultiplied.
  BLENDFUNCTION blend = {AC_SRC_OVER, 0, 255, AC_SRC_ALPHA};
  AlphaBlend(dc, x, y, w, h, source.get(), 0, 0, w, h, blend);
}

// The caption in `r` in the font selected into `dc`; a disabled one engraved, as the system
// draws disabled text.
void DrawCaption(HDC dc, const std::wstring& caption, const RECT& r, UINT flags, bool disabled) {
  SetBkMode(dc, TRANSPARENT);
  RECT tr = r;
  // Engraved text: a highlight copy one pixel down and right, then grey text over it.
  if (disabled) {
    RECT hi = r;
    OffsetRect(&hi, 1, 1);
    SetTextColor(dc, GetSysColor(COLOR_BTNHIGHLIGHT));
    DrawTextW(dc, caption.c_str(), -1, &hi, flags);
    SetTextColor(dc, GetSysColor(COLOR_GRAYTEXT));
  } else {
    SetTextColor(dc, GetSysColor(COLOR_BTNTEXT));
  }
  DrawTextW(dc, caption.c_str(), -1, &tr, flags);
}

}  // namespace

void TeBitBtn2::DrawContents(HDC dc, const RECT& inside, bool disabled, bool hide_accel) {
  // The font is selected before measuring, so the measured size matches the drawn text.
  SelectedObject font(dc, font_);
  std::wstring caption = Widen(props_.Caption());
  UINT text_flags = DT_SINGLELINE | DT_LEFT | DT_TOP | (hide_accel ? DT_HIDEPREFIX : 0);
  RECT measured = {0, 0, 0, 0};
  // An empty caption measures 0x0 and is not drawn.
  if (!caption.empty()) DrawTextW(dc, caption.c_str(), -1, &measured, text_flags | DT_CALCRECT);
  const int cw = measured.right - measured.left, ch = measured.bottom - measured.top;

  // Must run before placement, because placement uses the glyph sizes this call sets.
  PrepareGlyph();
  // The offsets returned are relative to `inside` and are added to its corner below.
  ButtonPlacement p = PlaceGlyphAndCaption(inside.right - inside.left, inside.bottom - inside.top,
                                           glyph_size_w_, glyph_size_h_, cw, ch, props_.Layout(),
                                           props_.Spacing(), props_.Margin());
  if (!pixels_.empty()) {
    DrawPixels(dc, inside.left + p.glyph_x, inside.top + p.glyph_y, glyph_size_w_, glyph_size_h_,
               disabled ? disabled_pixels_ : pixels_);
  }
  if (!caption.empty()) {
    const int x = inside.left + p.caption_x, y = inside.top + p.caption_y;
    DrawCaption(dc, caption, RECT{x, y, x + cw, y + ch}, text_flags, disabled);
  }
}

void TeBitBtn2::Draw(const DRAWITEMSTRUCT& dis) {
  const Look look = LookOf(dis, props_.Default());
  const RECT& rc = dis.rcItem;
  // The off-screen bitmap starts at 0,0 while rcItem need not, so drawing uses r and CopyTo puts
  // the result back at rc.left, rc.top.
  const RECT r = {0, 0, rc.right - rc.left, rc.bottom - rc.top};
  // Off-screen, so the button never flickers while it is redrawn.
  OffScreen canvas(dis.hDC, r.right, r.bottom);
  DrawFace(hwnd_, canvas.dc(), r, look);
  // Inside the frame; a pressed button shows its contents one pixel down and right.
  RECT inside = r;
  // Two pixels are left for the frame.
  InflateRect(&inside, -2, -2);
  if (look.pressed) OffsetRect(&inside, 1, 1);
  DrawContents(canvas.dc(), inside, look.disabled, look.hide_accel);
  if (look.focused && !look.hide_focus) {
    RECT fr = r;
    // Inset by Scale(4)-1: 3 pixels at 96 DPI, 7 at 192.
    InflateRect(&fr, -Scale(4, dpi_) + 1, -Scale(4, dpi_) + 1);
    DrawFocusRect(canvas.dc(), &fr);
  }
  canvas.CopyTo(dis.hDC, rc.left, rc.top);
}

}  // namespace importador
