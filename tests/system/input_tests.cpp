// Key edges, the trigger poll, key capture, the watched key and cursor confinement.
#include <gtest/gtest.h>

#include "draw/zo_draw.h"
#include "platform/testing.h"
#include "system/zo_system.h"

namespace pt = platform::testing;

namespace {

// Nothing here fills InputState from messages, so the tests that need it write its fields
// themselves.
LRESULT CALLBACK PlainProc(HWND w, UINT m, WPARAM wp, LPARAM lp) {
  return DefWindowProcA(w, m, wp, lp);
}

// Keys for KeyState are injected through a real window and its message queue, while the trigger
// and watch tests set InputState directly.
class Input : public ::testing::Test {
 protected:
  void SetUp() override {
    WNDCLASSA wc = {};
    wc.lpfnWndProc = PlainProc;
    wc.lpszClassName = "InputTest";
    RegisterClassA(&wc);
    window = CreateWindowExA(0, "InputTest", "input", WS_POPUP, 0, 0, 640, 480, nullptr, nullptr, nullptr,
                             nullptr);
    ShowWindow(window, SW_SHOW);
    Pump();
  }
  // Runs until the queue is empty. Without TranslateMessage, key presses produce no character
  // messages.
  void Pump() {
    MSG msg;
    while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) DispatchMessageA(&msg);
  }
  // The queue is drained at once, so the key message has been handled before the next poll.
  void Key(unsigned vk, bool down) {
    pt::InjectKey(window, vk, down);
    Pump();
  }
  HWND window = nullptr;
};

// KeyState compares the key with the state from the poll before: 1 on the first poll down, 3 while
// held, 2 on the first poll up, then 0. Each call is a poll and uses up the edge, so a second call
// in the same frame would already read 3.
TEST_F(Input, KeyStateGoesPressedHeldReleasedUp) {
  int state = 0;
  Key('A', true);
  int seen[4];
  for (int& s : seen) {
    zoSystem::KeyState('A', &state);
    s = state;
  }
  EXPECT_EQ(seen[0], 1);
  EXPECT_EQ(seen[1], 3);
  EXPECT_EQ(seen[2], 3);
  EXPECT_EQ(seen[3], 3);
  Key('A', false);
  zoSystem::KeyState('A', &state);
  EXPECT_EQ(state, 2);
  zoSystem::KeyState('A', &state);
  EXPECT_EQ(state, 0);
}

// Keys belong to the key capture, a running transition or the scroll view: a held key reads 0
// while one of them runs and is seen pressed again once it is over.
TEST_F(Input, KeyStateReadsZeroWhileCaptureTransitionOrScrollViewRuns) {
  struct Case {
    const char* what;
    void (*begin)();
    void (*end)();
  } cases[] = {
      {"capture", [] { zoSystem::BeginCapture(); }, [] { zoSystem::EndCapture(); }},
      {"transition", [] { zoDraw::TransitionStep = 4; }, [] { zoDraw::TransitionStep = 0; }},
      {"scroll view", [] { zoDraw::ScrollViewOn = 1; }, [] { zoDraw::ScrollViewOn = 0; }},
  };
  // Stays down through all the cases. The second case therefore starts from a state of 1, and its
  // first read must drop that to 0.
  Key('B', true);
  for (const Case& c : cases) {
    int state = 0;
    c.begin();
    zoSystem::KeyState('B', &state);
    EXPECT_EQ(state, 0) << c.what;
    zoSystem::KeyState('B', &state);
    EXPECT_EQ(state, 0) << c.what;
    c.end();
    zoSystem::KeyState('B', &state);
    // The suppressed polls left the state at 0, so a key still held counts as a new press.
    EXPECT_EQ(state, 1) << c.what;
  }
  // A key noted before the capture must not survive it, or it would look held afterwards.
  InputState.KeyHeld = 'B';
  zoSystem::BeginCapture();
  zoSystem::EndCapture();
  EXPECT_EQ(CaptureMode, 0);
  EXPECT_EQ(InputState.KeyHeld, 0);
}

TEST_F(Input, TriggerFiresWhenTheCaughtInputIsReleased) {
  // A zero ends the list. Key codes and mouse button numbers share it: VK_RETURN is matched
  // against the key fields, 1 against the button fields.
  const int codes[] = {VK_RETURN, 1, 0};
  EXPECT_EQ(zoSystem::PollTrigger(codes), 0);  // arms: nothing held
  // KeyHeld says what is down now, LastKey what was caught. The trigger waits for the first to
  // clear and then returns the second.
  InputState.KeyHeld = VK_RETURN;
  InputState.LastKey = VK_RETURN;
  EXPECT_EQ(zoSystem::PollTrigger(codes), 0);
  EXPECT_EQ(zoSystem::PollTrigger(codes), 0);
  InputState.KeyHeld = 0;
  EXPECT_EQ(zoSystem::PollTrigger(codes), VK_RETURN);
  // Firing uses up the caught key, so the next poll returns 0 and one press can't fire twice.
  EXPECT_EQ(InputState.LastKey, 0);

  EXPECT_EQ(zoSystem::PollTrigger(codes), 0);
  InputState.DragButton = 1;
  InputState.LastButton = 1;
  EXPECT_EQ(zoSystem::PollTrigger(codes), 0);
  InputState.DragButton = 0;
  EXPECT_EQ(zoSystem::PollTrigger(codes), 1);
  EXPECT_EQ(InputState.LastButton, 0);
}

TEST_F(Input, TriggerIgnoresInputsNotInItsList) {
  const int codes[] = {VK_SPACE, 0};
  // The first poll only arms the trigger, so the zeros below come from the list and not from a
  // trigger that isn't armed.
  zoSystem::PollTrigger(codes);
  InputState.LastKey = 'Q';
  EXPECT_EQ(zoSystem::PollTrigger(codes), 0);
  EXPECT_EQ(zoSystem::PollTrigger(codes), 0);
}

TEST_F(Input, WatchedKeyCountsReleases) {
  zoSystem::WatchKey('W');
  EXPECT_EQ(zoSystem::GetWatchCount(), 0);
  InputState.WatchCount = 2;
  EXPECT_EQ(zoSystem::GetWatchCount(), 2);
  // Watching again starts the count afresh, even for the same key.
  zoSystem::WatchKey('W');
  EXPECT_EQ(zoSystem::GetWatchCount(), 0);
}

TEST_F(Input, CursorConfinementFollowsTheWindowMode) {
  zoDraw::ScreenWidth = 640;
  zoDraw::ScreenHeight = 480;
  RECT area;
  // Full screen takes the area from the screen origin, so ClientX and ClientY play no part.
  FullScreen = 1;
  zoSystem::ClipCursorToWindow();
  ASSERT_TRUE(pt::PointerConfined(&area));
  EXPECT_EQ(area.left, 0);
  EXPECT_EQ(area.right, 640);
  EXPECT_EQ(area.bottom, 480);
  EXPECT_EQ(zoSystem::IsCursorClipped(), 1);

  FullScreen = 0;
  // In a window the area starts at the client origin: 100 + 640 = 740 on the right and 50 + 480 =
  // 530 at the bottom.
  ClientX = 100;
  ClientY = 50;
  zoSystem::ClipCursorToWindow();
  ASSERT_TRUE(pt::PointerConfined(&area));
  EXPECT_EQ(area.left, 100);
  EXPECT_EQ(area.top, 50);
  EXPECT_EQ(area.right, 740);
  EXPECT_EQ(area.bottom, 530);

  zoSystem::FreeCursor();
  EXPECT_FALSE(pt::PointerConfined(&area));
  EXPECT_EQ(zoSystem::IsCursorClipped(), 0);
}

TEST_F(Input, MousePositionIsInClientCoordinates) {
  ClientX = 30;
  ClientY = 40;
  // The client origin is added on the way to the screen: 30 + 5 = 35 and 40 + 6 = 46.
  EXPECT_TRUE(zoSystem::SetMousePos(5, 6));
  POINT p = pt::PointerPosition();
  EXPECT_EQ(p.x, 35);
  EXPECT_EQ(p.y, 46);
}

}  // namespace
