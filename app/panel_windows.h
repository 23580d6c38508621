// A panel with the office look: a soft light-blue gradient, labels drawn on it, kind buttons
// on it. Window thread only.
#ifndef IMPORTADOR_APP_PANEL_WINDOWS_H_
#define IMPORTADOR_APP_PANEL_WINDOWS_H_

#include <windows.h>

#include <string>
#include <vector>

namespace importador {

struct PanelLabel {
  RECT bounds;  // in the panel, device pixels
  std::wstring text;
  HFONT font;
};

class Panel {
 public:
  // `bounds` in the parent's client area, device pixels.
  Panel(HWND parent, const RECT& bounds);
  Panel(const Panel&) = delete;
  Panel& operator=(const Panel&) = delete;

  HWND hwnd() const { return hwnd_; }
  void AddLabel(PanelLabel label) { labels_.push_back(std::move(label)); }

 private:
  static LRESULT CALLBACK Proc(HWND hwnd, UINT msg, WPARAM wparam, LPARAM lparam);
  void Paint(HDC dc);

  HWND hwnd_ = nullptr;
  std::vector<PanelLabel> labels_;
};

}  // namespace importador

#endif  // IMPORTADOR_APP_PANEL_WINDOWS_H_
