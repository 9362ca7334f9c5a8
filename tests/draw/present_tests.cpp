// Presentation, clipped copies, transitions, the preview and the restore after a loss.
#include <utility>
#include <vector>

#include "draw_support.h"

namespace {

class Present : public DisplayTest {
 protected:
  // The right half of the back buffer in pure red, whatever its format.
  void FillRightHalfRed() {
    DDBLTFX fx = {};
    fx.dwSize = sizeof fx;
    fx.dwFillColor = zoDraw::PixelInfo.RedMask;
    RECT half = {320, 0, 640, 480};
    ASSERT_EQ(zoDraw::BackSurface->Blt(&half, nullptr, nullptr, DDBLT_COLORFILL | DDBLT_WAIT, &fx), DD_OK);
  }
  // An internal sprite filled with one raw pixel value.
  void FillSprite(int index, DWORD pixel) {
    DDBLTFX fx = {};
    fx.dwSize = sizeof fx;
    fx.dwFillColor = pixel;
    ASSERT_EQ(zoDraw::SpriteTable[index].surface->Blt(nullptr, nullptr, nullptr, DDBLT_COLORFILL | DDBLT_WAIT, &fx),
              DD_OK);
  }
  // What a screen capture through GDI sees at (x, y) of the screen: a BitBlt from the screen DC.
  static COLORREF ScreenCapturePixel(int x, int y) {
    HDC screen = GetDC(nullptr);
    HDC memory = CreateCompatibleDC(screen);
    BITMAPINFO info = {};
    info.bmiHeader.biSize = sizeof info.bmiHeader;
    info.bmiHeader.biWidth = 1;
    info.bmiHeader.biHeight = 1;
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    void* bits = nullptr;
    HBITMAP bitmap = CreateDIBSection(memory, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
    HGDIOBJ old = SelectObject(memory, bitmap);
    BitBlt(memory, 0, 0, 1, 1, screen, x, y, SRCCOPY);
    DWORD pixel = *static_cast<DWORD*>(bits);
    EXPECT_EQ(GetPixel(screen, x, y), RGB(pixel >> 16 & 0xFF, pixel >> 8 & 0xFF, pixel & 0xFF));
    SelectObject(memory, old);
    DeleteObject(bitmap);
    DeleteDC(memory);
    ReleaseDC(nullptr, screen);
    return RGB(pixel >> 16 & 0xFF, pixel >> 8 & 0xFF, pixel & 0xFF);
  }
};

// The screen DC shows what was presented: a screen capture through GDI sees the frame.
TEST_F(Present, AScreenCaptureThroughGdiSeesThePresentedFrame) {
  ASSERT_EQ(StartFullScreen(), 1);
  FillBack(0);
  FillRightHalfRed();
  zoDraw::Present();
  HDC screen = GetDC(nullptr);
  EXPECT_EQ(GetDeviceCaps(screen, HORZRES), 640);
  ReleaseDC(nullptr, screen);
  EXPECT_EQ(ScreenCapturePixel(600, 240), RGB(255, 0, 0));
  EXPECT_EQ(ScreenCapturePixel(100, 240), RGB(0, 0, 0));
  // The next frame replaces it.
  FillBack(0);
  zoDraw::Present();
  EXPECT_EQ(ScreenCapturePixel(600, 240), RGB(0, 0, 0));
}

// Windowed, the frame lies where the window is. What a window DC releases covers the frame, as
// the desktop shows it, until the next frame covers that in turn.
TEST_F(Present, AWindowedFrameAndPaintingOverItShowOnTheScreenInOrder) {
  ASSERT_EQ(StartWindowed(32), 1);
  FillBack(0);
  FillRightHalfRed();
  zoDraw::Present();
  HDC dc = GetDC(MainWindow);
  RECT square = {10, 10, 20, 20};
  HBRUSH blue = CreateSolidBrush(RGB(0, 0, 255));
  FillRect(dc, &square, blue);
  DeleteObject(blue);
  ReleaseDC(MainWindow, dc);
  EXPECT_EQ(ScreenCapturePixel(100 + 15, 50 + 15), RGB(0, 0, 255));
  EXPECT_EQ(ScreenCapturePixel(100 + 600, 50 + 240), RGB(0, 0, 0));
  zoDraw::Present();
  EXPECT_EQ(ScreenCapturePixel(100 + 600, 50 + 240), RGB(255, 0, 0));
  EXPECT_EQ(ScreenCapturePixel(100 + 100, 50 + 240), RGB(0, 0, 0));
  EXPECT_EQ(ScreenCapturePixel(100 + 15, 50 + 15), RGB(0, 0, 0));
  EXPECT_EQ(ScreenCapturePixel(50, 20), RGB(0, 0, 0));  // beside the window: nothing shown there
}

TEST_F(Present, APlainFrameIsOneCopyOfTheWholeBackBuffer) {
  ASSERT_EQ(StartFullScreen(), 1);
  FillBack(0x001F);
  unsigned before = pt::PresentedFrameCount();
  zoDraw::Present();
  EXPECT_EQ(pt::PresentedFrameCount(), before + 1);
  pt::PresentedFrame frame;
  ASSERT_TRUE(pt::LastPresentedFrame(&frame));
  EXPECT_EQ(frame.window, MainWindow);
  ASSERT_FALSE(frame.pixels.empty());
  EXPECT_EQ(frame.pixels[frame.pixels.size() / 2 + frame.width / 2] & 0xFFFFFF, 0x0000FFu);
}

TEST_F(Present, TheFrameHookSeesEachFrameAsItIsHandedOver) {
  ASSERT_EQ(StartFullScreen(), 1);
  std::vector<std::pair<unsigned, uint32_t>> seen;  // the count and the middle pixel at each call
  pt::OnFramePresented([&seen] {
    pt::PresentedFrame frame;
    ASSERT_TRUE(pt::LastPresentedFrame(&frame));
    seen.emplace_back(pt::PresentedFrameCount(), frame.pixels[frame.pixels.size() / 2 + frame.width / 2] & 0xFFFFFF);
  });
  unsigned before = pt::PresentedFrameCount();
  FillBack(0x001F);
  zoDraw::Present();
  FillBack(0xF800);
  zoDraw::Present();
  pt::OnFramePresented(nullptr);
  zoDraw::Present();
  const std::vector<std::pair<unsigned, uint32_t>> expected = {{before + 1, 0x0000FFu}, {before + 2, 0xFF0000u}};
  EXPECT_EQ(seen, expected);
}

TEST_F(Present, AFailedVerticalBlankDropsTheFrame) {
  ASSERT_EQ(StartFullScreen(), 1);
  unsigned before = pt::PresentedFrameCount();
  pt::FailDirectDrawCall("IDirectDraw7::WaitForVerticalBlank", 1, DDERR_GENERIC);
  zoDraw::Present();
  EXPECT_EQ(pt::PresentedFrameCount(), before);
  zoDraw::SetVSync(0);
  pt::FailDirectDrawCall("IDirectDraw7::WaitForVerticalBlank", 1, DDERR_GENERIC);
  zoDraw::Present();
  EXPECT_EQ(pt::PresentedFrameCount(), before + 1);
}

TEST_F(Present, ClippedCopiesStayInsideTheClipWindow) {
  ASSERT_EQ(StartFullScreen(), 1);
  FillSprite(1, 0xFFFF);
  FillBack(0);
  zoDraw::SetClip(100, 100, 200, 200);
  struct Case {
    int x, y;
    int inX, inY, outX, outY;
  } cases[] = {
      {90, 90, 100, 100, 99, 99},     // over the top-left corner
      {190, 190, 199, 199, 200, 200},  // over the bottom-right corner
      {150, 95, 150, 100, 150, 99},    // over the top edge
      {95, 150, 100, 150, 99, 150},    // over the left edge
  };
  for (const Case& c : cases) {
    FillBack(0);
    zoDraw::PutOpaque(c.x, c.y, 1, 0, 0, 20, 20);
    EXPECT_EQ(BackPixel(c.inX, c.inY), 0xFFFFu) << c.x << "," << c.y;
    EXPECT_EQ(BackPixel(c.outX, c.outY), 0u) << c.x << "," << c.y;
  }
  FillBack(0);
  zoDraw::PutOpaque(300, 300, 1, 0, 0, 20, 20);  // wholly outside: nothing
  EXPECT_EQ(BackPixel(305, 305), 0u);
  zoDraw::SetClip(0, 0, 640, 480);
}

TEST_F(Present, KeyedCopiesLeaveTheKeyColourOut) {
  ASSERT_EQ(StartFullScreen(), 1);
  FillSprite(1, 0);  // black: the internal sprites' key
  FillBack(0x07E0);
  zoDraw::Put(0, 0, 1, 0, 0, 50, 50);
  EXPECT_EQ(BackPixel(10, 10), 0x07E0u);
  zoDraw::PutOpaque(0, 0, 1, 0, 0, 50, 50);
  EXPECT_EQ(BackPixel(10, 10), 0u);
}

TEST_F(Present, TransitionsRunTenFramesEachWay) {
  ASSERT_EQ(StartFullScreen(), 1);
  ASSERT_EQ(zoDraw::SetTransition(11, 10), 1);
  zoDraw::TransitionForward();
  for (int step = 1; step <= 10; ++step) {
    EXPECT_EQ(zoDraw::TransitionStep, step);
    zoDraw::Present();
  }
  EXPECT_EQ(zoDraw::TransitionStep, 0);
  EXPECT_EQ(zoDraw::TransitionDirection, 0);
  zoDraw::TransitionBackward();
  for (int step = 10; step >= 1; --step) {
    EXPECT_EQ(zoDraw::TransitionStep, step);
    zoDraw::Present();
  }
  EXPECT_EQ(zoDraw::TransitionDirection, 0);
}

TEST_F(Present, TransitionTypesCopyTheirPartOfTheStoredScreen) {
  ASSERT_EQ(StartFullScreen(), 1);
  FillSprite(1, 0xFFFF);
  struct Case {
    int type, step;
    int x, y;
    DWORD expected;
  } cases[] = {
      {11, 4, 255, 10, 0xFFFF},  // columns 0 to 255 at step 4
      {11, 4, 256, 10, 0},
      {12, 4, 447, 10, 0},  // from column 448 on
      {12, 4, 448, 10, 0xFFFF},
      {1, 1, 10, 5, 0},  // step 1: every row is a multiple of 1
      {1, 10, 10, 5, 0xFFFF},
      {1, 10, 10, 10, 0},
  };
  for (const Case& c : cases) {
    FillBack(0);
    ASSERT_EQ(zoDraw::SetTransition(c.type, 10), 1);
    zoDraw::TransitionStep = c.step;
    zoDraw::TransitionDirection = 1;
    zoDraw::Present();
    EXPECT_EQ(BackPixel(c.x, c.y), c.expected) << c.type << "@" << c.step << " " << c.x << "," << c.y;
  }
}

TEST_F(Present, BandCountsThatLeaveAStepUndefinedAreRefused) {
  EXPECT_EQ(zoDraw::SetTransition(3, 9), 0);
  EXPECT_EQ(zoDraw::SetTransition(4, 10), 1);
  EXPECT_EQ(zoDraw::SetTransition(7, 0), 0);
  EXPECT_EQ(zoDraw::SetTransition(0, 0), 1);
  EXPECT_EQ(zoDraw::SetTransition(13, 10), 0);
}

TEST_F(Present, ThePreviewShowsTheFrameShrunkOrItsCorner) {
  HWND host = pt::CreateForeignWindow(200, 100, 160, 120);
  PreviewMode = 1;
  PreviewParent = host;
  PreviewWidth = 160;
  PreviewHeight = 120;
  FullScreen = 0;
  MainWindow = CreateWindowExA(0, "DEFAULT", "Quillamorvestane", WS_CHILD, 0, 0, 160, 120, host, nullptr, nullptr,
                               nullptr);
  ShowWindow(MainWindow, SW_SHOW);
  ClientX = 200;
  ClientY = 100;
  ASSERT_EQ(zoDraw::Screen(640, 480, 1), 1);
  FillBack(0);
  FillRightHalfRed();
  zoDraw::Present();
  pt::PresentedFrame frame;
  ASSERT_TRUE(pt::LastPresentedFrame(&frame));
  ASSERT_EQ(frame.width, 160);
  EXPECT_EQ(frame.pixels[60 * 160 + 150] & 0xFFFFFF, 0xFF0000u);  // shrunk: red on the right
  EXPECT_EQ(frame.pixels[60 * 160 + 10] & 0xFFFFFF, 0u);
  // Without the shrink the top-left 160 x 120 of the frame is shown: all black. (The shrink
  // left its small picture in the back buffer's corner, so the frame is drawn again.)
  PreviewShrink = 0;
  FillBack(0);
  FillRightHalfRed();
  zoDraw::Present();
  ASSERT_TRUE(pt::LastPresentedFrame(&frame));
  EXPECT_EQ(frame.pixels[60 * 160 + 150] & 0xFFFFFF, 0u);
}

TEST_F(Present, APreviewLargerThanTheFrameGetsTheWholeFrameStretched) {
  HWND host = pt::CreateForeignWindow(0, 0, 1280, 960);
  PreviewMode = 1;
  PreviewParent = host;
  PreviewWidth = 1280;
  PreviewHeight = 960;
  FullScreen = 0;
  MainWindow = CreateWindowExA(0, "DEFAULT", "Quillamorvestane", WS_CHILD, 0, 0, 1280, 960, host, nullptr, nullptr,
                               nullptr);
  ShowWindow(MainWindow, SW_SHOW);
  ASSERT_EQ(zoDraw::Screen(640, 480, 1), 1);
  FillBack(0);
  FillRightHalfRed();
  zoDraw::Present();
  pt::PresentedFrame frame;
  ASSERT_TRUE(pt::LastPresentedFrame(&frame));
  ASSERT_EQ(frame.width, 1280);
  ASSERT_EQ(frame.height, 960);
  EXPECT_EQ(frame.pixels[480 * 1280 + 1270] & 0xFFFFFF, 0xFF0000u);
  EXPECT_EQ(frame.pixels[480 * 1280 + 600] & 0xFFFFFF, 0u);
  EXPECT_EQ(frame.pixels[480 * 1280 + 700] & 0xFFFFFF, 0xFF0000u);
}

TEST_F(Present, RestoreBringsFilePicturesBackAndLeavesBlanksBlank) {
  ASSERT_EQ(StartFullScreen(), 1);
  int picture = zoDraw::LoadObject("IDB_BITMAP10", 1);
  int blank = zoDraw::CreateObject(8, 8, 1);
  ASSERT_GE(picture, 4);
  ASSERT_GE(blank, 4);
  pt::LoseAllSurfaces();
  EXPECT_EQ(zoDraw::SpriteTable[picture].surface->IsLost(), DDERR_SURFACELOST);
  zoDraw::RestoreAll();
  EXPECT_EQ(zoDraw::SpriteTable[picture].surface->IsLost(), DD_OK);
  EXPECT_EQ(zoDraw::SpriteTable[blank].surface->IsLost(), DD_OK);
  EXPECT_STREQ(zoDraw::SpriteTable[picture].name, "IDB_BITMAP10");
  EXPECT_EQ(zoDraw::SpriteTable[picture].width, 150);
  EXPECT_EQ(zoDraw::BackSurface->IsLost(), DD_OK);
}

}  // namespace
