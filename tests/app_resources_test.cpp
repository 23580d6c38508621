// What Importador.exe carries: Windows DLLs only, the 24 glyphs, the icon, the version and the
// manifest. Windows only (under Wine in the Linux build's tests).
#ifdef IMPORTADOR_APP_EXES

#include <gtest/gtest.h>
#include <windows.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "platform/wide_windows.h"
#include "tests/support/test_files.h"
#include "wingui/ebotoes2.h"

namespace importador {
namespace {

// IMPORTADOR_APP_EXES is one '|'-separated list, and each entry is mapped to a host path.
std::vector<std::string> Executables() {
  std::vector<std::string> out;
  std::stringstream all(IMPORTADOR_APP_EXES);
  std::string one;
  while (std::getline(all, one, '|')) out.push_back(testing::HostPath(one).string());
  return out;
}

// A read that would run past the end returns a zero-valued T. A truncated file then yields zeros
// and failed expectations, not an out-of-bounds read.
template <typename T>
T At(const std::string& bytes, size_t offset) {
  T v{};
  if (offset + sizeof v <= bytes.size()) std::memcpy(&v, bytes.data() + offset, sizeof v);
  return v;
}

// The DLL names of the import table, read from the file itself.
std::vector<std::string> ImportedDlls(const std::string& pe) {
  // Offset 0x3C holds where the PE header starts. The section count sits 6 bytes in, the optional
  // header's size 20 bytes in, and the optional header itself begins 24 bytes in.
  const uint32_t nt = At<uint32_t>(pe, 0x3C);
  EXPECT_EQ(At<uint32_t>(pe, nt), 0x00004550u);  // "PE\0\0"
  const uint16_t sections = At<uint16_t>(pe, nt + 6);
  const uint16_t optional_size = At<uint16_t>(pe, nt + 20);
  const size_t optional = nt + 24;
  // Magic 0x20B marks PE32+, whose data directories start 112 bytes into the optional header
  // instead of 96.
  const bool pe32_plus = At<uint16_t>(pe, optional) == 0x20B;
  const size_t directories = optional + (pe32_plus ? 112 : 96);
  // Directory entries are 8 bytes each (address then size), so +8 is entry 1.
  const uint32_t import_rva = At<uint32_t>(pe, directories + 8);  // entry 1: imports
  const size_t section_table = optional + optional_size;
  // The relative address is found in a 40-byte section entry (virtual address at +12, size at +16,
  // raw offset at +20). An address in no section gives 0, which ends the loop below.
  auto to_offset = [&](uint32_t rva) -> size_t {
    for (uint16_t i = 0; i < sections; i++) {
      size_t s = section_table + i * 40;
      uint32_t va = At<uint32_t>(pe, s + 12), size = At<uint32_t>(pe, s + 16);
      uint32_t raw = At<uint32_t>(pe, s + 20);
      if (rva >= va && rva < va + size) return raw + (rva - va);
    }
    return 0;
  };
  std::vector<std::string> dlls;
  // Import descriptors are 20 bytes each, with the name's address at +12. A zero name ends the
  // table.
  for (size_t d = to_offset(import_rva); d != 0 && At<uint32_t>(pe, d + 12) != 0; d += 20) {
    size_t name = to_offset(At<uint32_t>(pe, d + 12));
    dlls.push_back(std::string(pe.c_str() + name));
  }
  return dlls;
}

TEST(AppExecutableTest, ImportsOnlyWindowsDlls) {
  const std::set<std::string> windows = {
      "kernel32.dll", "user32.dll",  "gdi32.dll",    "comctl32.dll", "ole32.dll",
      "oleaut32.dll", "shell32.dll", "uxtheme.dll",  "msimg32.dll",  "msvcrt.dll",
      "advapi32.dll", "version.dll", "comdlg32.dll", "shlwapi.dll"};
  for (const std::string& exe : Executables()) {
    std::vector<std::string> dlls = ImportedDlls(testing::ReadFile(exe));
    // Fewer than three imports means the table was not read, so an empty list fails.
    EXPECT_GE(dlls.size(), 3u) << exe;
    for (std::string dll : dlls) {
      // Names are lowered before lookup because the table may spell them in any case.
      std::transform(dll.begin(), dll.end(), dll.begin(), [](char c) { return std::tolower(c); });
      EXPECT_TRUE(windows.count(dll)) << exe << " imports " << dll;
    }
  }
}

class ModuleOf {
 public:
  // The file is mapped only as data and resources, so none of its code runs. A failed load leaves
  // module_ null, which each test asserts against.
  explicit ModuleOf(const std::string& exe)
      : module_(LoadLibraryExW(Widen(exe).c_str(), nullptr,
                               LOAD_LIBRARY_AS_DATAFILE | LOAD_LIBRARY_AS_IMAGE_RESOURCE)) {}
  ~ModuleOf() {
    if (module_ != nullptr) FreeLibrary(module_);
  }
  HMODULE get() const { return module_; }

 private:
  HMODULE module_;
};

// Type 2 is RT_BITMAP, 14 RT_GROUP_ICON and 24 RT_MANIFEST. A missing resource gives an empty
// string.
std::string ResourceBytes(HMODULE m, const wchar_t* name, const wchar_t* type) {
  HRSRC r = FindResourceW(m, name, type);
  if (r == nullptr) return {};
  HGLOBAL g = LoadResource(m, r);
  const char* p = static_cast<const char*>(LockResource(g));
  return std::string(p, SizeofResource(m, r));
}

TEST(AppExecutableTest, EveryGlyphIsThere) {
  // Each glyph at 32 pixels under the kind's name, and at 48 under the name screens of more
  // than 120 DPI take.
  struct Size {
    int dpi;
    int pixels;
  };
  const Size sizes[] = {{96, 32}, {144, 48}};
  for (const std::string& exe : Executables()) {
    ModuleOf module(exe);
    ASSERT_NE(module.get(), nullptr) << exe;
    for (const KindRow& row : KindRows()) {
      if (row.glyph == nullptr) continue;
      for (const Size& size : sizes) {
        const std::string resource = GlyphResourceForDpi(row.glyph, size.dpi);
        std::wstring name = Widen(resource);
        std::string dib = ResourceBytes(module.get(), name.c_str(), MAKEINTRESOURCEW(2));
        ASSERT_GE(dib.size(), sizeof(BITMAPINFOHEADER)) << resource;
        BITMAPINFOHEADER h = At<BITMAPINFOHEADER>(dib, 0);
        EXPECT_EQ(h.biWidth, size.pixels) << resource;
        EXPECT_EQ(h.biHeight, size.pixels) << resource;  // bottom row first
        EXPECT_EQ(h.biBitCount, 8) << resource;
        EXPECT_EQ(h.biCompression, static_cast<DWORD>(BI_RGB)) << resource;
        EXPECT_TRUE(h.biClrUsed == 0 || h.biClrUsed == 256) << resource;
        // The bottom-left pixel (the first of the first stored row) is white.
        const size_t palette = h.biSize;
        uint8_t index = At<uint8_t>(dib, palette + 256 * 4);
        RGBQUAD c = At<RGBQUAD>(dib, palette + index * 4);
        // The sum reaches 765 only when red, green and blue are all 255.
        EXPECT_EQ(c.rgbRed + c.rgbGreen + c.rgbBlue, 3 * 255) << resource;

        // As the button loads it, under any letter case.
        std::wstring lower = name;
        CharLowerW(lower.data());
        for (const std::wstring& n : {name, lower}) {
          HBITMAP bmp = LoadBitmapW(module.get(), n.c_str());
          ASSERT_NE(bmp, nullptr) << resource;
          BITMAP info = {};
          GetObjectW(bmp, sizeof info, &info);
          EXPECT_EQ(info.bmWidth, size.pixels);
          EXPECT_EQ(info.bmHeight, size.pixels);
          DeleteObject(bmp);
        }
      }
    }
    // A name that does not exist loads nothing, so the loads above are not passing for any name.
    EXPECT_EQ(LoadBitmapW(module.get(), L"eNaoExiste2"), nullptr);
  }
}

TEST(AppExecutableTest, IconVersionAndManifest) {
  for (const std::string& exe : Executables()) {
    ModuleOf module(exe);
    ASSERT_NE(module.get(), nullptr) << exe;
    // The icon group: 16, 32, 48 and 256 pixels (256 is stored as 0).
    std::string group = ResourceBytes(module.get(), L"MAINICON", MAKEINTRESOURCEW(14));
    ASSERT_GE(group.size(), 6u) << exe;
    std::set<int> sizes;
    // The group's count is at offset 4, and its 14-byte entries start at 6 with the width in their
    // first byte.
    for (uint16_t i = 0; i < At<uint16_t>(group, 4); i++) {
      int w = At<uint8_t>(group, 6 + i * 14);
      sizes.insert(w == 0 ? 256 : w);
    }
    EXPECT_EQ(sizes, (std::set<int>{16, 32, 48, 256})) << exe;

    std::wstring path = Widen(exe);
    DWORD handle = 0;
    DWORD size = GetFileVersionInfoSizeW(path.c_str(), &handle);
    ASSERT_GT(size, 0u) << exe;
    std::vector<char> info(size);
    ASSERT_TRUE(GetFileVersionInfoW(path.c_str(), 0, size, info.data()));
    VS_FIXEDFILEINFO* fixed = nullptr;
    UINT len = 0;
    ASSERT_TRUE(VerQueryValueW(info.data(), L"\\", reinterpret_cast<void**>(&fixed), &len));
    // The four numbers and the texts all as the VERSION file says.
    const std::string version = testing::SourceVersion();
    unsigned a = 0, b = 0, c = 0, d = 0;
    ASSERT_EQ(std::sscanf(version.c_str(), "%u.%u.%u.%u", &a, &b, &c, &d), 4) << version;
    EXPECT_EQ(fixed->dwFileVersionMS, (a << 16) | b) << exe;
    EXPECT_EQ(fixed->dwFileVersionLS, (c << 16) | d) << exe;
    EXPECT_EQ(fixed->dwProductVersionMS, (a << 16) | b) << exe;
    EXPECT_EQ(fixed->dwProductVersionLS, (c << 16) | d) << exe;
    for (const wchar_t* key : {L"FileVersion", L"ProductVersion"}) {
      // 0416 is the Portuguese (Brazil) language and 04B0 code page 1200 (UTF-16).
      std::wstring query = std::wstring(L"\\StringFileInfo\\041604B0\\") + key;
      wchar_t* text = nullptr;
      ASSERT_TRUE(
          VerQueryValueW(info.data(), query.c_str(), reinterpret_cast<void**>(&text), &len));
      EXPECT_EQ(std::wstring(text), Widen(version)) << exe;
    }

    std::string manifest = ResourceBytes(module.get(), MAKEINTRESOURCEW(1), MAKEINTRESOURCEW(24));
    EXPECT_NE(manifest.find("Microsoft.Windows.Common-Controls"), std::string::npos);
    EXPECT_NE(manifest.find("version=\"6.0.0.0\""), std::string::npos);
    EXPECT_NE(manifest.find("level=\"asInvoker\""), std::string::npos);
    EXPECT_NE(manifest.find("<dpiAware"), std::string::npos);
    EXPECT_NE(manifest.find("name=\"Importador\" version=\"" + version + "\""), std::string::npos)
        << manifest;
  }
}

}  // namespace
}  // namespace importador

#endif  // IMPORTADOR_APP_EXES
