// The main loop and its frame step at unit level: frames in the preview whether or not the
// program is active, the cursor the preview leaves alone, the loop's end.
#include <gtest/gtest.h>

#include <string>

#include "app/app.h"
#include "draw/zo_draw.h"
#include "platform/testing.h"
#include "system/zo_system.h"

namespace pt = platform::testing;

namespace {

class MainLoop : public ::testing::Test {
 protected:
  void SetUp() override {
    pt::UseAudioOutput(pt::AudioOutput::Capture);
    pt::SetMessageBoxResponder([](const pt::MessageBoxCall&) { return IDOK; });
    AppInstance = GetModuleHandleA(nullptr);
    WNDCLASSA wc = {};
    wc.style = CS_VREDRAW | CS_HREDRAW | CS_DBLCLKS;
    wc.lpfnWndProc = WindowProc;
    wc.hCursor = LoadCursorA(nullptr, IDC_ARROW);
    wc.lpszClassName = "DEFAULT";
    RegisterClassA(&wc);
    Settings = {1, 1, 1, 0, 1, 0};
    LightCount = 50;
  }
  // The preview in a host's window at (200, 100), started as WinMain starts it.
  void StartPreview() {
    host = pt::CreateForeignWindow(200, 100, 160, 120);
    std::string line = "/p " + std::to_string(reinterpret_cast<uintptr_t>(host));
    ASSERT_EQ(ReadRunMode(line.c_str()), 1);
    MainWindow = CreateMainWindow(AppInstance);
    ASSERT_NE(MainWindow, nullptr);
    ShowWindow(MainWindow, SW_SHOW);
    InitApp();
    ASSERT_EQ(SceneNo, 1);
    zoSystem::ResetFrameTime();
  }
  // Passes of the main loop until a frame ran (at most `passes`); the frames presented.
  unsigned RunUntilAFrame(int passes) {
    unsigned before = pt::PresentedFrameCount();
    for (int i = 0; i < passes && pt::PresentedFrameCount() == before; ++i) EXPECT_EQ(MainLoopPass(), 1);
    return pt::PresentedFrameCount() - before;
  }
  HWND host = nullptr;
};

TEST_F(MainLoop, ThePreviewKeepsDrawingWhileInactiveAndEndsOnQuit) {
  StartPreview();
  SendMessageA(MainWindow, WM_ACTIVATEAPP, TRUE, 0);
  EXPECT_EQ(AppActive, 1);
  EXPECT_EQ(RunUntilAFrame(50), 1u);
  SendMessageA(MainWindow, WM_ACTIVATEAPP, FALSE, 0);
  EXPECT_EQ(AppActive, 0);
  EXPECT_EQ(RunUntilAFrame(50), 1u);
  EXPECT_EQ(RunUntilAFrame(50), 1u);
  PostQuitMessage(0);
  int passes = 0;
  while (MainLoopPass() == 1 && passes < 50) ++passes;
  EXPECT_LT(passes, 50) << "WM_QUIT did not end the loop";
}

// Over its own window the configuration run hides the cursor; the preview never does.
TEST_F(MainLoop, ThePreviewNeverHidesTheCursor) {
  struct Case {
    const char* line;
    int hidden;
  } cases[] = {{"/c", 1}, {"/p", 0}};
  for (const Case& c : cases) {
    if (std::string(c.line) == "/p") {
      host = pt::CreateForeignWindow(200, 100, 160, 120);
      ASSERT_EQ(ReadRunMode(("/p " + std::to_string(reinterpret_cast<uintptr_t>(host))).c_str()), 1);
    } else {
      ASSERT_EQ(ReadRunMode(c.line), 1);
      FullScreen = 0;
      WindowFlags = 5;
      ClientX = 200;
      ClientY = 100;
    }
    zoDraw::ScreenWidth = 640;
    zoDraw::ScreenHeight = 480;
    SceneNo = 0;
    CursorShown = 1;
    SetCursorPos(250, 150);
    FrameStep();
    EXPECT_EQ(CursorShown, c.hidden ? 0 : 1) << c.line;
    if (CursorShown == 0) {
      ShowCursor(TRUE);
      CursorShown = 1;
    }
  }
}

}  // namespace
