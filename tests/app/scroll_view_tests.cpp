// The scroll view driven as a program drives it: keys through the window procedure move it.
#include <filesystem>
#include <string>

#include "app/app.h"
#include "tests/draw/draw_support.h"

namespace {

class ScrollView : public DisplayTest {
 protected:
  void SetUp() override {
    DisplayTest::SetUp();
    char pattern[] = "/tmp/zo-scroll-XXXXXX";
    folder = mkdtemp(pattern);
    pt::SetModuleFileName(pt::WindowsPathOf(folder + "/quillamorvestane"));
  }
  void TearDown() override { std::filesystem::remove_all(folder); }
  std::string folder;
};

// Row r of the picture is red r mod 32 (in the screen's five red bits), so the screen's top row
// tells the scroll position; the tiles are black, the key colour, and leave the picture alone.
TEST_F(ScrollView, TheArrowKeyHeldMovesThePictureByItsSpeed) {
  WriteBmpFile(folder + "/scroll.bmp", 640, 960, [](int, int y) { return RGB((y % 32) << 3, 0, 0); });
  WriteBmpFile(folder + "/tile.bmp", 64, 48, [](int, int) { return RGB(0, 0, 0); });
  ASSERT_EQ(StartFullScreen(), 1);
  EndOnKey = 0;
  zoDraw::SetScrollView("scroll.bmp", "tile.bmp", 960);
  zoDraw::ToggleScrollView();
  ASSERT_EQ(zoDraw::ScrollViewOn, 1);
  const auto topRow = [&] { return static_cast<int>(BackPixel(5, 0) >> 11); };
  WindowProc(MainWindow, WM_KEYDOWN, VK_DOWN, 0);
  zoSystem::FrameTime = 0.1f;  // 100 pixels a second down: 10 rows a frame
  zoDraw::Present();
  EXPECT_EQ(topRow(), 0);
  zoDraw::Present();
  EXPECT_EQ(topRow(), 10);
  WindowProc(MainWindow, WM_KEYUP, VK_DOWN, 0);
  zoDraw::Present();
  zoDraw::Present();
  EXPECT_EQ(topRow(), 20);
}

}  // namespace
