#include "wingui/ebotoes2_windows.h"

#include <uxtheme.h>
#include <vssym32.h>

#include <algorithm>

#include "platform/wide_windows.h"

namespace importador {

namespace {

constexpr wchar_t kProp[] = L"Importador.TeBitBtn2";

int Scale(int v, int dpi) {
  return MulDiv(v, dpi, 96);
}

// The pixels of a bitmap as 32-bit BGRA, top row first.
bool ReadPixels(HBITMAP bmp, int w, int h, std::vector<uint32_t>* out) {
  BITMAPINFO bi = {};
  bi.bmiHeader.biSize = sizeof(bi.bmiHeader);
  bi.bmiHeader.biWidth = w;
  bi.bmiHeader.biHeight = -h;
  bi.bmiHeader.biPlanes = 1;
  bi.bmiHeader.biBitCount = 32;
  bi.bmiHeader.biCompression = BI_RGB;
  out->assign(static_cast<size_t>(w) * h, 0);
  HDC dc = GetDC(nullptr);
  int rows = GetDIBits(dc, bmp, 0, h, out->data(), &bi, DIB_RGB_COLORS);
  ReleaseDC(nullptr, dc);
  return rows == h;
}

}  // namespace

Glyph LoadModuleGlyph(const char* resource_name) {
  HBITMAP bmp = LoadBitmapW(GetModuleHandleW(nullptr), Widen(resource_name).c_str());
  if (bmp == nullptr) return Glyph();
  BITMAP info = {};
  GetObjectW(bmp, sizeof info, &info);
  std::shared_ptr<void> image(bmp, [](void* p) { DeleteObject(static_cast<HBITMAP>(p)); });
  return Glyph(std::move(image), info.bmWidth, info.bmHeight, resource_name);
}

TeBitBtn2::TeBitBtn2(HWND parent, int x, int y, int dpi, HFONT font)
    : font_(font), dpi_(dpi), props_([dpi](const char* name) {
        // The larger image where the screen calls for it, else the kind's own; either way the
        // glyph keeps the kind's name.
        Glyph large = LoadModuleGlyph(GlyphResourceForDpi(name, dpi).c_str());
        if (large.empty()) return LoadModuleGlyph(name);
        return large.WithName(name);
      }) {
  hwnd_ = CreateWindowExW(0, L"BUTTON", L"", WS_CHILD | WS_VISIBLE | WS_TABSTOP | BS_OWNERDRAW,
                          Scale(x, dpi), Scale(y, dpi), Scale(props_.Width(), dpi),
                          Scale(props_.Height(), dpi), parent, nullptr, GetModuleHandleW(nullptr),
                          nullptr);
  if (hwnd_ == nullptr) return;
  SetPropW(hwnd_, kProp, this);
  SendMessageW(hwnd_, WM_SETFONT, reinterpret_cast<WPARAM>(font), FALSE);
  props_.changed = [this] {
    // The window text carries the accelerator for the system and for screen readers.
    SetWindowTextW(hwnd_, Widen(props_.Caption()).c_str());
    InvalidateRect(hwnd_, nullptr, TRUE);
  };
}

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

bool TeBitBtn2::HandleParentMessage(UINT msg, WPARAM wparam, LPARAM lparam, LRESULT* result) {
  if (msg == WM_DRAWITEM) {
    auto* dis = reinterpret_cast<const DRAWITEMSTRUCT*>(lparam);
    TeBitBtn2* b = FromHwnd(dis->hwndItem);
    if (b == nullptr) return false;
    b->Draw(*dis);
    *result = TRUE;
    return true;
  }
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

struct KeySearch {
  const MSG* msg;
  TeBitBtn2* found;
};

bool Usable(HWND h) {
  return IsWindowVisible(h) && IsWindowEnabled(h);
}

wchar_t Lower(wchar_t c) {
  return static_cast<wchar_t>(
      reinterpret_cast<uintptr_t>(CharLowerW(reinterpret_cast<LPWSTR>(static_cast<uintptr_t>(c)))));
}

BOOL CALLBACK FindByKey(HWND h, LPARAM lp) {
  auto* s = reinterpret_cast<KeySearch*>(lp);
  TeBitBtn2* b = TeBitBtn2::FromHwnd(h);
  if (b == nullptr || !Usable(h)) return TRUE;
  bool match = false;
  if (s->msg->message == WM_SYSCHAR) {
    char32_t letter = AcceleratorOf(b->props().Caption());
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
  if (top == nullptr || (msg.hwnd != top && !IsChild(top, msg.hwnd))) return false;
  if (!IsWindowEnabled(top)) return false;
  bool key = msg.message == WM_KEYDOWN && (msg.wParam == VK_ESCAPE || msg.wParam == VK_RETURN);
  if (msg.message != WM_SYSCHAR && !key) return false;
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
  const uint32_t transparent = src[static_cast<size_t>(h - 1) * w] & 0xFFFFFF;  // bottom-left
  pixels_.assign(static_cast<size_t>(glyph_size_w_) * glyph_size_h_, 0);
  disabled_pixels_ = pixels_;
  for (int y = 0; y < glyph_size_h_; y++) {
    for (int x = 0; x < glyph_size_w_; x++) {
      uint32_t c = src[static_cast<size_t>(y / k) * w + x / k] & 0xFFFFFF;
      if (c == transparent) continue;
      size_t at = static_cast<size_t>(y) * glyph_size_w_ + x;
      pixels_[at] = 0xFF000000 | c;
      // Disabled: the picture's lightness, paled towards the button face, as a grey image.
      unsigned r = (c >> 16) & 0xFF, gg = (c >> 8) & 0xFF, b = c & 0xFF;
      unsigned lum = (r * 30 + gg * 59 + b * 11) / 100;
      unsigned pale = 96 + lum * 5 / 8;
      disabled_pixels_[at] = 0xFF000000 | (pale << 16) | (pale << 8) | pale;
    }
  }
}

void TeBitBtn2::Draw(const DRAWITEMSTRUCT& dis) {
  HDC dc = dis.hDC;
  RECT rc = dis.rcItem;
  const bool pressed = (dis.itemState & ODS_SELECTED) != 0;
  const bool focused = (dis.itemState & ODS_FOCUS) != 0;
  const bool disabled = (dis.itemState & ODS_DISABLED) != 0;
  const bool defaulted = focused || props_.Default();
  LRESULT ui = SendMessageW(hwnd_, WM_QUERYUISTATE, 0, 0);
  const bool hide_focus = (ui & UISF_HIDEFOCUS) != 0;
  const bool hide_accel = (ui & UISF_HIDEACCEL) != 0;

  // Off-screen, so the button never flickers while it is redrawn.
  const int w = rc.right - rc.left, h = rc.bottom - rc.top;
  HDC mem = CreateCompatibleDC(dc);
  HBITMAP canvas = CreateCompatibleBitmap(dc, w, h);
  HGDIOBJ old_canvas = SelectObject(mem, canvas);
  RECT r = {0, 0, w, h};

  HTHEME theme = OpenThemeData(hwnd_, L"BUTTON");
  if (theme != nullptr) {
    int state = disabled    ? PBS_DISABLED
                : pressed   ? PBS_PRESSED
                : defaulted ? PBS_DEFAULTED
                            : PBS_NORMAL;
    if (IsThemeBackgroundPartiallyTransparent(theme, BP_PUSHBUTTON, state)) {
      // The parent paints what shows through the rounded corners.
      POINT origin = {0, 0};
      MapWindowPoints(hwnd_, GetParent(hwnd_), &origin, 1);
      SetViewportOrgEx(mem, -origin.x, -origin.y, nullptr);
      SendMessageW(GetParent(hwnd_), WM_PRINTCLIENT, reinterpret_cast<WPARAM>(mem), PRF_CLIENT);
      SetViewportOrgEx(mem, 0, 0, nullptr);
    }
    DrawThemeBackground(theme, mem, BP_PUSHBUTTON, state, &r, nullptr);
    CloseThemeData(theme);
  } else {
    FillRect(mem, &r, GetSysColorBrush(COLOR_BTNFACE));
    RECT f = r;
    if (defaulted) {
      FrameRect(mem, &f, static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)));
      InflateRect(&f, -1, -1);
    }
    if (pressed) {
      FrameRect(mem, &f, GetSysColorBrush(COLOR_BTNSHADOW));
    } else {
      DrawFrameControl(mem, &f, DFC_BUTTON, DFCS_BUTTONPUSH);
    }
  }

  // Inside the frame; a pressed button shows its contents one pixel down and right.
  RECT inside = r;
  InflateRect(&inside, -2, -2);
  if (pressed) OffsetRect(&inside, 1, 1);

  HGDIOBJ old_font = SelectObject(mem, font_);
  std::wstring caption = Widen(props_.Caption());
  UINT text_flags = DT_SINGLELINE | DT_LEFT | DT_TOP | (hide_accel ? DT_HIDEPREFIX : 0);
  RECT measured = {0, 0, 0, 0};
  if (!caption.empty()) DrawTextW(mem, caption.c_str(), -1, &measured, text_flags | DT_CALCRECT);
  const int cw = measured.right - measured.left, ch = measured.bottom - measured.top;

  PrepareGlyph();
  ButtonPlacement p = PlaceGlyphAndCaption(inside.right - inside.left, inside.bottom - inside.top,
                                           glyph_size_w_, glyph_size_h_, cw, ch, props_.Layout(),
                                           props_.Spacing(), props_.Margin());

  if (!pixels_.empty()) {
    const std::vector<uint32_t>& px = disabled ? disabled_pixels_ : pixels_;
    BITMAPINFO bi = {};
    bi.bmiHeader.biSize = sizeof(bi.bmiHeader);
    bi.bmiHeader.biWidth = glyph_size_w_;
    bi.bmiHeader.biHeight = -glyph_size_h_;
    bi.bmiHeader.biPlanes = 1;
    bi.bmiHeader.biBitCount = 32;
    bi.bmiHeader.biCompression = BI_RGB;
    void* bits = nullptr;
    HBITMAP dib = CreateDIBSection(mem, &bi, DIB_RGB_COLORS, &bits, nullptr, 0);
    if (dib != nullptr) {
      std::copy(px.begin(), px.end(), static_cast<uint32_t*>(bits));
      HDC gdc = CreateCompatibleDC(mem);
      HGDIOBJ old = SelectObject(gdc, dib);
      BLENDFUNCTION blend = {AC_SRC_OVER, 0, 255, AC_SRC_ALPHA};
      AlphaBlend(mem, inside.left + p.glyph_x, inside.top + p.glyph_y, glyph_size_w_, glyph_size_h_,
                 gdc, 0, 0, glyph_size_w_, glyph_size_h_, blend);
      SelectObject(gdc, old);
      DeleteDC(gdc);
      DeleteObject(dib);
    }
  }

  if (!caption.empty()) {
    SetBkMode(mem, TRANSPARENT);
    RECT tr = {inside.left + p.caption_x, inside.top + p.caption_y, 0, 0};
    tr.right = tr.left + cw;
    tr.bottom = tr.top + ch;
    if (disabled) {
      RECT hi = tr;
      OffsetRect(&hi, 1, 1);
      SetTextColor(mem, GetSysColor(COLOR_BTNHIGHLIGHT));
      DrawTextW(mem, caption.c_str(), -1, &hi, text_flags);
      SetTextColor(mem, GetSysColor(COLOR_GRAYTEXT));
    } else {
      SetTextColor(mem, GetSysColor(COLOR_BTNTEXT));
    }
    DrawTextW(mem, caption.c_str(), -1, &tr, text_flags);
  }
  SelectObject(mem, old_font);

  if (focused && !hide_focus) {
    RECT fr = r;
    InflateRect(&fr, -Scale(4, dpi_) + 1, -Scale(4, dpi_) + 1);
    DrawFocusRect(mem, &fr);
  }

  BitBlt(dc, rc.left, rc.top, w, h, mem, 0, 0, SRCCOPY);
  SelectObject(mem, old_canvas);
  DeleteObject(canvas);
  DeleteDC(mem);
}

}  // namespace importador
