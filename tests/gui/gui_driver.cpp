// Drives Importador.exe as an operator would, for the end-to-end tests under Wine: starts it
// on a desktop of its own, waits for its windows by their captions, presses buttons with the
// mouse, types into dialogs, reads message boxes, takes pictures of windows and checks the
// exit code.
//   gui_driver.exe DESKTOP SCRIPT
// SCRIPT (UTF-8) holds one command a line, fields separated by "|"; "#" starts a comment.
// A title "=Text" must match exactly, any other is a part of the caption. Texts take "\n".
//   start|PROGRAM               start the program on the desktop
//   wait|TITLE|SECONDS          until a visible window with that caption is up
//   gone|TITLE|SECONDS          until none is
//   absent|TITLE                none is up now
//   click|TITLE|CAPTION         a mouse click in the middle of the button with that text
//   type|TITLE|TEXT             the window to the front, TEXT typed, then Enter
//   key|TITLE|KEY               Enter, Esc, Alt+F4 or Alt+<letter>
//   expect|TITLE|TEXT           the window's static texts, one a line, are TEXT
//   field|TITLE|TEXT            a text box of the window (a dialog's name box) holds TEXT
//   listed|TITLE|TEXT           a list box of the window holds an entry that begins with TEXT
//   syscommand|TITLE|NUMBER     the item NUMBER of the window's system menu, as if chosen
//   enabled|TITLE|0 or 1        the window takes input (1) or not (0)
//   enabled|TITLE|0 or 1|CAPTION  the same of the window's button with that text
//   shot|TITLE|FILE.bmp         a picture of the window with its frame
//   move|TITLE|X|Y              the window's top-left corner to (X, Y)
//   exit|CODE|SECONDS           the program ended with CODE
//   sleep|MILLISECONDS
//   desktop|FILE.bmp            a picture of the whole desktop
//   list                        the captions of the windows up, on the output
// Exits 0 when every command held; else names the failing line, ends the program, exits 1.
#include <windows.h>
// After windows.h, which it needs.
#include <shellapi.h>

#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace {

std::wstring Widen(const std::string& s) {
  if (s.empty()) return {};
  int n = MultiByteToWideChar(CP_UTF8, 0, s.data(), static_cast<int>(s.size()), nullptr, 0);
  std::wstring w(static_cast<size_t>(n), L'\0');
  MultiByteToWideChar(CP_UTF8, 0, s.data(), static_cast<int>(s.size()), w.data(), n);
  return w;
}

std::string Narrow(const std::wstring& w) {
  if (w.empty()) return {};
  int n = WideCharToMultiByte(CP_UTF8, 0, w.data(), static_cast<int>(w.size()), nullptr, 0, nullptr,
                              nullptr);
  std::string s(static_cast<size_t>(n), '\0');
  WideCharToMultiByte(CP_UTF8, 0, w.data(), static_cast<int>(w.size()), s.data(), n, nullptr,
                      nullptr);
  return s;
}

void Out(const std::string& s) {
  std::fwrite(s.data(), 1, s.size(), stdout);
  std::fflush(stdout);
}

std::wstring TextOf(HWND h) {
  int n = GetWindowTextLengthW(h);
  std::wstring t(static_cast<size_t>(n) + 1, L'\0');
  GetWindowTextW(h, t.data(), n + 1);
  t.resize(static_cast<size_t>(n));
  return t;
}

// A control's text as the control itself gives it: an edit box of another program keeps its
// text to itself.
std::wstring ControlText(HWND h) {
  DWORD_PTR n = 0;
  if (!SendMessageTimeoutW(h, WM_GETTEXTLENGTH, 0, 0, SMTO_ABORTIFHUNG, 2000, &n)) return TextOf(h);
  std::wstring t(static_cast<size_t>(n) + 1, L'\0');
  DWORD_PTR got = 0;
  SendMessageTimeoutW(h, WM_GETTEXT, n + 1, reinterpret_cast<LPARAM>(t.data()), SMTO_ABORTIFHUNG,
                      2000, &got);
  t.resize(static_cast<size_t>(got));
  return t;
}

bool TitleMatches(const std::wstring& caption, const std::wstring& want) {
  if (!want.empty() && want[0] == L'=') return caption == want.substr(1);
  return caption.find(want) != std::wstring::npos;
}

struct Find {
  std::wstring title;
  HWND found = nullptr;
};

BOOL CALLBACK FindTop(HWND h, LPARAM lp) {
  auto* f = reinterpret_cast<Find*>(lp);
  if (IsWindowVisible(h) && TitleMatches(TextOf(h), f->title)) {
    f->found = h;
    return FALSE;
  }
  return TRUE;
}

HWND FindWindowByTitle(const std::wstring& title) {
  Find f{title};
  EnumWindows(FindTop, reinterpret_cast<LPARAM>(&f));
  return f.found;
}

HWND WaitFor(const std::wstring& title, double seconds) {
  DWORD end = GetTickCount() + static_cast<DWORD>(seconds * 1000);
  for (;;) {
    if (HWND h = FindWindowByTitle(title)) return h;
    if (static_cast<LONG>(GetTickCount() - end) > 0) return nullptr;
    Sleep(100);
  }
}

struct ChildSearch {
  std::wstring text;
  const wchar_t* cls;
  HWND found = nullptr;
  std::vector<std::wstring>* texts = nullptr;
};

BOOL CALLBACK FindChild(HWND h, LPARAM lp) {
  auto* s = reinterpret_cast<ChildSearch*>(lp);
  wchar_t cls[64] = {};
  GetClassNameW(h, cls, 64);
  if (s->texts != nullptr) {
    // Labels of our own windows ("TLabel") read like the system's.
    bool label = lstrcmpiW(s->cls, L"Static") == 0 && lstrcmpiW(cls, L"TLabel") == 0;
    if ((lstrcmpiW(cls, s->cls) == 0 || label) && IsWindowVisible(h)) {
      std::wstring t = ControlText(h);
      if (!t.empty()) s->texts->push_back(t);
    }
    return TRUE;
  }
  if (lstrcmpiW(cls, s->cls) == 0 && ControlText(h) == s->text) {
    s->found = h;
    return FALSE;
  }
  return TRUE;
}

void Foreground(HWND h) {
  SetForegroundWindow(h);
  Sleep(200);
}

void SendKey(WORD vk, bool up) {
  INPUT in = {};
  in.type = INPUT_KEYBOARD;
  in.ki.wVk = vk;
  in.ki.dwFlags = up ? KEYEVENTF_KEYUP : 0;
  SendInput(1, &in, sizeof in);
}

void TypeText(const std::wstring& text) {
  for (wchar_t c : text) {
    INPUT in[2] = {};
    in[0].type = in[1].type = INPUT_KEYBOARD;
    in[0].ki.wScan = in[1].ki.wScan = c;
    in[0].ki.dwFlags = KEYEVENTF_UNICODE;
    in[1].ki.dwFlags = KEYEVENTF_UNICODE | KEYEVENTF_KEYUP;
    SendInput(2, in, sizeof in[0]);
    Sleep(5);
  }
}

bool PressKey(const std::string& key) {
  if (key == "Enter" || key == "Esc") {
    WORD vk = key == "Enter" ? VK_RETURN : VK_ESCAPE;
    SendKey(vk, false);
    SendKey(vk, true);
    return true;
  }
  if (key.rfind("Alt+", 0) == 0 && key.size() > 4) {
    std::string rest = key.substr(4);
    WORD vk =
        rest == "F4" ? VK_F4 : static_cast<WORD>(toupper(static_cast<unsigned char>(rest[0])));
    SendKey(VK_MENU, false);
    SendKey(vk, false);
    SendKey(vk, true);
    SendKey(VK_MENU, true);
    return true;
  }
  return false;
}

bool SaveShot(HWND h, const std::wstring& file) {
  RECT r;
  GetWindowRect(h, &r);
  const int w = r.right - r.left, ht = r.bottom - r.top;
  HDC screen = GetDC(nullptr);
  HDC mem = CreateCompatibleDC(screen);
  BITMAPINFO bi = {};
  bi.bmiHeader.biSize = sizeof bi.bmiHeader;
  bi.bmiHeader.biWidth = w;
  bi.bmiHeader.biHeight = ht;
  bi.bmiHeader.biPlanes = 1;
  bi.bmiHeader.biBitCount = 24;
  bi.bmiHeader.biCompression = BI_RGB;
  void* bits = nullptr;
  HBITMAP dib = CreateDIBSection(screen, &bi, DIB_RGB_COLORS, &bits, nullptr, 0);
  HGDIOBJ old = SelectObject(mem, dib);
  BitBlt(mem, 0, 0, w, ht, screen, r.left, r.top, SRCCOPY);
  GdiFlush();
  const DWORD stride = (static_cast<DWORD>(w) * 3 + 3) & ~3u;
  BITMAPFILEHEADER fh = {};
  fh.bfType = 0x4D42;
  fh.bfOffBits = sizeof fh + sizeof bi.bmiHeader;
  fh.bfSize = fh.bfOffBits + stride * ht;
  std::ofstream f(file.c_str(), std::ios::binary);
  f.write(reinterpret_cast<const char*>(&fh), sizeof fh);
  f.write(reinterpret_cast<const char*>(&bi.bmiHeader), sizeof bi.bmiHeader);
  f.write(static_cast<const char*>(bits), static_cast<std::streamsize>(stride) * ht);
  SelectObject(mem, old);
  DeleteObject(dib);
  DeleteDC(mem);
  ReleaseDC(nullptr, screen);
  return f.good();
}

std::string Unescape(const std::string& s) {
  std::string out;
  for (size_t i = 0; i < s.size(); i++) {
    if (s[i] == '\\' && i + 1 < s.size() && s[i + 1] == 'n') {
      out += '\n';
      i++;
    } else {
      out += s[i];
    }
  }
  return out;
}

std::vector<std::string> Split(const std::string& line) {
  std::vector<std::string> f;
  std::stringstream ss(line);
  std::string part;
  while (std::getline(ss, part, '|')) f.push_back(part);
  return f;
}

PROCESS_INFORMATION g_program = {};
std::wstring g_desktop;

// Runs one command; an empty string when it held, else what went wrong.
std::string Run(const std::vector<std::string>& f) {
  auto arg = [&](size_t i) { return i < f.size() ? f[i] : std::string(); };
  const std::string& cmd = f[0];
  if (cmd == "start") {
    std::wstring cmdline = L"\"" + Widen(arg(1)) + L"\"";
    STARTUPINFOW si = {};
    si.cb = sizeof si;
    si.lpDesktop = g_desktop.data();
    if (!CreateProcessW(nullptr, cmdline.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &si,
                        &g_program)) {
      return "cannot start the program, error " + std::to_string(GetLastError());
    }
    return "";
  }
  if (cmd == "sleep") {
    Sleep(static_cast<DWORD>(std::stoul(arg(1))));
    return "";
  }
  if (cmd == "exit") {
    if (g_program.hProcess == nullptr) return "no program started";
    DWORD ms = static_cast<DWORD>(std::stod(arg(2)) * 1000);
    if (WaitForSingleObject(g_program.hProcess, ms) != WAIT_OBJECT_0)
      return "the program still runs";
    DWORD code = 0;
    GetExitCodeProcess(g_program.hProcess, &code);
    if (std::to_string(code) != arg(1)) return "exit code " + std::to_string(code);
    return "";
  }
  if (cmd == "list") {
    EnumWindows(
        [](HWND h, LPARAM) -> BOOL {
          wchar_t cls[64] = {};
          GetClassNameW(h, cls, 64);
          DWORD pid = 0;
          GetWindowThreadProcessId(h, &pid);
          Out("  window [" + Narrow(TextOf(h)) + "] " + Narrow(cls) + " pid " +
              std::to_string(pid) + (IsWindowVisible(h) ? " visible" : "") + "\n");
          return TRUE;
        },
        0);
    return "";
  }
  if (cmd == "desktop") return SaveShot(GetDesktopWindow(), Widen(arg(1))) ? "" : "cannot write";
  const std::wstring title = Widen(arg(1));
  if (cmd == "wait") return WaitFor(title, std::stod(arg(2))) ? "" : "no such window";
  if (cmd == "gone" || cmd == "absent") {
    DWORD end = GetTickCount() + static_cast<DWORD>((cmd == "gone" ? std::stod(arg(2)) : 0) * 1000);
    for (;;) {
      if (FindWindowByTitle(title) == nullptr) return "";
      if (static_cast<LONG>(GetTickCount() - end) > 0) return "the window is still up";
      Sleep(100);
    }
  }
  HWND h = WaitFor(title, 10);
  if (h == nullptr) return "no such window";
  if (cmd == "click") {
    ChildSearch s{Widen(arg(2)), L"Button"};
    EnumChildWindows(h, FindChild, reinterpret_cast<LPARAM>(&s));
    if (s.found == nullptr) return "no button " + arg(2);
    Foreground(h);
    RECT r;
    GetWindowRect(s.found, &r);
    // Absolute coordinates run from 0 to 65535 across the screen.
    const int x = (r.left + r.right) / 2, y = (r.top + r.bottom) / 2;
    const int sw = GetSystemMetrics(SM_CXSCREEN), sh = GetSystemMetrics(SM_CYSCREEN);
    INPUT in[2] = {};
    in[0].type = in[1].type = INPUT_MOUSE;
    in[0].mi.dx = in[1].mi.dx = MulDiv(x, 65536, sw) + 65536 / sw / 2;
    in[0].mi.dy = in[1].mi.dy = MulDiv(y, 65536, sh) + 65536 / sh / 2;
    in[0].mi.dwFlags = MOUSEEVENTF_MOVE | MOUSEEVENTF_ABSOLUTE;
    SendInput(1, &in[0], sizeof in[0]);
    Sleep(150);
    in[0].mi.dwFlags = MOUSEEVENTF_LEFTDOWN | MOUSEEVENTF_MOVE | MOUSEEVENTF_ABSOLUTE;
    in[1].mi.dwFlags = MOUSEEVENTF_LEFTUP | MOUSEEVENTF_MOVE | MOUSEEVENTF_ABSOLUTE;
    SendInput(1, &in[0], sizeof in[0]);
    Sleep(80);
    SendInput(1, &in[1], sizeof in[1]);
    return "";
  }
  if (cmd == "type") {
    Foreground(h);
    // Whatever the box holds is replaced, as an operator selecting it first would.
    SendKey(VK_HOME, false);
    SendKey(VK_HOME, true);
    SendKey(VK_SHIFT, false);
    SendKey(VK_END, false);
    SendKey(VK_END, true);
    SendKey(VK_SHIFT, true);
    TypeText(Widen(arg(2)));
    Sleep(100);
    PressKey("Enter");
    return "";
  }
  if (cmd == "key") {
    Foreground(h);
    return PressKey(arg(2)) ? "" : "unknown key " + arg(2);
  }
  if (cmd == "expect") {
    std::vector<std::wstring> texts;
    ChildSearch s{L"", L"Static", nullptr, &texts};
    EnumChildWindows(h, FindChild, reinterpret_cast<LPARAM>(&s));
    std::string got;
    for (const std::wstring& t : texts) got += (got.empty() ? "" : "\n") + Narrow(t);
    if (got != Unescape(arg(2))) return "the texts are [" + got + "]";
    return "";
  }
  if (cmd == "field") {
    std::vector<std::wstring> texts;
    ChildSearch s{L"", L"Edit", nullptr, &texts};
    EnumChildWindows(h, FindChild, reinterpret_cast<LPARAM>(&s));
    std::string all;
    for (const std::wstring& t : texts) {
      if (Narrow(t) == arg(2)) return "";
      all += "[" + Narrow(t) + "]";
    }
    return "the text boxes hold " + all;
  }
  if (cmd == "listed") {
    std::string all;
    HWND list = FindWindowExW(h, nullptr, L"ListBox", nullptr);
    if (list == nullptr) return "no list box";
    LRESULT n = SendMessageW(list, LB_GETCOUNT, 0, 0);
    for (LRESULT i = 0; i < n; ++i) {
      LRESULT len = SendMessageW(list, LB_GETTEXTLEN, static_cast<WPARAM>(i), 0);
      std::wstring t(static_cast<size_t>(len) + 1, L'\0');
      SendMessageW(list, LB_GETTEXT, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(t.data()));
      t.resize(static_cast<size_t>(len));
      if (Narrow(t).rfind(Unescape(arg(2)), 0) == 0) return "";
      all += "[" + Narrow(t) + "]";
    }
    return "the list holds " + all;
  }
  if (cmd == "syscommand") {
    PostMessageW(h, WM_SYSCOMMAND, static_cast<WPARAM>(std::stoul(arg(2), nullptr, 0)), 0);
    return "";
  }
  if (cmd == "enabled") {
    HWND which = h;
    if (!arg(3).empty()) {  // a button of the window, by its caption
      ChildSearch s{Widen(arg(3)), L"Button"};
      EnumChildWindows(h, FindChild, reinterpret_cast<LPARAM>(&s));
      if (s.found == nullptr) return "no button " + arg(3);
      which = s.found;
    }
    bool on = IsWindowEnabled(which) != FALSE;
    return on == (arg(2) == "1")
               ? ""
               : (which == h ? std::string("the window is ") : "the button " + arg(3) + " is ") +
                     (on ? "enabled" : "disabled");
  }
  if (cmd == "shot") return SaveShot(h, Widen(arg(2))) ? "" : "cannot write " + arg(2);
  if (cmd == "move") {
    SetWindowPos(h, nullptr, std::stoi(arg(2)), std::stoi(arg(3)), 0, 0,
                 SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
    return "";
  }
  return "unknown command";
}

}  // namespace

int main() {
  int argc = 0;
  wchar_t** argv = CommandLineToArgvW(GetCommandLineW(), &argc);
  if (argc != 3) {
    std::fprintf(stderr, "usage: gui_driver DESKTOP SCRIPT\n");
    return 2;
  }
  g_desktop = argv[1];
  // Our own desktop: a Wine virtual desktop (with window frames), apart from other programs.
  HDESK desk = CreateDesktopW(argv[1], nullptr, nullptr, 0, GENERIC_ALL, nullptr);
  if (desk == nullptr || !SetThreadDesktop(desk)) {
    std::fprintf(stderr, "gui_driver: no desktop (error %lu)\n", GetLastError());
    return 2;
  }
  std::ifstream script(argv[2]);
  if (!script) {
    std::fprintf(stderr, "gui_driver: cannot read the script\n");
    return 2;
  }
  std::string line;
  int number = 0;
  while (std::getline(script, line)) {
    number++;
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (line.empty() || line[0] == '#') continue;
    Out("gui_driver: " + line + "\n");
    std::string error = Run(Split(line));
    if (!error.empty()) {
      Out("gui_driver: line " + std::to_string(number) + " failed: " + error + "\n");
      if (g_program.hProcess != nullptr) TerminateProcess(g_program.hProcess, 99);
      return 1;
    }
  }
  return 0;
}
