// Fills, GDI drawing on the back buffer, the text shortcuts and the frame-rate meter.
#include "draw_support.h"
#include "text/zo_text.h"

namespace {

// Right and bottom are exclusive: FrameRect(10, 10, 20, 20) paints rows and columns 10 to 19, so
// 20 stays white.
TEST_F(DisplayTest, FrameRectBlackensOnlyTheBorder) {
  ASSERT_EQ(StartFullScreen(), 1);
  FillBack(0xFFFF);
  zoDraw::FrameRect(10, 10, 20, 20);
  for (int i = 10; i < 20; ++i) {
    EXPECT_EQ(BackPixel(i, 10), 0u) << i;
    EXPECT_EQ(BackPixel(i, 19), 0u) << i;
    EXPECT_EQ(BackPixel(10, i), 0u) << i;
    EXPECT_EQ(BackPixel(19, i), 0u) << i;
  }
  EXPECT_EQ(BackPixel(15, 15), 0xFFFFu);
  EXPECT_EQ(BackPixel(20, 15), 0xFFFFu);
  EXPECT_EQ(BackPixel(15, 20), 0xFFFFu);
}

TEST_F(DisplayTest, FillRectTakesTheLowSixteenBits) {
  ASSERT_EQ(StartFullScreen(), 1);
  FillBack(0);
  zoDraw::FillRect(0, 0, 4, 4, 0x1F);
  EXPECT_EQ(BackPixel(1, 1), 0x1Fu);
  // The colour 0x1001F has a bit above the low sixteen, which is dropped to leave 0x1F. The right
  // edge is exclusive, so column 8 stays 0.
  zoDraw::FillRect(4, 0, 8, 4, 0x1001F);
  EXPECT_EQ(BackPixel(5, 1), 0x1Fu);
  EXPECT_EQ(BackPixel(8, 1), 0u);
  zoDraw::White();
  EXPECT_EQ(BackPixel(300, 300), 0xFFFFu);
  zoDraw::Clear();
  EXPECT_EQ(BackPixel(300, 300), 0u);
}

TEST_F(DisplayTest, GdiShapesOnTheBackBuffer) {
  ASSERT_EQ(StartWindowed(32), 1);
  FillBack(0);
  // A COLORREF holds red in its lowest byte, the 32-bit back buffer in bits 16 to 23: RGB(255, 0,
  // 0) is 0x0000FF and reads back as 0xFF0000.
  zoDraw::Line(10, 10, 20, 10, RGB(255, 0, 0), 1);
  EXPECT_EQ(BackPixel(10, 10), 0xFF0000u);
  EXPECT_EQ(BackPixel(19, 10), 0xFF0000u);
  EXPECT_EQ(BackPixel(20, 10), 0u);  // LineTo leaves out its last pixel
  // The first colour fills and the second outlines, so the corner reads green and the middle blue.
  // Column 40 lies outside the box.
  zoDraw::Box(30, 30, 40, 40, RGB(0, 0, 255), RGB(0, 255, 0), 1);
  EXPECT_EQ(BackPixel(30, 30), 0x00FF00u);
  EXPECT_EQ(BackPixel(35, 35), 0x0000FFu);
  EXPECT_EQ(BackPixel(40, 35), 0u);
  POINT triangle[3] = {{100, 100}, {140, 100}, {120, 130}};
  zoDraw::Polygon(triangle, 3, RGB(255, 255, 0), 0, 1, 0);
  EXPECT_EQ(BackPixel(110, 100), 0xFFFF00u);
  EXPECT_EQ(BackPixel(120, 110), 0u);  // hollow
  zoDraw::SetPixel(5, 5, RGB(1, 2, 3));
  int r, g, b;
  zoDraw::GetPixel(5, 5, &r, &g, &b);
  EXPECT_EQ(r, 1);
  EXPECT_EQ(g, 2);
  EXPECT_EQ(b, 3);
}

TEST_F(DisplayTest, TheMeterShowsNothingMeasuredForTwoSeconds) {
  pt::UseVirtualClock(10000);
  zoDraw::FrameRateNextUpdate = 12000;
  ASSERT_EQ(StartFullScreen(), 1);
  for (int i = 0; i < 100; ++i) zoDraw::ShowFrameRate();
  EXPECT_EQ(zoDraw::FrameRate, 0.0f);
  EXPECT_EQ(zoDraw::FrameRateMax, 0.0f);
  EXPECT_FLOAT_EQ(zoDraw::FrameRateMin, 999.9f);
  pt::SetClock(12000);
  zoDraw::ShowFrameRate();  // 100 frames in the first period
  EXPECT_FLOAT_EQ(zoDraw::FrameRate, 50.0f);
  // The clock is still at 12000, so none of these calls closes the period. 999 counted frames over
  // 2 seconds give 499.5, and the minimum keeps the 50 of the first period.
  for (int i = 0; i < 1200; ++i) zoDraw::ShowFrameRate();
  pt::SetClock(14000);
  zoDraw::ShowFrameRate();  // the count stopped at 999
  EXPECT_FLOAT_EQ(zoDraw::FrameRate, 499.5f);
  EXPECT_FLOAT_EQ(zoDraw::FrameRateMax, 499.5f);
  EXPECT_FLOAT_EQ(zoDraw::FrameRateMin, 50.0f);
}

TEST_F(DisplayTest, TheTypefaceListHoldsTheJapaneseFaces) {
  ASSERT_EQ(StartFullScreen(), 1);
  ASSERT_GT(zoText::FontCount, 0);
  ASSERT_LE(zoText::FontCount, 200);
  bool japanese = false;
  for (int i = 0; i < zoText::FontCount; ++i)
    if (zoText::FontList[i].kind == 1 && zoText::FontList[i].charSet == SHIFTJIS_CHARSET) japanese = true;
  EXPECT_TRUE(japanese);
  // An entry of kind -1 follows the last face in a list shorter than 200. At 200 the index
  // FontCount is not read.
  if (zoText::FontCount < 200) {
    EXPECT_EQ(zoText::FontList[zoText::FontCount].kind, -1);
  }
}

TEST_F(DisplayTest, ShadowedReadoutDrawsTheShadowFirstAndBothTransparent) {
  ASSERT_EQ(StartWindowed(32), 1);
  FillBack(0x404040);
  zoText::SetFont(1, 12, 0, 0, 0, 0);
  // COLORREF 0xFF3737 reads back as 0x3737FF, and the background 0x800000 as 0x000080. The last
  // argument 1 leaves that background undrawn, so the navy count must be 0.
  zoText::SetColor(0xFF3737, 0x800000, 1);
  zoText::Print(1, 1, "FPS : 0.0");
  zoText::SetColor(0xFFFFFF, 0x800000, 1);
  // The white text goes last, one pixel up and left, and covers part of the shadow. The other
  // order would put shadow over white.
  zoText::Print(0, 0, "FPS : 0.0");
  zoText::EndFont();
  int white = 0, shadow = 0, background = 0, navy = 0;
  for (int y = 0; y < 16; ++y)
    for (int x = 0; x < 80; ++x) {
      DWORD p = BackPixel(x, y);
      if (p == 0xFFFFFF) ++white;
      if (p == 0x3737FF) ++shadow;
      if (p == 0x404040) ++background;
      if (p == 0x000080) ++navy;
    }
  EXPECT_GT(white, 20);
  EXPECT_GT(shadow, 5);
  EXPECT_GT(background, 500);
  EXPECT_EQ(navy, 0);
}

TEST_F(DisplayTest, PrintDrawsWhiteOnANavyBox) {
  ASSERT_EQ(StartWindowed(32), 1);
  FillBack(0);
  zoDraw::Print(10, 10, "テスト");
  int navy = 0, white = 0;
  for (int y = 10; y < 24; ++y)
    for (int x = 10; x < 50; ++x) {
      DWORD p = BackPixel(x, y);
      if (p == 0x000080) ++navy;
      if (p == 0xFFFFFF) ++white;
    }
  EXPECT_GT(navy, 50);
  EXPECT_GT(white, 10);
}

}  // namespace
