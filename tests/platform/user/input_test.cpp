// input_test.cpp -- keyboard and mouse messages, key state, double clicks, activation and focus,
// the cursor's display counter and confinement.
#include <gtest/gtest.h>

#include "support.h"

namespace pt = platform::testing;
using namespace user_test;

namespace {

// Injects keyboard, mouse, wheel and activation events and checks what reaches the windows. An
// injected event waits until messages are retrieved, so most tests inject, call Pump() and then
// look at the returned MSG list or at the shared log that the recording window procedure fills.
// The MSG list shows what was queued, while the log also holds messages sent straight to the
// procedure, such as WM_SETCURSOR and WM_ACTIVATE. The remaining tests read key, cursor and screen
// state through the API and compare it with the host's side.
constexpr char kClass[] = "InputWindow";
constexpr char kDoubleClass[] = "InputDoubleWindow";

bool SameRect(const RECT& a, const RECT& b) {
  return a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom;
}

// The two classes differ only in CS_DBLCLKS, so any difference in click behaviour comes from that
// style.
class InputTest : public ::testing::Test {
 protected:
  void SetUp() override {
    RegisterRecordingClass(kClass);
    RegisterRecordingClass(kDoubleClass, CS_DBLCLKS);
  }
  // Pumps and then clears the log, so that creation and activation messages don't count in what a
  // test checks. The client area of the default WS_POPUP window starts at screen (100, 100), with
  // no frame to add.
  HWND Shown(const char* cls = kClass, DWORD style = WS_POPUP) {
    HWND hwnd = MakeWindow(cls, style | WS_VISIBLE, 100, 100, 300, 200);
    Pump();
    Log().clear();
    return hwnd;
  }
};

TEST_F(InputTest, KeyMessagesCarryWindowsParameters) {
  struct Case {
    unsigned vk;
    bool alt;
    UINT message;
    unsigned scancode;
    bool extended, context;
  };
  // Two rows break the simple pattern: F10 is a system key without Alt, so its context bit stays
  // clear, and Alt itself sets the context bit although no separate Alt flag is passed.
  const Case cases[] = {
      {'A', false, WM_KEYDOWN, 0x1E, false, false},       {'A', true, WM_SYSKEYDOWN, 0x1E, false, true},
      {VK_F10, false, WM_SYSKEYDOWN, 0x44, false, false}, {VK_LEFT, false, WM_KEYDOWN, 0x4B, true, false},
      {VK_MENU, false, WM_SYSKEYDOWN, 0x38, false, true}, {VK_ESCAPE, false, WM_KEYDOWN, 0x01, false, false},
  };
  HWND hwnd = Shown();
  for (const Case& c : cases) {
    pt::InjectKey(hwnd, c.vk, true, c.alt);
    pt::InjectKey(hwnd, c.vk, true, c.alt);  // auto-repeat
    pt::InjectKey(hwnd, c.vk, false, c.alt);
    std::vector<MSG> taken;
    // Pump() translates key presses, so character messages are mixed in with the key messages and
    // have to be left out before counting.
    for (const MSG& m : Pump())
      if (m.message != WM_CHAR && m.message != WM_SYSCHAR) taken.push_back(m);
    ASSERT_EQ(taken.size(), 3u) << c.vk;
    const UINT up = c.message == WM_KEYDOWN ? WM_KEYUP : WM_SYSKEYUP;
    const UINT messages[] = {c.message, c.message, up};
    for (int i = 0; i < 3; ++i) {
      // For the repeated press of VK_LEFT the fields add up to 0x414B0001: count 1, scancode 0x4B,
      // extended bit 24 and previous-state bit 30. Its release also has bit 31, giving 0xC14B0001.
      // The count stays 1 because each repeat is a message of its own.
      const DWORD bits = static_cast<DWORD>(taken[i].lParam);
      EXPECT_EQ(taken[i].message, messages[i]) << c.vk;
      EXPECT_EQ(taken[i].wParam, c.vk);
      EXPECT_EQ(bits & 0xFFFF, 1u);
      EXPECT_EQ((bits >> 16) & 0xFF, c.scancode);
      EXPECT_EQ(((bits >> 24) & 1) != 0, c.extended);
      // The Alt key's own release no longer has Alt down.
      EXPECT_EQ(((bits >> 29) & 1) != 0, c.context && (i < 2 || c.vk != VK_MENU)) << c.vk << " " << i;
      EXPECT_EQ(((bits >> 30) & 1) != 0, i > 0);   // previous state
      EXPECT_EQ(((bits >> 31) & 1) != 0, i == 2);  // transition
    }
  }
}

TEST_F(InputTest, KeyStateFollowsTheMessagesTaken) {
  HWND hwnd = Shown();
  pt::InjectKey(hwnd, VK_CAPITAL, true);
  MSG msg;
  // The filter matches no pending message, yet the call still brings the injected event in. That
  // separates the two states: the asynchronous one changes now, the synchronous one only when the
  // key message is taken.
  PeekMessageA(&msg, hwnd, WM_USER, WM_USER, PM_NOREMOVE);  // lets the event in, takes nothing
  EXPECT_EQ(GetKeyState(VK_CAPITAL), 0);
  EXPECT_LT(GetAsyncKeyState(VK_CAPITAL), 0);
  Pump();
  EXPECT_LT(GetKeyState(VK_CAPITAL), 0);
  // The sign bit alone isn't enough: 0x8001 would be negative and toggled but fail here, while a
  // value such as 0xFF81 passes all three checks.
  EXPECT_NE(GetKeyState(VK_CAPITAL) & 0x80, 0);  // the bit programs test
  EXPECT_EQ(GetKeyState(VK_CAPITAL) & 1, 1);     // toggled on
  pt::InjectKey(hwnd, VK_CAPITAL, false);
  Pump();
  // With the key up only the toggle bit is left. The next press flips it back, so the state ends
  // at 0.
  EXPECT_EQ(GetKeyState(VK_CAPITAL), 1);
  pt::InjectKey(hwnd, VK_CAPITAL, true);
  pt::InjectKey(hwnd, VK_CAPITAL, false);
  Pump();
  EXPECT_EQ(GetKeyState(VK_CAPITAL), 0);
  pt::InjectKey(hwnd, VK_LSHIFT, true);
  Pump();
  // A left Shift press sets both its own key and the generic VK_SHIFT, but not the right one.
  EXPECT_LT(GetKeyState(VK_SHIFT), 0);
  EXPECT_LT(GetKeyState(VK_LSHIFT), 0);
  EXPECT_GE(GetKeyState(VK_RSHIFT), 0);
}

TEST_F(InputTest, KeysGoToTheFocusWindow) {
  HWND parent = Shown();
  HWND child = MakeWindow(kClass, WS_CHILD | WS_VISIBLE, 0, 0, 50, 50, parent);
  EXPECT_EQ(GetFocus(), parent);
  EXPECT_EQ(SetFocus(child), parent);
  // The key is injected at the parent on purpose: the focus, not the window the event came in on,
  // decides who receives it.
  pt::InjectKey(parent, 'Q', true);
  Pump();
  ASSERT_EQ(Calls(WM_KEYDOWN).size(), 1u);
  EXPECT_EQ(Calls(WM_KEYDOWN)[0].hwnd, child);
}

TEST_F(InputTest, MouseMessagesUseClientCoordinates) {
  HWND hwnd = MakeWindow(kClass, WS_CAPTION | WS_VISIBLE, 100, 100, 300, 200);
  Pump();
  Log().clear();
  pt::InjectMouseMove(hwnd, 10, 20);
  pt::InjectButton(hwnd, 1, true, 11, 21);
  pt::InjectButton(hwnd, 1, false, 11, 21);
  std::vector<MSG> taken = Pump();
  ASSERT_EQ(taken.size(), 3u);
  EXPECT_EQ(taken[0].message, static_cast<UINT>(WM_MOUSEMOVE));
  EXPECT_EQ(taken[0].lParam, MAKELPARAM(10, 20));
  // taken[0].pt is in screen coordinates, so the frame is added: 3 pixels of border across, and 3
  // of border plus 19 of caption down. The client point (10, 20) becomes (113, 142).
  EXPECT_EQ(taken[0].pt.x, 100 + 3 + 10);
  EXPECT_EQ(taken[0].pt.y, 100 + 3 + 19 + 20);
  EXPECT_EQ(taken[1].message, static_cast<UINT>(WM_LBUTTONDOWN));
  EXPECT_EQ(taken[1].wParam, static_cast<WPARAM>(MK_LBUTTON));
  EXPECT_EQ(taken[2].message, static_cast<UINT>(WM_LBUTTONUP));
  // wParam holds the buttons still down after the event, so the release of the only button gives
  // 0.
  EXPECT_EQ(taken[2].wParam, 0u);
  // WM_SETCURSOR comes first, naming the window, the client area and the mouse message.
  const std::vector<UINT> order = Sequence({WM_SETCURSOR, WM_MOUSEMOVE, WM_LBUTTONDOWN});
  // The last WM_SETCURSOR belongs to the button release, whose own message isn't among the kinds
  // asked for.
  const std::vector<UINT> expected = {WM_SETCURSOR, WM_MOUSEMOVE, WM_SETCURSOR, WM_LBUTTONDOWN, WM_SETCURSOR};
  EXPECT_EQ(order, expected);
  const Call setCursor = Calls(WM_SETCURSOR, hwnd).at(0);
  EXPECT_EQ(setCursor.wParam, reinterpret_cast<WPARAM>(hwnd));
  EXPECT_EQ(setCursor.lParam, MAKELPARAM(HTCLIENT, WM_MOUSEMOVE));

  // Captured, another window's mouse goes to the capture window, in its coordinates.
  HWND other = MakeWindow(kClass, WS_POPUP | WS_VISIBLE, 0, 0, 50, 50);
  Pump();
  SetCapture(hwnd);
  pt::InjectMouseMove(other, 5, 6);
  taken = Pump();
  ASSERT_EQ(taken.size(), 1u);
  EXPECT_EQ(taken[0].hwnd, hwnd);
  // The other window has no frame and stands at the origin, so its (5, 6) is also the screen
  // point. The capture window's client area starts at (103, 122), which gives (-98, -116). The
  // SHORT cast is needed to read the negative words back.
  EXPECT_EQ(static_cast<SHORT>(LOWORD(taken[0].lParam)), 5 - 103);
  EXPECT_EQ(static_cast<SHORT>(HIWORD(taken[0].lParam)), 6 - 122);
  ReleaseCapture();
}

TEST_F(InputTest, DoubleClicksOnlyForClassesThatAskForThem) {
  struct Case {
    const char* cls;
    int button;
    DWORD delay;
    int dx;
    UINT second;
  };
  // A double click needs the right class, at most 500 ms and a small distance: 400 ms passes and
  // 600 fails, a shift of 2 pixels passes and 3 fails. Buttons 1, 2 and 3 are left, middle and
  // right.
  const Case cases[] = {
      {kDoubleClass, 1, 100, 0, WM_LBUTTONDBLCLK}, {kClass, 1, 100, 0, WM_LBUTTONDOWN},
      {kDoubleClass, 1, 600, 0, WM_LBUTTONDOWN},   {kDoubleClass, 1, 100, 2, WM_LBUTTONDBLCLK},
      {kDoubleClass, 1, 100, 3, WM_LBUTTONDOWN},   {kDoubleClass, 3, 400, 1, WM_RBUTTONDBLCLK},
      {kDoubleClass, 2, 100, 0, WM_MBUTTONDBLCLK},
  };
  // Virtual time makes the delays exact and lets the test run without sleeping.
  pt::UseVirtualClock(10000);
  for (const Case& c : cases) {
    HWND hwnd = Shown(c.cls);
    pt::InjectButton(hwnd, c.button, true, 50, 50);
    pt::InjectButton(hwnd, c.button, false, 50, 50);
    pt::AdvanceClock(c.delay);
    pt::InjectButton(hwnd, c.button, true, 50 + c.dx, 50);
    pt::InjectButton(hwnd, c.button, false, 50 + c.dx, 50);
    pt::AdvanceClock(100);
    pt::InjectButton(hwnd, c.button, true, 50 + c.dx, 50);  // a third press starts over
    std::vector<MSG> taken = Pump();
    ASSERT_EQ(taken.size(), 5u);
    EXPECT_EQ(taken[2].message, c.second) << c.cls << " " << c.delay << " " << c.dx;
    // The five messages are down, up, down, up, down, with the third press at index 4. It is
    // checked only after a real double click. Where the second press was a plain one, the third
    // may rightly pair with it, as in the 600 ms case, where it follows after only 100 ms.
    if (c.second != taken[0].message) {
      EXPECT_EQ(taken[4].message, taken[0].message);
    }
    DestroyWindow(hwnd);
    // Longer than the double-click time, so that the next case's first press can't pair with this
    // case's last one.
    pt::AdvanceClock(1000);
  }
}

TEST_F(InputTest, WheelCarriesItsDeltaAndScreenPosition) {
  HWND hwnd = Shown();
  pt::InjectWheel(hwnd, -120, 7, 8);
  std::vector<MSG> taken = Pump();
  ASSERT_EQ(taken.size(), 1u);
  EXPECT_EQ(taken[0].message, static_cast<UINT>(WM_MOUSEWHEEL));
  EXPECT_EQ(static_cast<SHORT>(HIWORD(taken[0].wParam)), -120);
  // Unlike the other mouse messages, the wheel reports screen coordinates: 100 + 7 and 100 + 8.
  EXPECT_EQ(taken[0].lParam, MAKELPARAM(107, 108));
}

TEST_F(InputTest, ShowingActivatesAndTheDesktopMovesActivation) {
  HWND a = MakeWindow(kClass, WS_POPUP, 0, 0, 100, 100);
  HWND b = MakeWindow(kClass, WS_POPUP, 0, 0, 100, 100);
  Log().clear();
  ShowWindow(a, SW_SHOWNORMAL);
  std::vector<std::pair<HWND, UINT>> seen;
  // Packs message and on/off state into one number, msg * 2 plus 1 for activation: WM_ACTIVATE (6)
  // gives 13 when activating and 12 when deactivating. Focus messages have no such state and are
  // just doubled. The log is emptied afterwards, so each call sees only what came since the last
  // one.
  auto record = [&] {
    seen.clear();
    for (const Call& c : Log())
      if (c.msg == WM_ACTIVATEAPP || c.msg == WM_ACTIVATE || c.msg == WM_SETFOCUS || c.msg == WM_KILLFOCUS)
        seen.push_back({c.hwnd, c.msg == WM_ACTIVATEAPP || c.msg == WM_ACTIVATE
                                    ? c.msg * 2 + (c.wParam ? 1 : 0)
                                    : c.msg * 2});
    Log().clear();
  };
  auto app = [](bool on) { return WM_ACTIVATEAPP * 2u + on; };
  auto act = [](bool on) { return WM_ACTIVATE * 2u + on; };
  record();
  // Every top-level window hears of the activation, the hidden one too.
  std::vector<std::pair<HWND, UINT>> expected = {
      {a, app(true)}, {b, app(true)}, {a, act(true)}, {a, WM_SETFOCUS * 2u}};
  EXPECT_EQ(seen, expected);
  EXPECT_EQ(GetActiveWindow(), a);
  EXPECT_EQ(GetFocus(), a);
  Pump();
  EXPECT_EQ(pt::ForegroundWindow(), a);
  Log().clear();

  pt::InjectActivation(a, false);
  Pump();
  record();
  // Leaving starts with the window's own WM_ACTIVATE and tells the application after it, the
  // reverse of activation. The focus message comes last both ways.
  expected = {{a, act(false)}, {a, app(false)}, {b, app(false)}, {a, WM_KILLFOCUS * 2u}};
  EXPECT_EQ(seen, expected);
  EXPECT_EQ(GetActiveWindow(), nullptr);

  pt::InjectActivation(a, true);
  Pump();
  record();
  expected = {{a, app(true)}, {b, app(true)}, {a, act(true)}, {a, WM_SETFOCUS * 2u}};
  EXPECT_EQ(seen, expected);

  // Inside the application activation moves without WM_ACTIVATEAPP.
  ShowWindow(b, SW_SHOW);
  Pump();
  record();
  // Both WM_ACTIVATE messages come before either focus message, and the window losing activation
  // hears first.
  expected = {{a, act(false)}, {b, act(true)}, {a, WM_KILLFOCUS * 2u}, {b, WM_SETFOCUS * 2u}};
  EXPECT_EQ(seen, expected);
}

TEST_F(InputTest, AChildOfAForeignWindowTakesFocusWithoutActivating) {
  HWND host = pt::CreateForeignWindow(0, 0, 200, 200);
  HWND child = MakeWindow(kClass, WS_CHILD | WS_VISIBLE, 0, 0, 200, 200, host);
  Pump();
  EXPECT_TRUE(Calls(WM_ACTIVATEAPP).empty());
  // Activation from the desktop reaches the child as focus only, because its top-level window
  // belongs to someone else. Keys must still arrive, as the VK_ESCAPE press shows.
  pt::InjectActivation(child, true);
  Pump();
  EXPECT_TRUE(Calls(WM_ACTIVATEAPP).empty());
  EXPECT_EQ(Calls(WM_SETFOCUS, child).size(), 1u);
  EXPECT_EQ(GetFocus(), child);
  pt::InjectKey(child, VK_ESCAPE, true);
  Pump();
  ASSERT_EQ(Calls(WM_KEYDOWN).size(), 1u);
  EXPECT_EQ(Calls(WM_KEYDOWN)[0].hwnd, child);
}

TEST_F(InputTest, AltF4AndTheCloseButtonCloseTheWindow) {
  for (bool closeButton : {false, true}) {
    HWND hwnd = Shown(kClass, WS_CAPTION | WS_SYSMENU);
    if (closeButton) {
      pt::InjectCloseRequest(hwnd);
    } else {
      // Alt is pressed as a key of its own here instead of being passed as InjectKey's alt
      // argument.
      pt::InjectKey(hwnd, VK_MENU, true);
      pt::InjectKey(hwnd, VK_F4, true);
      pt::InjectKey(hwnd, VK_F4, false);
      pt::InjectKey(hwnd, VK_MENU, false);
    }
    Pump();
    // No hook is set in these tests, so DefWindowProcA carries the whole chain: SC_CLOSE leads to
    // WM_CLOSE, and that to the window's destruction.
    const std::vector<UINT> order = Sequence({WM_SYSCOMMAND, WM_CLOSE, WM_DESTROY});
    const std::vector<UINT> expected = {WM_SYSCOMMAND, WM_CLOSE, WM_DESTROY};
    EXPECT_EQ(order, expected) << closeButton;
    EXPECT_EQ(Calls(WM_SYSCOMMAND).at(0).wParam, static_cast<WPARAM>(SC_CLOSE));
    EXPECT_FALSE(IsWindow(hwnd));
  }
}

TEST_F(InputTest, ShowCursorCountsAndSetCursorHides) {
  HWND hwnd = Shown();
  struct Step {
    BOOL show;
    int count;
    bool hidden;
  };
  // The counter starts at 0 and the cursor is hidden only below 0. The steps take it through -1,
  // 0, 1, 0, -1 and -2, so a single hide after an extra show leaves it visible.
  const Step steps[] = {{FALSE, -1, true}, {TRUE, 0, false},  {TRUE, 1, false},
                        {FALSE, 0, false}, {FALSE, -1, true}, {FALSE, -2, true}};
  for (const Step& s : steps) {
    EXPECT_EQ(ShowCursor(s.show), s.count);
    EXPECT_EQ(pt::CursorHiddenOver(hwnd), s.hidden) << s.count;
  }
  // Two shows bring the counter from -2 back to 0, so that the hiding checked next can come only
  // from SetCursor(nullptr).
  ShowCursor(TRUE);
  ShowCursor(TRUE);
  HCURSOR arrow = LoadCursorA(nullptr, IDC_ARROW);
  EXPECT_NE(arrow, nullptr);
  EXPECT_EQ(LoadCursorA(nullptr, IDC_ARROW), arrow);
  EXPECT_EQ(SetCursor(nullptr), arrow);
  EXPECT_TRUE(pt::CursorHiddenOver(hwnd));
  // DefWindowProcA gives the client area the class cursor again.
  pt::InjectMouseMove(hwnd, 1, 1);
  Pump();
  EXPECT_FALSE(pt::CursorHiddenOver(hwnd));
  EXPECT_EQ(SetCursor(arrow), arrow);
}

TEST_F(InputTest, ClipCursorConfinesThePointer) {
  RECT area{100, 50, 300, 250};
  EXPECT_TRUE(ClipCursor(&area));
  RECT confined, clip;
  ASSERT_TRUE(pt::PointerConfined(&confined));
  EXPECT_TRUE(SameRect(confined, area));
  ASSERT_TRUE(GetClipCursor(&clip));
  EXPECT_TRUE(SameRect(clip, area));
  // The point is pulled into the area, whose right and bottom edges are exclusive: x goes from 5
  // up to 100, and y from 400 down to 249 rather than 250.
  EXPECT_TRUE(SetCursorPos(5, 400));
  POINT p;
  ASSERT_TRUE(GetCursorPos(&p));
  EXPECT_EQ(p.x, 100);
  EXPECT_EQ(p.y, 249);
  EXPECT_EQ(pt::PointerPosition().x, 100);
  EXPECT_TRUE(ClipCursor(nullptr));
  EXPECT_FALSE(pt::PointerConfined(nullptr));
  ASSERT_TRUE(GetClipCursor(&clip));
  // Without confinement the clip rectangle reads back as the whole screen.
  EXPECT_EQ(clip.right, GetSystemMetrics(SM_CXSCREEN));
  EXPECT_EQ(clip.bottom, GetSystemMetrics(SM_CYSCREEN));
}

TEST_F(InputTest, ScreenMetricsComeFromTheHost) {
  EXPECT_EQ(GetSystemMetrics(SM_CXSCREEN), 1920);
  EXPECT_EQ(GetSystemMetrics(SM_CYSCREEN), 1080);
  pt::SetScreenSize(1024, 768);
  // The metrics are read once before the change as well, so a value cached at the first call would
  // show up here.
  EXPECT_EQ(GetSystemMetrics(SM_CXSCREEN), 1024);
  EXPECT_EQ(GetSystemMetrics(SM_CYSCREEN), 768);
  EXPECT_EQ(GetSystemMetrics(SM_CXDOUBLECLK), 4);
  EXPECT_EQ(GetDoubleClickTime(), 500u);
}

}  // namespace
