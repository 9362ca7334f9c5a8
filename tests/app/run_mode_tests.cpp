// Run modes from the command line and the main window of each mode.
#include <gtest/gtest.h>

#include <string>

#include "app/app.h"
#include "draw/zo_draw.h"
#include "platform/testing.h"
#include "system/zo_system.h"

namespace pt = platform::testing;

namespace {

// Feeds command lines to ReadRunMode and checks the globals it leaves behind, then builds the main
// window for each mode and checks its place, size and style. CreateMainWindow works from those
// globals, so each window test calls ReadRunMode first and only then adjusts what it needs. The
// globals outlive a test, which is why values that an earlier preview line may have changed are
// set again before a call.
struct ModeCase {
  const char* line;
  int config;
  int preview;
};

TEST(RunMode, SwitchesChooseTheMode) {
  const ModeCase cases[] = {
      {"", 1, 0},   {"/c", 1, 0}, {"/C", 1, 0}, {"-c", 1, 0}, {"/c:1234", 1, 0},
      {"/s", 0, 0}, {"/S", 0, 0}, {"/x", 0, 0}, {"/", 0, 0},  {"s", 0, 0},
  };
  for (const ModeCase& c : cases) {
    // A preview line sets FullScreen to 0, so it starts at 1 here to show that these lines leave
    // it alone, even those that choose the configuration run.
    FullScreen = 1;
    WindowFlags = 0;
    EXPECT_EQ(ReadRunMode(c.line), 1) << c.line;
    EXPECT_EQ(ConfigMode, c.config) << c.line;
    EXPECT_EQ(PreviewMode, c.preview) << c.line;
    EXPECT_EQ(FullScreen, 1) << c.line;
    EXPECT_EQ(EndOnKey, 1) << c.line;
    EXPECT_EQ(EndOnMouse, 1) << c.line;
    EXPECT_STREQ(CommandLine, c.line);
  }
}

TEST(RunMode, PreviewTakesTheHostWindowAndItsClientSize) {
  HWND host = pt::CreateForeignWindow(200, 100, 152, 112);
  // The switch letter may be in either case, and a space or a colon may stand before the decimal
  // window handle.
  for (const char* prefix : {"/p ", "/P ", "/p:"}) {
    std::string line = prefix + std::to_string(reinterpret_cast<uintptr_t>(host));
    FullScreen = 1;
    ASSERT_EQ(ReadRunMode(line.c_str()), 1) << line;
    EXPECT_EQ(PreviewMode, 1);
    EXPECT_EQ(PreviewParent, host);
    EXPECT_EQ(PreviewWidth, 152);
    EXPECT_EQ(PreviewHeight, 112);
    EXPECT_EQ(WindowFlags, 3);
    EXPECT_EQ(FullScreen, 0);
    EXPECT_EQ(EndOnKey, 0);
    EXPECT_EQ(EndOnMouse, 0);
  }
}

TEST(RunMode, PreviewHandleThatNamesNoWindowEndsTheProgram) {
  // The lines cover a number that is no window, no digits at all, letters, negative values, values
  // beyond the signed 64-bit range, and zero. Each must return 0 with PreviewMode off.
  for (const char* line : {"/p 1234", "/p", "/p ", "/pabc", "/p abc", "/p -5", "/p 12345678901234567890",
                           "/p -99999999999999999999", "/p 0"}) {
    EXPECT_EQ(ReadRunMode(line), 0) << line;
    EXPECT_EQ(PreviewMode, 0) << line;
  }
}

TEST(RunMode, OverlongCommandLineIsCutToItsBuffer) {
  // Of these 402 characters the first 255 are kept: "/s" and 253 of the x's.
  std::string line = "/s" + std::string(400, 'x');
  ASSERT_EQ(ReadRunMode(line.c_str()), 1);
  EXPECT_EQ(std::string(CommandLine), line.substr(0, 255));
  EXPECT_EQ(zoSystem::GetCommandLine(), CommandLine);
}

// Passes every message to the default handling, so the shape tests do not depend on what the
// program's own WindowProc does.
LRESULT CALLBACK PlainProc(HWND w, UINT m, WPARAM wp, LPARAM lp) {
  return DefWindowProcA(w, m, wp, lp);
}

class MainWindowShape : public ::testing::Test {
 protected:
  void SetUp() override {
    pt::SetScreenSize(1920, 1080);
    WNDCLASSA wc = {};
    wc.lpfnWndProc = PlainProc;
    wc.lpszClassName = "DEFAULT";
    RegisterClassA(&wc);
  }
};

TEST_F(MainWindowShape, FullScreenIsAPopUpCoveringTheScreen) {
  ReadRunMode("/s");
  HWND w = CreateMainWindow(nullptr);
  ASSERT_NE(w, nullptr);
  RECT r;
  GetWindowRect(w, &r);
  EXPECT_EQ(r.left, 0);
  EXPECT_EQ(r.top, 0);
  EXPECT_EQ(r.right, 1920);
  EXPECT_EQ(r.bottom, 1080);
  EXPECT_EQ(static_cast<DWORD>(GetWindowLongA(w, GWL_STYLE)) & ~WS_VISIBLE, WS_POPUP | WS_SYSMENU);
  EXPECT_EQ(GetParent(w), nullptr);
}

TEST_F(MainWindowShape, PreviewIsAChildAsLargeAsTheHostClientArea) {
  HWND host = pt::CreateForeignWindow(300, 200, 152, 112);
  ReadRunMode(("/p " + std::to_string(reinterpret_cast<uintptr_t>(host))).c_str());
  HWND w = CreateMainWindow(nullptr);
  ASSERT_NE(w, nullptr);
  RECT r;
  GetClientRect(w, &r);
  EXPECT_EQ(r.right, 152);
  EXPECT_EQ(r.bottom, 112);
  GetWindowRect(w, &r);
  // GetWindowRect answers in screen coordinates even for a child, so a child at (0, 0) of the host
  // reports the host's own position.
  EXPECT_EQ(r.left, 300);
  EXPECT_EQ(r.top, 200);
  EXPECT_EQ(GetParent(w), host);
  EXPECT_EQ(static_cast<DWORD>(GetWindowLongA(w, GWL_STYLE)) & WS_CHILD, static_cast<DWORD>(WS_CHILD));
}

TEST_F(MainWindowShape, ConfigurationWindowIsCentredAroundA640By480Client) {
  ReadRunMode("/c");
  // "/c" does not clear FullScreen, so the test does it to get the framed window instead of the
  // full-screen pop-up.
  FullScreen = 0;
  zoDraw::ScreenWidth = 640;
  zoDraw::ScreenHeight = 480;
  HWND w = CreateMainWindow(nullptr);
  ASSERT_NE(w, nullptr);
  RECT r;
  GetWindowRect(w, &r);
  int width =
      640 + GetSystemMetrics(SM_CXBORDER) + GetSystemMetrics(SM_CXEDGE) + GetSystemMetrics(SM_CXDLGFRAME);
  int height = 480 + GetSystemMetrics(SM_CYCAPTION) + GetSystemMetrics(SM_CYEDGE) +
               GetSystemMetrics(SM_CYBORDER) + GetSystemMetrics(SM_CYDLGFRAME);
  EXPECT_EQ(r.right - r.left, width);
  EXPECT_EQ(r.bottom - r.top, height);
  EXPECT_EQ(r.left, (1920 - width) / 2);
  EXPECT_EQ(r.top, (1080 - height) / 2);
  GetClientRect(w, &r);
  EXPECT_EQ(r.right, 640);
  EXPECT_EQ(r.bottom, 480);
}

}  // namespace
