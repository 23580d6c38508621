#include <stdexcept>

#include "app/Principal.h"
#include "app/recent_folders.h"
#include "app/texts.h"
#include "app/ui_task_windows.h"
#include "app/undo_choice.h"
#include "app/undo_windows.h"
#include "app/window_ui_windows.h"
#include "import/data_dir.h"
#include "import/import_error.h"
#include "import/import_run.h"
#include "kit/thread.h"
#include "platform/file.h"
#include "platform/regional.h"
#include "platform/wide_windows.h"
#include "wingui/drawing_windows.h"
#include "wingui/office_look_windows.h"
#include "wingui/utiAguardeGeral_windows.h"

namespace importador {

namespace {

constexpr wchar_t kClass[] = L"TfrmPrincipal";
constexpr DWORD kStyle = WS_OVERLAPPED | WS_CAPTION | WS_SYSMENU | WS_CLIPCHILDREN;
constexpr DWORD kExStyle = WS_EX_CONTROLPARENT;

// Sizes at 96 DPI.
constexpr int kClientWidth = 610;
constexpr int kClientHeight = 310;
constexpr int kTab2Height = 70;

[[noreturn]] void Fail(const char* what) {
  throw std::runtime_error(StartFailureText(what, GetLastError()));
}

}  // namespace

std::wstring ApplicationTitleW() {
  std::wstring exe = ExecutablePath();
  return Widen(ApplicationTitle(Narrow(exe.substr(exe.find_last_of(L"\\/") + 1))));
}

TfrmPrincipal::~TfrmPrincipal() {
  if (run_.joinable()) run_.join();
  btn1_.reset();
  btn2_.reset();
  if (hwnd_ != nullptr && IsWindow(hwnd_)) DestroyWindow(hwnd_);
  // The fonts, members, are deleted after this, when no window uses them any more.
}

void TfrmPrincipal::Create(int show_command) {
  HINSTANCE instance = GetModuleHandleW(nullptr);
  WNDCLASSEXW wc = {};
  wc.cbSize = sizeof wc;
  wc.lpfnWndProc = &TfrmPrincipal::Proc;
  wc.hInstance = instance;
  wc.hCursor = LoadCursorW(nullptr, IDC_ARROW);
  wc.hbrBackground = GetSysColorBrush(COLOR_BTNFACE);
  wc.hIcon = LoadIconW(instance, L"MAINICON");
  wc.hIconSm = static_cast<HICON>(LoadImageW(instance, L"MAINICON", IMAGE_ICON,
                                             GetSystemMetrics(SM_CXSMICON),
                                             GetSystemMetrics(SM_CYSMICON), 0));
  wc.lpszClassName = kClass;
  if (RegisterClassExW(&wc) == 0) Fail(kWindowClassPart);

  dpi_ = ScreenDpi();
  auto S = [this](int v) { return MulDiv(v, dpi_, 96); };
  font_ = Tahoma(8, dpi_);
  lbl2_font_ = Tahoma(10, dpi_);
  if (!font_ || !lbl2_font_) Fail(kFontsPart);

  RECT frame = {0, 0, S(kClientWidth), S(kClientHeight)};
  AdjustWindowRectEx(&frame, kStyle, FALSE, kExStyle);
  hwnd_ = CreateWindowExW(kExStyle, kClass, Widen(kMainCaption).c_str(), kStyle, CW_USEDEFAULT,
                          CW_USEDEFAULT, frame.right - frame.left, frame.bottom - frame.top,
                          nullptr, nullptr, instance, this);
  if (hwnd_ == nullptr) Fail(kMainWindowPart);
  SendMessageW(hwnd_, WM_SETFONT, reinterpret_cast<WPARAM>(font_.get()), FALSE);

  // Centred on the work area of the monitor it starts on.
  MONITORINFO mi = {};
  mi.cbSize = sizeof mi;
  GetMonitorInfoW(MonitorFromWindow(hwnd_, MONITOR_DEFAULTTOPRIMARY), &mi);
  const int w = frame.right - frame.left, h = frame.bottom - frame.top;
  const RECT& work = mi.rcWork;
  SetWindowPos(hwnd_, nullptr, work.left + (work.right - work.left - w) / 2,
               work.top + (work.bottom - work.top - h) / 2, 0, 0,
               SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);

  const int client_w = S(kClientWidth), client_h = S(kClientHeight);
  const int tab2_top = client_h - S(kTab2Height);
  tab1_ = std::make_unique<Panel>(hwnd_, RECT{0, 0, client_w, tab2_top});
  tab2_ = std::make_unique<Panel>(hwnd_, RECT{0, tab2_top, client_w, client_h});
  if (tab1_->hwnd() == nullptr || tab2_->hwnd() == nullptr) Fail(kPanelsPart);
  tab1_->AddLabel(
      {RECT{S(120), S(40), S(120 + 416), S(40 + 176)}, Widen(kInstructions), lbl2_font_.get()});

  btn1_ = std::make_unique<TeBitBtn2>(tab2_->hwnd(), 176, 13, dpi_, font_.get());
  btn2_ = std::make_unique<TeBitBtn2>(tab2_->hwnd(), 344, 13, dpi_, font_.get());
  if (btn1_->hwnd() == nullptr || btn2_->hwnd() == nullptr) Fail(kButtonsPart);
  btn1_->props().SetKindPersonalizado(eConfirmar);
  btn2_->props().SetKindPersonalizado(eFechar);
  btn1_->OnClick = [this] { btn1Click(); };
  btn2_->OnClick = [this] { btn2Click(); };

  // Undoing the last import of a table, offered where it leaves the window's layout alone.
  HMENU system_menu = GetSystemMenu(hwnd_, FALSE);
  if (system_menu != nullptr) {
    AppendMenuW(system_menu, MF_SEPARATOR, 0, nullptr);
    AppendMenuW(system_menu, MF_STRING, kUndoSysCommand, Widen(kUndoMenuItem).c_str());
  }

  FormCreate();
  SetAguardeOwner(hwnd_);
  ShowWindow(hwnd_, show_command);
  UpdateWindow(hwnd_);
  SetFocus(btn1_->hwnd());
}

void TfrmPrincipal::FormCreate() {
  settings_.data_dir = DataDirFor(Narrow(ExecutablePath()));
  settings_.tables.decimal_separator = RegionalDecimalSeparator();
}

void TfrmPrincipal::btn1Click() {
  if (running_) return;
  running_ = true;
  // As under a modal dialog: nothing in the window reacts, it cannot be closed half-way,
  // and it still repaints.
  EnableWindow(hwnd_, FALSE);
  // The buttons say so too: a disabled window leaves its buttons looking as they were.
  EnableWindow(btn1_->hwnd(), FALSE);
  EnableWindow(btn2_->hwnd(), FALSE);
  HWND hwnd = hwnd_;
  try {
    StartRun(hwnd);
  } catch (const ThreadError&) {
    RunFinished(std::current_exception());  // reported in the error box, the window usable again
  }
}

void TfrmPrincipal::StartRun(HWND hwnd) {
  run_ = StartThread([this, hwnd] {
    std::exception_ptr error;
    try {
      WindowImportUi ui(
          hwnd, &OpenDialog1_, [](const std::string& text) { MostraAguarde(text); },
          [] { MostraAguarde(""); });
      ui.OnChosen([this](const Stage& stage, const std::string& path) {
        if (stage.home != TableHome::kBesideExportFile) return;
        // Remembered before the stage runs, so that a later undo finds its table even after
        // the program has ended.
        export_folders_.push_back(DirectoryOf(path));
        RememberFolder(settings_.data_dir, DirectoryOf(path));
      });
      RunImport(settings_, &ui);
    } catch (...) {
      error = std::current_exception();
    }
    PostUiTask(hwnd, [this, error] { RunFinished(error); });
  });
}

void TfrmPrincipal::btn2Click() {
  PostMessageW(hwnd_, WM_CLOSE, 0, 0);
}

void TfrmPrincipal::RunFinished(std::exception_ptr error) {
  if (run_.joinable()) run_.join();
  running_ = false;
  if (error == nullptr) {
    DestroyWindow(hwnd_);  // the run's end is the program's end
    return;
  }
  // The wait window goes before the error box: left up, nothing could close it or use it.
  MostraAguarde("");
  EnableWindow(btn1_->hwnd(), TRUE);
  EnableWindow(btn2_->hwnd(), TRUE);
  EnableWindow(hwnd_, TRUE);
  std::string text;
  try {
    std::rethrow_exception(error);
  } catch (const ImportError& e) {
    text = ErrorBoxText(e);
  } catch (const std::exception& e) {
    text = ErrorBoxText(e.what(), "", 0, "");
  }
  ShowError(text);
}

void TfrmPrincipal::ShowError(const std::string& text) {
  MessageBoxW(hwnd_, Widen(text).c_str(), ApplicationTitleW().c_str(), MB_OK | MB_ICONSTOP);
}

LRESULT CALLBACK TfrmPrincipal::Proc(HWND hwnd, UINT msg, WPARAM wparam, LPARAM lparam) {
  if (msg == WM_NCCREATE) {
    auto* cs = reinterpret_cast<CREATESTRUCTW*>(lparam);
    SetWindowLongPtrW(hwnd, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(cs->lpCreateParams));
    static_cast<TfrmPrincipal*>(cs->lpCreateParams)->hwnd_ = hwnd;
  }
  auto* self = reinterpret_cast<TfrmPrincipal*>(GetWindowLongPtrW(hwnd, GWLP_USERDATA));
  if (self != nullptr) return self->Handle(msg, wparam, lparam);
  return DefWindowProcW(hwnd, msg, wparam, lparam);
}

LRESULT TfrmPrincipal::Handle(UINT msg, WPARAM wparam, LPARAM lparam) {
  if (HandleUiTask(msg, wparam, lparam)) return 0;
  LRESULT result = 0;
  if (TeBitBtn2::HandleParentMessage(msg, wparam, lparam, &result)) return result;
  switch (msg) {
    case WM_CLOSE:
      if (!running_) DestroyWindow(hwnd_);
      return 0;
    case WM_DESTROY:
      PostQuitMessage(0);
      return 0;
    case WM_SYSCOMMAND:
      if ((wparam & 0xFFF0) == kUndoSysCommand) {
        if (!running_) {
          // The data folder's tables, then those of the export folders, latest first: this
          // run's (also when the data folder keeps no record), then the earlier runs'.
          std::vector<std::string> folders(export_folders_.rbegin(), export_folders_.rend());
          for (const std::string& f : RecentFolders(settings_.data_dir)) folders.push_back(f);
          OfferUndo(hwnd_, UndoTablesOf(settings_.data_dir, folders));
        }
        return 0;
      }
      break;
    case WM_SETTINGCHANGE:
      // Dates stay day/month/year for the whole run of the program, whatever the regional
      // settings say later.
      break;
  }
  return DefWindowProcW(hwnd_, msg, wparam, lparam);
}

}  // namespace importador
