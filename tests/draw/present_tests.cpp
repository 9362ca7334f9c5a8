// Presentation, clipped copies, transitions, the preview and the restore after a loss.
#include <algorithm>
#include <filesystem>
#include <string>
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
    ASSERT_EQ(
        zoDraw::SpriteTable[index].surface->Blt(nullptr, nullptr, nullptr, DDBLT_COLORFILL | DDBLT_WAIT, &fx),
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
      {90, 90, 100, 100, 99, 99},      // over the top-left corner
      {190, 190, 199, 199, 200, 200},  // over the bottom-right corner
      {150, 95, 150, 100, 150, 99},    // over the top edge
      {95, 150, 100, 150, 99, 150},    // over the left edge
      {150, 195, 150, 199, 150, 200},  // over the bottom edge
      {195, 150, 199, 150, 200, 150},  // over the right edge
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
      {11, 4, 255, 10, 0xFFFF},                       // columns 0 to 255 at step 4
      {11, 4, 256, 10, 0},      {12, 4, 447, 10, 0},  // from column 448 on
      {12, 4, 448, 10, 0xFFFF}, {1, 1, 10, 5, 0},     // step 1: every row is a multiple of 1
      {1, 10, 10, 5, 0xFFFF},   {1, 10, 10, 10, 0},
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

// Types 2 and 5 to 10 at one step, over a white stored screen: where the stored screen comes
// through, from the rules worked out by hand for W 640, H 480, N 10.
TEST_F(Present, TransitionTypesMoveTheirBandsAndHalves) {
  ASSERT_EQ(StartFullScreen(), 1);
  FillSprite(1, 0xFFFF);
  struct Case {
    int type, step;
    int x, y;
    DWORD expected;
  } cases[] = {
      {2, 3, 5, 3, 0xFFFF},  // rows y to y + S of every band of ten
      {2, 3, 5, 4, 0},
      {2, 3, 5, 13, 0xFFFF},
      {2, 3, 5, 14, 0},
      {5, 4, 5, 143, 0xFFFF},  // moved up by 48 * 7
      {5, 4, 5, 144, 0},
      {6, 4, 5, 335, 0},  // moved down by 48 * 7
      {6, 4, 5, 336, 0xFFFF},
      {7, 4, 191, 5, 0xFFFF},  // moved left by 64 * 7
      {7, 4, 192, 5, 0},
      {8, 4, 447, 5, 0},  // moved right by 64 * 7
      {8, 4, 448, 5, 0xFFFF},
      {9, 4, 5, 71, 0xFFFF},  // the halves apart by 24 * 7 each
      {9, 4, 5, 72, 0},
      {9, 4, 5, 407, 0},
      {9, 4, 5, 408, 0xFFFF},
      {10, 4, 95, 5, 0xFFFF},  // the halves apart by 32 * 7 each
      {10, 4, 96, 5, 0},
      {10, 4, 543, 5, 0},
      {10, 4, 544, 5, 0xFFFF},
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

// Types 3 and 4 shake each row (3) or band (4) sideways by d, -(N - S + 1) <= d <= N - S: over a
// stored screen white on the left half, the row's white ends at 320 + d.
TEST_F(Present, ShakingTransitionsMoveRowsWithinTheirRange) {
  ASSERT_EQ(StartFullScreen(), 1);
  FillSprite(1, 0);
  DDBLTFX fx = {};
  fx.dwSize = sizeof fx;
  fx.dwFillColor = 0xFFFF;
  RECT left = {0, 0, 320, 480};
  ASSERT_EQ(zoDraw::SpriteTable[1].surface->Blt(&left, nullptr, nullptr, DDBLT_COLORFILL | DDBLT_WAIT, &fx), DD_OK);
  const DWORD green = 0x07E0;
  const int n = 10, s = 4;
  for (int type : {3, 4}) {
    FillBack(green);
    ASSERT_EQ(zoDraw::SetTransition(type, n), 1);
    zoDraw::TransitionStep = s;
    zoDraw::TransitionDirection = 1;
    zoDraw::Present();
    int smallest = 1000, largest = -1000;
    int previousBand = 0, bandOffset = 0;
    for (int y = 0; y < 60; ++y) {
      bool copied = type == 3 ? y % s != 0 : y % n <= s;
      if (!copied) {
        EXPECT_EQ(BackPixel(330, y), green) << type << " row " << y;
        continue;
      }
      int end = 0;
      while (end < 640 && BackPixel(end, y) != 0) ++end;
      int d = end - 320;
      EXPECT_GE(d, -(n - s + 1)) << type << " row " << y;
      EXPECT_LE(d, n - s) << type << " row " << y;
      if (type == 4) {
        // A band moves as one.
        if (y / n == previousBand && y % n != 0) {
          EXPECT_EQ(d, bandOffset) << "row " << y;
        }
        previousBand = y / n;
        bandOffset = d;
      }
      smallest = std::min(smallest, d);
      largest = std::max(largest, d);
    }
    EXPECT_LT(smallest, largest) << type << ": every row moved alike";
  }
}

// Type 0 lays the tile sheet's frame S - 1 over the screen, keyed: frames 0 to 9 forward.
TEST_F(Present, TileTransitionShowsTheSheetsFramesInTurn) {
  char pattern[] = "/tmp/zo-tiles-XXXXXX";
  const std::string folder = mkdtemp(pattern);
  pt::SetModuleFileName(pt::WindowsPathOf(folder + "/quillamorvestane"));
  // Frame k is red 16 (k + 1) with a black (transparent) 4 x 4 corner.
  WriteBmpFile(folder + "/tiles.bmp", 640, 48, [](int x, int y) {
    return (x % 64 < 4 && y < 4) ? RGB(0, 0, 0) : RGB(16 * (x / 64 + 1), 0, 0);
  });
  ASSERT_EQ(StartFullScreen(), 1);
  ASSERT_GE(zoDraw::LoadTransitionTiles("tiles.bmp"), 4);
  ASSERT_EQ(zoDraw::SetTransition(0, 0), 1);
  const DWORD green = 0x07E0;
  zoDraw::TransitionForward();
  for (int frame = 0; frame < 10; ++frame) {
    FillBack(green);
    zoDraw::Present();
    const DWORD red = static_cast<DWORD>((16 * (frame + 1)) >> 3) << 11;
    for (int tile : {0, 37, 99}) {
      int x = 64 * (tile % 10), y = 48 * (tile / 10);
      EXPECT_EQ(BackPixel(x + 32, y + 24), red) << "frame " << frame << " tile " << tile;
      EXPECT_EQ(BackPixel(x + 1, y + 1), green) << "frame " << frame << " tile " << tile;
    }
  }
  EXPECT_EQ(zoDraw::TransitionStep, 0);
  std::filesystem::remove_all(folder);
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
  MainWindow = CreateWindowExA(0, "DEFAULT", "Quillamorvestane", WS_CHILD, 0, 0, 160, 120, host, nullptr,
                               nullptr, nullptr);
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
  MainWindow = CreateWindowExA(0, "DEFAULT", "Quillamorvestane", WS_CHILD, 0, 0, 1280, 960, host, nullptr,
                               nullptr, nullptr);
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

// A preview window of another shape than the frame gets the whole frame with its 4:3 shape kept,
// centred, with black bars beside it or above and below it (the full-screen run shows it so too).
struct PreviewShape {
  int width, height;  // the host's window
  int x, y, w, h;     // where the picture goes in it
  friend void PrintTo(const PreviewShape& c, std::ostream* out) { *out << c.width << "x" << c.height; }
};

class PreviewInAWindow : public DisplayTest, public ::testing::WithParamInterface<PreviewShape> {};

TEST_P(PreviewInAWindow, KeepsThePicturesShape) {
  const PreviewShape& c = GetParam();
  HWND host = pt::CreateForeignWindow(0, 0, c.width, c.height);
  PreviewMode = 1;
  PreviewParent = host;
  PreviewWidth = c.width;
  PreviewHeight = c.height;
  FullScreen = 0;
  MainWindow = CreateWindowExA(0, "DEFAULT", "Quillamorvestane", WS_CHILD, 0, 0, c.width, c.height, host,
                               nullptr, nullptr, nullptr);
  ShowWindow(MainWindow, SW_SHOW);
  ASSERT_EQ(zoDraw::Screen(640, 480, 1), 1);
  FillBack(0xFFFFFF);
  zoDraw::Present();
  pt::PresentedFrame frame;
  ASSERT_TRUE(pt::CaptureWindow(MainWindow, &frame));
  ASSERT_EQ(frame.width, c.width);
  ASSERT_EQ(frame.height, c.height);
  for (int y = 0; y < c.height; y += 3)
    for (int x = 0; x < c.width; x += 3) {
      bool inside = x >= c.x && x < c.x + c.w && y >= c.y && y < c.y + c.h;
      ASSERT_EQ((frame.pixels[y * c.width + x] & 0xFFFFFF) != 0, inside) << x << ", " << y;
    }
}

INSTANTIATE_TEST_SUITE_P(Shapes, PreviewInAWindow,
                         ::testing::Values(PreviewShape{320, 180, 40, 0, 240, 180},    // pillarbox, shrunk
                                           PreviewShape{200, 300, 0, 75, 200, 150},    // letterbox, shrunk
                                           PreviewShape{1280, 720, 160, 0, 960, 720},  // stretched
                                           PreviewShape{160, 120, 0, 0, 160, 120}));   // no bars
// Whichever copy meets the loss restores every surface: the frame's copy to the screen, the
// clipped copies and the capture.
TEST_F(Present, ALossSeenByAnyCopyRestoresEverySurface) {
  ASSERT_EQ(StartFullScreen(), 1);
  int picture = zoDraw::LoadObject("IDB_BITMAP10", 1);
  ASSERT_GE(picture, 4);
  struct Case {
    const char* what;
    void (*copy)(int picture);
  } cases[] = {
      {"Present", [](int) { zoDraw::Present(); }},
      {"Put", [](int p) { zoDraw::Put(0, 0, p, 0, 0, 10, 10); }},
      {"PutOpaqueTo", [](int p) { zoDraw::PutOpaqueTo(1, 0, 0, p, 0, 0, 10, 10); }},
      {"Capture", [](int) { zoDraw::Capture(1, 0, 0, 10, 10); }},
  };
  for (const Case& c : cases) {
    pt::LoseAllSurfaces();
    c.copy(picture);
    EXPECT_EQ(zoDraw::PrimarySurface->IsLost(), DD_OK) << c.what;
    EXPECT_EQ(zoDraw::BackSurface->IsLost(), DD_OK) << c.what;
    EXPECT_EQ(zoDraw::SpriteTable[1].surface->IsLost(), DD_OK) << c.what;
    EXPECT_EQ(zoDraw::SpriteTable[picture].surface->IsLost(), DD_OK) << c.what;
  }
}

// Each reloaded entry gets its own transparent colour back, the last one's setting stays.
TEST_F(Present, RestoreGivesEveryEntryItsOwnColourKey) {
  ASSERT_EQ(StartFullScreen(), 1);
  zoDraw::SetKeyColor(RGB(255, 0, 255));
  int magenta = zoDraw::LoadObject("IDB_BITMAP10", 1);
  zoDraw::SetKeyFromPixel();
  int corner = zoDraw::LoadObject("IDB_BITMAP2", 1);
  zoDraw::SetKeyColor(RGB(0, 0, 255));
  int blue = zoDraw::LoadObject("IDB_BITMAP3", 1);
  ASSERT_GE(magenta, 4);
  ASSERT_GE(corner, 4);
  ASSERT_GE(blue, 4);
  const auto key = [](int index) {
    DDCOLORKEY k = {};
    EXPECT_EQ(zoDraw::SpriteTable[index].surface->GetColorKey(DDCKEY_SRCBLT, &k), DD_OK);
    return k.dwColorSpaceLowValue;
  };
  DDSURFACEDESC2 desc = {};
  desc.dwSize = sizeof desc;
  ASSERT_EQ(zoDraw::SpriteTable[corner].surface->Lock(nullptr, &desc, DDLOCK_WAIT, nullptr), DD_OK);
  const DWORD topLeft = *static_cast<const WORD*>(desc.lpSurface);
  zoDraw::SpriteTable[corner].surface->Unlock(nullptr);
  pt::LoseAllSurfaces();
  zoDraw::RestoreAll();
  EXPECT_EQ(key(magenta), 0xF81Fu);
  EXPECT_EQ(key(corner), topLeft);
  EXPECT_EQ(key(blue), 0x001Fu);
  EXPECT_EQ(zoDraw::SpriteTable[corner].colorKey, -1);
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
