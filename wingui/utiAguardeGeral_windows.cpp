/*
 * Implements the wait window on top of the global WaitState. MostraAguarde passes each call to
 * WaitState::Show, and the returned Change decides whether the single TfrmAguarde is created,
 * updated through Apply, or deleted. The form shows a centred message label, a version label, a
 * progress bar whose fill follows the state's position, and a kind Cancel button whose click sets
 * the state's cancel flag. A 3-second timer first dispatches waiting system messages, then
 * advances the bar. g_owner, g_state and g_form are plain globals with no locking.
 */
#include "wingui/utiAguardeGeral_windows.h"

#include <memory>
#include <vector>

#include "platform/wide_windows.h"
#include "wingui/drawing_windows.h"
#include "wingui/ebotoes2_windows.h"
#include "wingui/office_look_windows.h"
#include "wingui/scoped_gdi_windows.h"

namespace importador {

namespace {

constexpr wchar_t kFormClass[] = L"TfrmAguarde";
constexpr wchar_t kLabelClass[] = L"TLabel";
constexpr UINT_PTR kTimerId = 1;
// A full bar cycle of 11 ticks takes 33 seconds.
constexpr UINT kTimerInterval = 3000;
// There is no WS_SYSMENU, so the caption has no close box. WS_CLIPCHILDREN keeps the form's
// painting off its labels and button.
constexpr DWORD kStyle = WS_POPUP | WS_CAPTION | WS_THICKFRAME | WS_CLIPCHILDREN;
constexpr DWORD kExStyle = WS_EX_TOOLWINDOW;

// A label drawn on its parent's background: the parent paints what is behind it.
struct LabelLook {
  // Stored in the label's GWLP_USERDATA; the form owns it, so it must outlive the label window.
  HFONT font;
  bool centred;  // both ways and wrapped; else one line from the top left
};

// look stays null until the creator sets GWLP_USERDATA, and until then only the parent's
// background is painted.
LRESULT CALLBACK LabelProc(HWND hwnd, UINT msg, WPARAM wparam, LPARAM lparam) {
  auto* look = reinterpret_cast<LabelLook*>(GetWindowLongPtrW(hwnd, GWLP_USERDATA));
  switch (msg) {
    // All painting happens in WM_PAINT over the parent's background, so erasing is skipped to
    // avoid flicker.
    case WM_ERASEBKGND:
      return 1;
    case WM_SETTEXT: {
      LRESULT r = DefWindowProcW(hwnd, msg, wparam, lparam);
      // Repaints so that new text shows at once.
      InvalidateRect(hwnd, nullptr, FALSE);
      return r;
    }
    case WM_PAINT:
      PaintOffScreen(hwnd, [hwnd, look](HDC mem, const RECT& r) {
        PaintParentBehind(hwnd, mem);
        if (look != nullptr) {
          // One extra character for the terminator; the string is then trimmed to the count
          // actually copied.
          std::wstring text(static_cast<size_t>(GetWindowTextLengthW(hwnd)) + 1, L'\0');
          text.resize(static_cast<size_t>(
              GetWindowTextW(hwnd, text.data(), static_cast<int>(text.size()))));
          SelectedObject font(mem, look->font);
          SetBkMode(mem, TRANSPARENT);
          SetTextColor(mem, GetSysColor(COLOR_WINDOWTEXT));
          if (look->centred) {
            RECT m = r;
            DrawTextW(mem, text.c_str(), -1, &m,
                      DT_CENTER | DT_WORDBREAK | DT_NOPREFIX | DT_CALCRECT);
            RECT t = r;
            // The client rect starts at 0, so r.bottom is its height. For example, 137 high with
            // 40 of text moves the top down by 48.
            t.top += (r.bottom - (m.bottom - m.top)) / 2;
            DrawTextW(mem, text.c_str(), -1, &t, DT_CENTER | DT_WORDBREAK | DT_NOPREFIX);
          } else {
            RECT t = r;
            DrawTextW(mem, text.c_str(), -1, &t, DT_LEFT | DT_SINGLELINE | DT_NOPREFIX);
          }
        }
      });
      return 0;
  }
  return DefWindowProcW(hwnd, msg, wparam, lparam);
}

void FillSolid(HDC dc, const RECT& r, COLORREF colour) {
  OwnedBrush brush(CreateSolidBrush(colour));
  FillRect(dc, &r, brush.get());
}

// The form's window and its children; one exists while the state is up, reached through g_form.
class TfrmAguarde {
 public:
  TfrmAguarde(HWND owner);
  ~TfrmAguarde();
  HWND hwnd() const { return hwnd_; }
  void Apply(const WaitState& state);

 private:
  static LRESULT CALLBACK Proc(HWND hwnd, UINT msg, WPARAM wparam, LPARAM lparam);
  LRESULT Handle(UINT msg, WPARAM wparam, LPARAM lparam);
  void FormCreate();
  void tmr1Timer();
  void Paint(HDC dc);
  int S(int v) const { return MulDiv(v, dpi_, 96); }

  HWND hwnd_ = nullptr;
  int dpi_ = 96;
  // Declared as members, these fonts are deleted only after the destructor has destroyed the
  // windows that use them.
  OwnedFont font_, message_font_, bar_font_;
  // Their addresses go into the labels' GWLP_USERDATA, so the form stays where it was allocated.
  LabelLook message_look_{}, version_look_{};
  HWND lblAguarde_ = nullptr, lblVersao_ = nullptr;
  std::unique_ptr<TeBitBtn2> btnCancelar_;
  // Starts at 16,178 in 96-DPI units, 521 wide, with a height taken from bar_font_.
  RECT bar_ = {};  // progres, in the client area
  std::wstring bar_text_;
  // Guards tmr1Timer against re-entry while it dispatches messages.
  bool ticking_ = false;
};

HWND g_owner = nullptr;
WaitState g_state;
TfrmAguarde* g_form = nullptr;  // the window up, if any

void RegisterClasses() {
  // Registration happens once per process. The label class has no background brush, and the form
  // class starts with DefWindowProcW until the constructor subclasses it.
  static bool done = false;
  if (done) return;
  WNDCLASSEXW wc = {};
  wc.cbSize = sizeof wc;
  wc.hInstance = GetModuleHandleW(nullptr);
  wc.hCursor = LoadCursorW(nullptr, IDC_ARROW);
  wc.lpfnWndProc = LabelProc;
  wc.lpszClassName = kLabelClass;
  RegisterClassExW(&wc);
  wc.lpfnWndProc = DefWindowProcW;
  wc.hbrBackground = GetSysColorBrush(COLOR_BTNFACE);
  wc.lpszClassName = kFormClass;
  RegisterClassExW(&wc);
  done = true;
}

TfrmAguarde::TfrmAguarde(HWND owner) {
  RegisterClasses();
  dpi_ = ScreenDpi();
  font_ = Tahoma(8, dpi_);
  message_font_ = Tahoma(25, dpi_);
  bar_font_ = Tahoma(10, dpi_);

  // A 554 x 260 client area in 96-DPI units, grown by AdjustWindowRectEx to the window's outer
  // size.
  RECT frame = {0, 0, S(554), S(260)};
  AdjustWindowRectEx(&frame, kStyle, FALSE, kExStyle);
  const int w = frame.right - frame.left, h = frame.bottom - frame.top;
  MONITORINFO mi = {};
  mi.cbSize = sizeof mi;
  // The window is centred on the work area of the owner's monitor, or of the primary one.
  GetMonitorInfoW(MonitorFromWindow(owner, MONITOR_DEFAULTTOPRIMARY), &mi);
  const RECT& work = mi.rcWork;
  hwnd_ = CreateWindowExW(kExStyle, kFormClass, L"Aguarde", kStyle,
                          work.left + (work.right - work.left - w) / 2,
                          work.top + (work.bottom - work.top - h) / 2, w, h, owner, nullptr,
                          GetModuleHandleW(nullptr), nullptr);
  if (hwnd_ == nullptr) return;
  // GWLP_USERDATA is set before the procedure is swapped, so the first message through Proc finds
  // the object.
  SetWindowLongPtrW(hwnd_, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
  SetWindowLongPtrW(hwnd_, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&TfrmAguarde::Proc));
  SendMessageW(hwnd_, WM_SETFONT, reinterpret_cast<WPARAM>(font_.get()), FALSE);

  message_look_ = {message_font_.get(), true};
  version_look_ = {font_.get(), false};
  HINSTANCE instance = GetModuleHandleW(nullptr);
  lblAguarde_ = CreateWindowExW(0, kLabelClass, L"", WS_CHILD | WS_VISIBLE, S(16), S(16), S(521),
                                S(137), hwnd_, nullptr, instance, nullptr);
  SetWindowLongPtrW(lblAguarde_, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(&message_look_));
  // Starts 1 x 1; FormCreate resizes it to the version text's extent.
  lblVersao_ = CreateWindowExW(0, kLabelClass, L"", WS_CHILD | WS_VISIBLE, S(424), S(210), 1, 1,
                               hwnd_, nullptr, instance, nullptr);
  SetWindowLongPtrW(lblVersao_, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(&version_look_));

  // The bar's height follows from its font, as the platform's bar sizes itself.
  TEXTMETRICW tm = {};
  {
    WindowDc dc(hwnd_);
    SelectedObject font(dc.get(), bar_font_.get());
    GetTextMetricsW(dc.get(), &tm);
  }
  bar_ = {S(16), S(178), S(16 + 521), S(178) + tm.tmHeight + S(6)};

  // These coordinates are in 96-DPI units because the button scales them itself.
  btnCancelar_ = std::make_unique<TeBitBtn2>(hwnd_, 224, 209, dpi_, font_.get());
  btnCancelar_->props().SetKindPersonalizado(eCancelar);
  // Hidden until Apply shows it for a state with cancel_button.
  ShowWindow(btnCancelar_->hwnd(), SW_HIDE);
  btnCancelar_->OnClick = [] { g_state.CancelPressed(); };

  FormCreate();
}

TfrmAguarde::~TfrmAguarde() {
  if (hwnd_ != nullptr && IsWindow(hwnd_)) {
    // The timer is killed first so that no WM_TIMER arrives during teardown.
    KillTimer(hwnd_, kTimerId);  // FormClose
    ShowWindow(hwnd_, SW_HIDE);
    // The button's window is destroyed while its parent still exists.
    btnCancelar_.reset();
    // Cleared so that Proc hands the messages of destruction to DefWindowProcW instead of this
    // object.
    SetWindowLongPtrW(hwnd_, GWLP_USERDATA, 0);
    DestroyWindow(hwnd_);
  }
  // The fonts, members, are deleted after this, when no window uses them any more.
}

void TfrmAguarde::FormCreate() {
  SetForegroundWindow(hwnd_);
  std::wstring version = Widen(VersionLabel(VersaoExecutavel()));
  SetWindowTextW(lblVersao_, version.c_str());
  SIZE size = {};
  {
    WindowDc dc(lblVersao_);
    SelectedObject font(dc.get(), font_.get());
    GetTextExtentPoint32W(dc.get(), version.c_str(), static_cast<int>(version.size()), &size);
  }
  SetWindowPos(lblVersao_, nullptr, 0, 0, size.cx, size.cy, SWP_NOMOVE | SWP_NOZORDER);
  std::wstring exe = ExecutablePath();
  // With no separator in the path, find_last_of gives npos, and npos+1 wraps to 0, so the whole
  // path is used.
  bar_text_ = Widen(BarText(Narrow(exe.substr(exe.find_last_of(L"\\/") + 1))));
}

void TfrmAguarde::Apply(const WaitState& state) {
  // SetTimer with the same id restarts the interval.
  if (state.timer()) {
    SetTimer(hwnd_, kTimerId, kTimerInterval, nullptr);
  } else {
    KillTimer(hwnd_, kTimerId);
  }
  SetWindowTextW(lblAguarde_, Widen(state.message()).c_str());
  ShowWindow(btnCancelar_->hwnd(), state.cancel_button() ? SW_SHOW : SW_HIDE);
  ShowWindow(hwnd_, SW_SHOW);
  SetWindowPos(hwnd_, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
  // RDW_UPDATENOW paints before returning, so the message shows before control goes back to the
  // caller.
  RedrawWindow(hwnd_, nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW | RDW_ALLCHILDREN);
}

void TfrmAguarde::tmr1Timer() {
  if (ticking_) return;
  ticking_ = true;
  // Waiting messages first: the window repaints and a press of Cancel counts before the step.
  MSG msg;
  bool quit = false;
  int quit_code = 0;
  // Only the system's messages: what the program posts to itself (WM_APP to 0xBFFF, such as
  // work handed to the window thread that opens the next file dialog) is left to the main
  // loop. Run in here, a dialog would hold the tick, and the bar with it, while it is open.
  auto next = [&msg] {
    // First the system range below WM_APP, then registered messages from 0xC000.
    return PeekMessageW(&msg, nullptr, 0, WM_APP - 1, PM_REMOVE) ||
           PeekMessageW(&msg, nullptr, 0xC000, 0xFFFF, PM_REMOVE);
  };
  while (next()) {
    if (msg.message == WM_QUIT) {
      quit = true;
      quit_code = static_cast<int>(msg.wParam);
      break;
    }
    TranslateMessage(&msg);
    DispatchMessageW(&msg);
  }
  // WM_QUIT is posted again so that the main loop still ends.
  if (quit) PostQuitMessage(quit_code);
  // MostraAguarde("") may run during dispatch and delete the form. In that case nothing of this
  // object is touched further.
  if (g_form != this) return;  // taken down meanwhile
  ticking_ = false;
  g_state.Tick();
  // Only the bar is invalidated.
  InvalidateRect(hwnd_, &bar_, FALSE);
}

void TfrmAguarde::Paint(HDC dc) {
  RECT r;
  GetClientRect(hwnd_, &r);
  PaintOfficeGradient(dc, r);
  // progres: a plain solid bar with its text.
  FillSolid(dc, bar_, RGB(0xFF, 0xFF, 0xFF));
  RECT inner = bar_;
  InflateRect(&inner, -1, -1);
  const double pos = g_state.position();
  RECT filled = inner;
  // The position is clamped to 0..100. At 96 DPI the inner width is 519, so 50 fills 259 pixels.
  filled.right = inner.left + static_cast<int>((inner.right - inner.left) *
                                               (pos < 0     ? 0
                                                : pos > 100 ? 100
                                                            : pos) /
                                               100);
  FillSolid(dc, filled, RGB(0x5B, 0x9B, 0xE6));
  OwnedBrush edge(CreateSolidBrush(RGB(0x6F, 0x9A, 0xD3)));
  FrameRect(dc, &bar_, edge.get());
  SelectedObject font(dc, bar_font_.get());
  SetBkMode(dc, TRANSPARENT);
  SetTextColor(dc, GetSysColor(COLOR_WINDOWTEXT));
  RECT t = bar_;
  DrawTextW(dc, bar_text_.c_str(), -1, &t, DT_CENTER | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX);
}

LRESULT CALLBACK TfrmAguarde::Proc(HWND hwnd, UINT msg, WPARAM wparam, LPARAM lparam) {
  auto* self = reinterpret_cast<TfrmAguarde*>(GetWindowLongPtrW(hwnd, GWLP_USERDATA));
  // Before setup, or after the destructor clears GWLP_USERDATA, messages go to DefWindowProcW.
  if (self != nullptr) return self->Handle(msg, wparam, lparam);
  return DefWindowProcW(hwnd, msg, wparam, lparam);
}

LRESULT TfrmAguarde::Handle(UINT msg, WPARAM wparam, LPARAM lparam) {
  LRESULT result = 0;
  // The kind button's drawing and clicks come first.
  if (TeBitBtn2::HandleParentMessage(msg, wparam, lparam, &result)) return result;
  switch (msg) {
    case WM_CLOSE:
      return 0;  // the operator has no way to close it
    case WM_ERASEBKGND:
      return 1;
    case WM_SIZE:
      InvalidateRect(hwnd_, nullptr, FALSE);
      return 0;
    case WM_TIMER:
      if (wparam == kTimerId) tmr1Timer();
      return 0;
    case WM_PAINT:
      // WM_PAINT draws off-screen, while WM_PRINTCLIENT paints straight into the DC it is given.
      PaintOffScreen(hwnd_, [this](HDC dc, const RECT&) { Paint(dc); });
      return 0;
    case WM_PRINTCLIENT:
      Paint(reinterpret_cast<HDC>(wparam));
      return 0;
  }
  return DefWindowProcW(hwnd_, msg, wparam, lparam);
}

}  // namespace

void SetAguardeOwner(HWND owner) {
  // The owner only affects forms created after this call.
  g_owner = owner;
}

void MostraAguarde(const std::string& message) {
  // The defaults are timer on and no Cancel button.
  MostraAguarde(message, true);
}

void MostraAguarde(const std::string& message, bool timer) {
  MostraAguarde(message, timer, false);
}

void MostraAguarde(const std::string& message, bool timer, bool cancel) {
  switch (g_state.Show(message, timer, cancel)) {
    case WaitState::Change::kNone:
      return;
    case WaitState::Change::kDestroyed: {
      TfrmAguarde* form = g_form;
      // g_form is cleared before the delete, so code running during destruction sees no window up.
      g_form = nullptr;
      delete form;
      return;
    }
    case WaitState::Change::kCreated:
      g_form = new TfrmAguarde(g_owner);
      break;
    case WaitState::Change::kUpdated:
      break;
  }
  // If the window could not be created, hwnd() is null and Apply is skipped, though the state
  // stays up.
  if (g_form != nullptr && g_form->hwnd() != nullptr) g_form->Apply(g_state);
}

HWND AguardeWindow() {
  return g_form != nullptr ? g_form->hwnd() : nullptr;
}

const WaitState& AguardeState() {
  return g_state;
}

// Returns an empty string at any failure. The "\\" block holds the fixed VS_FIXEDFILEINFO.
std::string VersaoArquivo(const std::string& file) {
  std::wstring path = Widen(file);
  DWORD ignored = 0;
  DWORD size = GetFileVersionInfoSizeW(path.c_str(), &ignored);
  if (size == 0) return std::string();
  std::vector<char> info(size);
  if (!GetFileVersionInfoW(path.c_str(), 0, size, info.data())) return std::string();
  VS_FIXEDFILEINFO* fixed = nullptr;
  UINT length = 0;
  if (!VerQueryValueW(info.data(), L"\\", reinterpret_cast<void**>(&fixed), &length) ||
      fixed == nullptr || length < sizeof(VS_FIXEDFILEINFO)) {
    return std::string();
  }
  return FormatFileVersion(fixed->dwFileVersionMS, fixed->dwFileVersionLS);
}

std::string VersaoExecutavel() {
  // The version of the running executable, or an empty string when it has none.
  return VersaoArquivo(Narrow(ExecutablePath()));
}

}  // namespace importador
