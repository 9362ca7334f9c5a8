// The main window's procedure: ending inputs by run mode, input state, activation, position
// and the shutdown pair of WM_CLOSE and the orderly end.
#include <gtest/gtest.h>

#include "app/app.h"
#include "draw/zo_draw.h"
#include "platform/testing.h"
#include "system/zo_system.h"

namespace pt = platform::testing;

namespace {

// Sends window messages to a main window and checks the globals they change. Start reads the run
// mode from a command line before it creates the window, so one procedure can be tried as a
// full-screen run, a preview or the /c mode. Send delivers a message at once, while posted
// messages wait in the queue until Pump takes them out. Input, activation and shutdown state live
// in globals, which the tests also set by hand to reach a case or to make a change visible.
class Proc : public ::testing::Test {
 protected:
  void SetUp() override {
    WNDCLASSA wc = {};
    wc.style = CS_VREDRAW | CS_HREDRAW | CS_DBLCLKS;
    wc.lpfnWndProc = WindowProc;
    wc.hCursor = LoadCursorA(nullptr, IDC_ARROW);
    wc.lpszClassName = "DEFAULT";
    RegisterClassA(&wc);
    // The tests' numbers rest on this size: 320, 240 is its centre, and a client origin at y 20
    // puts the bottom edge at 500.
    zoDraw::ScreenWidth = 640;
    zoDraw::ScreenHeight = 480;
  }
  void Start(const char* line) {
    ReadRunMode(line);
    MainWindow = CreateMainWindow(nullptr);
    ASSERT_NE(MainWindow, nullptr);
  }
  // SendMessageA to a window of the same thread runs the procedure before it returns, so state can
  // be checked on the next line without Pump.
  LRESULT Send(UINT message, WPARAM wParam = 0, LPARAM lParam = 0) {
    return SendMessageA(MainWindow, message, wParam, lParam);
  }
  // Handles what is queued; true when WM_QUIT came.
  bool Pump() {
    MSG msg;
    // PeekMessageA returns nonzero for WM_QUIT too, unlike GetMessageA, so the quit is tested for
    // by hand; an empty queue ends the loop instead of waiting.
    while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
      if (msg.message == WM_QUIT) return true;
      TranslateMessage(&msg);
      DispatchMessageA(&msg);
    }
    return false;
  }
  bool Ended() { return zoSystem::Ended == 1; }
};

// A move with x 320 or y 240 is not counted, so the first two leave the count at 0. The moves to
// 10, 10 and 11, 12 make it 2, the exact centre adds nothing, and 600, 7 is the third that ends
// the run.
TEST_F(Proc, CountedMouseMovesEndTheFullScreenRunOnTheThird) {
  Start("/s");
  Send(WM_MOUSEMOVE, 0, MAKELPARAM(320, 100));
  Send(WM_MOUSEMOVE, 0, MAKELPARAM(100, 240));
  EXPECT_EQ(MouseMoveCount, 0);
  Send(WM_MOUSEMOVE, 0, MAKELPARAM(10, 10));
  Send(WM_MOUSEMOVE, 0, MAKELPARAM(11, 12));
  EXPECT_EQ(MouseMoveCount, 2);
  EXPECT_FALSE(Ended());
  Send(WM_MOUSEMOVE, 0, MAKELPARAM(320, 240));
  EXPECT_FALSE(Ended());
  Send(WM_MOUSEMOVE, 0, MAKELPARAM(600, 7));
  EXPECT_TRUE(Ended());
  EXPECT_EQ(InputState.MouseX, 600);
  EXPECT_EQ(InputState.MouseY, 7);
}

TEST_F(Proc, ClicksEndTheFullScreenRunButTheMiddleButtonDoesNot) {
  Start("/s");
  Send(WM_MBUTTONDOWN, 0, MAKELPARAM(5, 5));
  Send(WM_MOUSEWHEEL, MAKEWPARAM(0, 120), MAKELPARAM(5, 5));
  EXPECT_FALSE(Ended());
  Send(WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(5, 5));
  EXPECT_TRUE(Ended());
  EXPECT_EQ(InputState.LeftHeld, 1);
  EXPECT_EQ(InputState.LeftClicked, 1);
  EXPECT_EQ(InputState.DragButton, 1);
  EXPECT_EQ(InputState.LastButton, 1);
}

TEST_F(Proc, AnyKeyEndsTheFullScreenRunAlsoWithAlt) {
  for (UINT message : {WM_KEYDOWN, WM_SYSKEYDOWN}) {
    // The first pass leaves this at 1, which would let the second pass without its key doing
    // anything.
    zoSystem::Ended = 0;
    Start("/s");
    Send(message, 'K', 0);
    EXPECT_TRUE(Ended()) << message;
    EXPECT_EQ(InputState.KeyHeld, 'K');
    EXPECT_EQ(InputState.LastKey, 'K');
  }
}

TEST_F(Proc, InThePreviewOnlyEscapeEnds) {
  HWND host = pt::CreateForeignWindow(0, 0, 152, 112);
  // The host window's handle goes on the command line as a decimal number.
  Start(("/p " + std::to_string(reinterpret_cast<uintptr_t>(host))).c_str());
  Send(WM_KEYDOWN, 'A', 0);
  Send(WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(5, 5));
  Send(WM_RBUTTONDOWN, MK_RBUTTON, MAKELPARAM(5, 5));
  // Five moves are more than the three that end a full-screen run.
  for (int i = 0; i < 5; ++i) Send(WM_MOUSEMOVE, 0, MAKELPARAM(10 + i, 10 + i));
  EXPECT_FALSE(Ended());
  Send(WM_KEYDOWN, VK_ESCAPE, 0);
  EXPECT_TRUE(Ended());
}

TEST_F(Proc, ClientOriginIsSignedSixteenBit) {
  Start("/s");
  struct Case {
    // The low word is read as signed: 65526 - 65536 gives -10 and 32768 becomes -32768, while
    // 32767 stays positive.
    WORD low;
    int x;
  } cases[] = {{65526, -10}, {32768, -32768}, {32767, 32767}, {0, 0}};
  for (const Case& c : cases) {
    Send(WM_MOVE, 0, MAKELPARAM(c.low, 20));
    EXPECT_EQ(ClientX, c.x) << c.low;
    EXPECT_EQ(ClientY, 20);
    EXPECT_EQ(zoDraw::PresentTarget.left, c.x);
    EXPECT_EQ(zoDraw::PresentTarget.right, c.x + 640);
    EXPECT_EQ(zoDraw::PresentTarget.bottom, 500);
  }
}

TEST_F(Proc, ActivationWhileTheDialogIsOpenLeavesTheProgramInactive) {
  Start("/s");
  DialogOpen = 1;
  Send(WM_ACTIVATEAPP, TRUE, 0);
  EXPECT_EQ(AppActive, 0);
  DialogOpen = 0;
  pt::UseVirtualClock(1000);
  // A nonzero time beforehand shows that activation resets it.
  zoSystem::FrameTime = 2.0f;
  Send(WM_ACTIVATEAPP, TRUE, 0);
  EXPECT_EQ(AppActive, 1);
  EXPECT_EQ(zoSystem::FrameTime, 0.0f);
  CursorShown = 0;
  Send(WM_ACTIVATEAPP, FALSE, 0);
  EXPECT_EQ(AppActive, 0);
  EXPECT_EQ(CursorShown, 1);
}

TEST_F(Proc, FullScreenHidesTheCursorUnlessAMessageBoxIsUp) {
  Start("/s");
  EXPECT_EQ(Send(WM_SETCURSOR, reinterpret_cast<WPARAM>(MainWindow), MAKELPARAM(HTCLIENT, WM_MOUSEMOVE)),
            TRUE);
  EXPECT_TRUE(pt::CursorHiddenOver(MainWindow));
  MessageBoxShown = 1;
  Send(WM_SETCURSOR, reinterpret_cast<WPARAM>(MainWindow), MAKELPARAM(HTCLIENT, WM_MOUSEMOVE));
  EXPECT_FALSE(pt::CursorHiddenOver(MainWindow));
  MessageBoxShown = 0;
}

TEST_F(Proc, KeyReleasesClearHeldKeysFlipShiftAndCountTheWatchedKey) {
  Start("/c");
  zoSystem::WatchKey('Z');
  Send(WM_KEYDOWN, 'Z', 0);
  EXPECT_EQ(InputState.KeyHeld, 'Z');
  Send(WM_KEYUP, 'Z', 0);
  EXPECT_EQ(InputState.KeyHeld, 0);
  EXPECT_EQ(InputState.LastKey, 'Z');
  EXPECT_EQ(zoSystem::GetWatchCount(), 1);
  // Each release of Shift flips the toggle, 0 to 1 and back to 0.
  Send(WM_KEYUP, VK_SHIFT, 0);
  EXPECT_EQ(InputState.ShiftToggle, 1);
  Send(WM_KEYUP, VK_SHIFT, 0);
  EXPECT_EQ(InputState.ShiftToggle, 0);
}

// The scroll view reads the last key pressed from ScrollKey; the scene's fields stay clear.
TEST_F(Proc, KeysGoToTheScrollViewWhileItIsOn) {
  Start("/c");
  zoDraw::ScrollViewOn = 1;
  Send(WM_KEYDOWN, VK_DOWN, 0);
  EXPECT_EQ(InputState.ScrollKey, VK_DOWN);
  EXPECT_EQ(InputState.KeyHeld, 0);
  EXPECT_EQ(InputState.LastKey, 0);
  Send(WM_KEYUP, VK_DOWN, 0);
  EXPECT_EQ(InputState.ScrollKey, 0);
  zoDraw::ScrollViewOn = 0;
  Send(WM_KEYDOWN, VK_UP, 0);
  EXPECT_EQ(InputState.ScrollKey, 0);
  EXPECT_EQ(InputState.KeyHeld, VK_UP);
  EXPECT_EQ(InputState.LastKey, VK_UP);
}

TEST_F(Proc, DoubleClicksSetTheirFrameFlagsInNormalModeOnly) {
  Start("/c");
  Send(WM_LBUTTONDBLCLK, 0, 0);
  Send(WM_RBUTTONDBLCLK, 0, 0);
  EXPECT_EQ(InputState.LeftDouble, 1);
  EXPECT_EQ(InputState.RightDouble, 1);
  // Cleared so that a flag set in capture mode would show.
  InputState.LeftDouble = InputState.RightDouble = 0;
  CaptureMode = 1;
  Send(WM_LBUTTONDBLCLK, 0, 0);
  Send(WM_LBUTTONDOWN, 0, 0);
  EXPECT_EQ(InputState.LeftDouble, 0);
  EXPECT_EQ(InputState.CaptureClick, 1);
  EXPECT_EQ(InputState.LeftHeld, 0);
}

TEST_F(Proc, CloseFromOutsideRunsTheShutdownOnceAndEndsTheLoop) {
  Start("/s");
  PostMessageA(MainWindow, WM_CLOSE, 0, 0);
  EXPECT_TRUE(Pump());
  EXPECT_EQ(zoSystem::Ended, 1);
  EXPECT_EQ(zoSystem::CloseState, 2);
  EXPECT_FALSE(IsWindow(MainWindow));
}

TEST_F(Proc, EndingInputPostsOneCloseThatOnlyDestroysTheWindow) {
  Start("/s");
  Send(WM_KEYDOWN, 'Q', 0);
  // The shutdown has already run inside Send; the window itself goes only when Pump handles the
  // queued close.
  EXPECT_EQ(zoSystem::CloseState, 2);
  EXPECT_EQ(zoSystem::End(), 1);
  EXPECT_TRUE(Pump());
  EXPECT_FALSE(IsWindow(MainWindow));
}

TEST_F(Proc, ASecondCloseAfterTheShutdownOnlyDestroysTheWindow) {
  Start("/s");
  zoSystem::End();
  EXPECT_EQ(zoSystem::CloseState, 2);
  Send(WM_CLOSE);
  EXPECT_FALSE(IsWindow(MainWindow));
}

}  // namespace
