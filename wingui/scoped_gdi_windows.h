// Owners of GDI handles and device contexts: each gives back what it holds when its scope
// ends, so that no drawing step can leak a handle, nor leave a device context holding an
// object that is about to be deleted. Window thread only, as the drawing they serve.
#ifndef IMPORTADOR_WINGUI_SCOPED_GDI_WINDOWS_H_
#define IMPORTADOR_WINGUI_SCOPED_GDI_WINDOWS_H_

#include <windows.h>
// After windows.h, whose types it uses.
#include <uxtheme.h>

#include <utility>

namespace importador {

// A font, bitmap, brush or pen of our own, deleted with DeleteObject. Movable, so that a
// function can make one and hand it over; never copied, so it is deleted once.
template <typename Handle>
class GdiObject {
 public:
  GdiObject() = default;
  explicit GdiObject(Handle h) : h_(h) {}
  ~GdiObject() { Reset(); }
  GdiObject(GdiObject&& other) noexcept : h_(std::exchange(other.h_, nullptr)) {}
  GdiObject& operator=(GdiObject&& other) noexcept {
    if (this != &other) {
      Reset();
      h_ = std::exchange(other.h_, nullptr);
    }
    return *this;
  }
  GdiObject(const GdiObject&) = delete;
  GdiObject& operator=(const GdiObject&) = delete;

  Handle get() const { return h_; }
  explicit operator bool() const { return h_ != nullptr; }

 private:
  void Reset() {
    if (h_ != nullptr) DeleteObject(h_);
    h_ = nullptr;
  }

  Handle h_ = nullptr;
};

using OwnedFont = GdiObject<HFONT>;
using OwnedBitmap = GdiObject<HBITMAP>;
using OwnedBrush = GdiObject<HBRUSH>;
using OwnedPen = GdiObject<HPEN>;

// Selects a font, bitmap, brush or pen into a device context for the scope, then puts back the
// one it replaced: an object may only be deleted once no device context holds it. (Not for
// regions: SelectObject copies a region and returns no handle to put back.)
class SelectedObject {
 public:
  SelectedObject(HDC dc, HGDIOBJ object) : dc_(dc), old_(SelectObject(dc, object)) {}
  ~SelectedObject() { SelectObject(dc_, old_); }
  SelectedObject(const SelectedObject&) = delete;
  SelectedObject& operator=(const SelectedObject&) = delete;

 private:
  HDC dc_;
  HGDIOBJ old_;
};

// A memory device context compatible with `like` (CreateCompatibleDC, DeleteDC).
class MemoryDc {
 public:
  explicit MemoryDc(HDC like) : dc_(CreateCompatibleDC(like)) {}
  ~MemoryDc() {
    if (dc_ != nullptr) DeleteDC(dc_);
  }
  MemoryDc(const MemoryDc&) = delete;
  MemoryDc& operator=(const MemoryDc&) = delete;

  HDC get() const { return dc_; }

 private:
  HDC dc_;
};

// The device context of a window's client area, or of the screen for a null window (GetDC,
// ReleaseDC).
class WindowDc {
 public:
  explicit WindowDc(HWND hwnd) : hwnd_(hwnd), dc_(GetDC(hwnd)) {}
  ~WindowDc() {
    if (dc_ != nullptr) ReleaseDC(hwnd_, dc_);
  }
  WindowDc(const WindowDc&) = delete;
  WindowDc& operator=(const WindowDc&) = delete;

  HDC get() const { return dc_; }

 private:
  HWND hwnd_;
  HDC dc_;
};

// The painting of a WM_PAINT (BeginPaint, EndPaint): EndPaint is owed whatever happens, or the
// window is sent WM_PAINT again and again.
class PaintDc {
 public:
  explicit PaintDc(HWND hwnd) : hwnd_(hwnd), dc_(BeginPaint(hwnd, &ps_)) {}
  ~PaintDc() { EndPaint(hwnd_, &ps_); }
  PaintDc(const PaintDc&) = delete;
  PaintDc& operator=(const PaintDc&) = delete;

  HDC get() const { return dc_; }

 private:
  HWND hwnd_;
  PAINTSTRUCT ps_ = {};
  HDC dc_;
};

// A bitmap of `width` x `height` compatible with `target`, selected into a memory device
// context for drawing off-screen; CopyTo puts it on `target` in one go, so nothing flickers.
class OffScreen {
 public:
  OffScreen(HDC target, int width, int height)
      : width_(width),
        height_(height),
        dc_(target),
        bitmap_(CreateCompatibleBitmap(target, width, height)),
        selected_(dc_.get(), bitmap_.get()) {}
  OffScreen(const OffScreen&) = delete;
  OffScreen& operator=(const OffScreen&) = delete;

  HDC dc() const { return dc_.get(); }
  void CopyTo(HDC target, int x, int y) const {
    BitBlt(target, x, y, width_, height_, dc_.get(), 0, 0, SRCCOPY);
  }

 private:
  // In this order: the bitmap is put out of the context before it is deleted, and the context
  // deleted last.
  int width_, height_;
  MemoryDc dc_;
  OwnedBitmap bitmap_;
  SelectedObject selected_;
};

// The visual style's data for a class of controls (OpenThemeData, CloseThemeData); null when
// visual styles are off.
class ThemeData {
 public:
  ThemeData(HWND hwnd, const wchar_t* class_list) : theme_(OpenThemeData(hwnd, class_list)) {}
  ~ThemeData() {
    if (theme_ != nullptr) CloseThemeData(theme_);
  }
  ThemeData(const ThemeData&) = delete;
  ThemeData& operator=(const ThemeData&) = delete;

  HTHEME get() const { return theme_; }

 private:
  HTHEME theme_;
};

}  // namespace importador

#endif  // IMPORTADOR_WINGUI_SCOPED_GDI_WINDOWS_H_
