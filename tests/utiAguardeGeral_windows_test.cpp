// The wait window and the version texts on Windows (under Wine in the Linux build's tests).
#ifdef IMPORTADOR_VERSION_BINARIES

#include "wingui/utiAguardeGeral_windows.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "platform/wide_windows.h"
#include "tests/support/test_files.h"

namespace importador {
namespace {

std::string Host(const char* path) {
  return testing::HostPath(path).string();
}

TEST(VersaoArquivoTest, FixedFileVersionOnly) {
  EXPECT_EQ(VersaoArquivo(Host(IMPORTADOR_APP_EXE)), testing::SourceVersion());
  EXPECT_EQ(VersaoArquivo(Host(IMPORTADOR_VERSION_1234)), "1.2.3.4");
  EXPECT_EQ(VersaoArquivo(Host(IMPORTADOR_VERSION_65535)), "65535.0.0.65535");
  EXPECT_EQ(VersaoArquivo(Host(IMPORTADOR_NO_VERSION)), "");  // no version resource
  EXPECT_EQ(VersaoArquivo("Z:\\nao\\existe.exe"), "");
  EXPECT_EQ(VersaoExecutavel(), "");  // this test program carries none
}

std::wstring Text(HWND h) {
  wchar_t buf[256] = {};
  GetWindowTextW(h, buf, 256);
  return buf;
}

struct Labels {
  std::vector<std::wstring> texts;
  HWND cancel = nullptr;
};

BOOL CALLBACK Collect(HWND h, LPARAM lp) {
  auto* l = reinterpret_cast<Labels*>(lp);
  wchar_t cls[32] = {};
  GetClassNameW(h, cls, 32);
  if (std::wstring(cls) == L"TLabel") l->texts.push_back(Text(h));
  if (std::wstring(cls) == L"Button") l->cancel = h;
  return TRUE;
}

Labels LabelsOf(HWND h) {
  Labels l;
  EnumChildWindows(h, Collect, reinterpret_cast<LPARAM>(&l));
  return l;
}

TEST(MostraAguardeTest, OneWindowShownUpdatedAndTakenDown) {
  // Under Wine a window needs a display: the test "WaitWindow" runs this with one.
  if (std::getenv("IMPORTADOR_UNDER_WINE") != nullptr && std::getenv("DISPLAY") == nullptr) {
    GTEST_SKIP() << "no display; run by the test WaitWindow";
  }
  MostraAguarde("");  // none up: nothing happens
  EXPECT_EQ(AguardeWindow(), nullptr);

  MostraAguarde("Realizando Importações");
  HWND w = AguardeWindow();
  ASSERT_NE(w, nullptr);
  EXPECT_EQ(Text(w), L"Aguarde");
  EXPECT_TRUE(IsWindowVisible(w));
  const LONG style = GetWindowLongW(w, GWL_STYLE);
  EXPECT_TRUE(style & WS_THICKFRAME);
  EXPECT_FALSE(style & WS_SYSMENU);  // no close box, no system menu
  EXPECT_TRUE(GetWindowLongW(w, GWL_EXSTYLE) & WS_EX_TOOLWINDOW);
  HDC dc = GetDC(nullptr);
  const int dpi = GetDeviceCaps(dc, LOGPIXELSY);
  ReleaseDC(nullptr, dc);
  RECT client;
  GetClientRect(w, &client);
  EXPECT_EQ(client.right, MulDiv(554, dpi, 96));
  EXPECT_EQ(client.bottom, MulDiv(260, dpi, 96));
  Labels l = LabelsOf(w);
  ASSERT_EQ(l.texts.size(), 2u);
  EXPECT_EQ(l.texts[0], L"Realizando Importações");
  EXPECT_EQ(l.texts[1], L"Versão.:");  // this test program has no version
  ASSERT_NE(l.cancel, nullptr);
  EXPECT_FALSE(IsWindowVisible(l.cancel));  // the one-argument form never shows it
  EXPECT_TRUE(AguardeState().timer());

  // The same window, updated; Cancel pressed keeps counting.
  MostraAguarde("Outra", false, true);
  EXPECT_EQ(AguardeWindow(), w);
  EXPECT_EQ(LabelsOf(w).texts[0], L"Outra");
  EXPECT_TRUE(IsWindowVisible(l.cancel));
  EXPECT_FALSE(AguardeState().timer());
  EXPECT_FALSE(AguardeState().CancelaProcesso());
  SendMessageW(l.cancel, BM_CLICK, 0, 0);
  EXPECT_TRUE(AguardeState().CancelaProcesso());
  MostraAguarde("Mais uma", true);
  EXPECT_TRUE(AguardeState().CancelaProcesso());
  EXPECT_FALSE(IsWindowVisible(l.cancel));

  // Closing it by the system does nothing.
  SendMessageW(w, WM_CLOSE, 0, 0);
  EXPECT_TRUE(IsWindow(w));

  MostraAguarde("");
  EXPECT_EQ(AguardeWindow(), nullptr);
  EXPECT_FALSE(IsWindow(w));
  MostraAguarde("De novo");
  EXPECT_FALSE(AguardeState().CancelaProcesso());
  MostraAguarde("");
}

}  // namespace
}  // namespace importador

#endif  // IMPORTADOR_VERSION_BINARIES
