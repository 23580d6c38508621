// The owners of GDI handles: each object deleted once, after no device context holds it, and
// whatever was selected before put back. Windows only (under Wine in the Linux build's tests).
#ifdef _WIN32

#include "wingui/scoped_gdi_windows.h"

#include <gtest/gtest.h>

#include <utility>
#include <vector>

#include "wingui/drawing_windows.h"

namespace importador {
namespace {

bool Alive(HGDIOBJ h) {
  return GetObjectType(h) != 0;
}

TEST(ScopedGdiTest, ObjectDeletedOnceByItsLastOwner) {
  HBRUSH first = nullptr, second = nullptr;
  {
    OwnedBrush a(CreateSolidBrush(RGB(1, 2, 3)));
    first = a.get();
    ASSERT_TRUE(Alive(first));
    {
      OwnedBrush b(std::move(a));
      EXPECT_EQ(b.get(), first);
      EXPECT_FALSE(a);
    }
    EXPECT_FALSE(Alive(first));  // b deleted it; a holds nothing to delete again

    OwnedBrush c(CreateSolidBrush(RGB(4, 5, 6)));
    second = c.get();
    OwnedBrush d(CreateSolidBrush(RGB(7, 8, 9)));
    HBRUSH replaced = d.get();
    d = std::move(c);
    EXPECT_FALSE(Alive(replaced));  // what d held goes when it takes another
    EXPECT_EQ(d.get(), second);
    EXPECT_TRUE(Alive(second));
  }
  EXPECT_FALSE(Alive(second));
}

TEST(ScopedGdiTest, SelectionUndoneAtScopeEnd) {
  MemoryDc dc(nullptr);
  ASSERT_NE(dc.get(), nullptr);
  HGDIOBJ before = GetCurrentObject(dc.get(), OBJ_PEN);
  OwnedPen pen(CreatePen(PS_SOLID, 1, RGB(1, 2, 3)));
  {
    SelectedObject selected(dc.get(), pen.get());
    EXPECT_EQ(GetCurrentObject(dc.get(), OBJ_PEN), pen.get());
  }
  EXPECT_EQ(GetCurrentObject(dc.get(), OBJ_PEN), before);
}

// The colour at x, y of what `paint` draws on a 4x4 surface.
COLORREF PixelOf(int x, int y, void (*paint)(HDC target)) {
  MemoryDc target(nullptr);
  OwnedBitmap surface(CreateCompatibleBitmap(WindowDc(nullptr).get(), 4, 4));
  SelectedObject selected(target.get(), surface.get());
  paint(target.get());
  return GetPixel(target.get(), x, y);
}

TEST(ScopedGdiTest, OffScreenCopiesWhatWasDrawnAndFreesItsBitmap) {
  static HGDIOBJ bitmap = nullptr;
  COLORREF copied = PixelOf(3, 2, [](HDC target) {
    RECT all = {0, 0, 4, 4};
    FillRect(target, &all, static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)));
    OffScreen canvas(target, 2, 2);
    bitmap = GetCurrentObject(canvas.dc(), OBJ_BITMAP);
    RECT r = {0, 0, 2, 2};
    FillRect(canvas.dc(), &r, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
    canvas.CopyTo(target, 2, 1);
  });
  EXPECT_EQ(copied, RGB(0xFF, 0xFF, 0xFF));
  EXPECT_FALSE(Alive(bitmap));
}

TEST(DrawingTest, TopDownBitmapReadsTopRowFirst) {
  MemoryDc dc(nullptr);
  OwnedBitmap bmp(CreateCompatibleBitmap(WindowDc(nullptr).get(), 2, 2));
  {
    SelectedObject selected(dc.get(), bmp.get());
    SetPixel(dc.get(), 0, 0, RGB(0xFF, 0, 0));  // top left
    SetPixel(dc.get(), 1, 0, RGB(0, 0, 0));
    SetPixel(dc.get(), 0, 1, RGB(0, 0, 0xFF));  // bottom left
    SetPixel(dc.get(), 1, 1, RGB(0, 0, 0));
  }
  BITMAPINFO bi = TopDown32BitInfo(2, 2);
  std::vector<uint32_t> px(4);
  ASSERT_EQ(GetDIBits(dc.get(), bmp.get(), 0, 2, px.data(), &bi, DIB_RGB_COLORS), 2);
  EXPECT_EQ(px[0] & 0xFFFFFF, 0xFF0000u);  // BGRA: red
  EXPECT_EQ(px[2] & 0xFFFFFF, 0x0000FFu);  // blue
}

}  // namespace
}  // namespace importador

#endif  // _WIN32
