// window_test.cpp -- windows: creation messages, frames and rectangles, children of another
// program's window, relations, destruction, finding and window data.
#include <gtest/gtest.h>

#include <cstring>

#include "support.h"

namespace pt = platform::testing;
using namespace user_test;

namespace {

// SetUp registers this name before each test body, so the tests can create windows of it straight
// away, and the second registration in CreationFailuresSetTheWindowsErrors has a class to collide
// with.
constexpr char kClass[] = "TestWindow";

// Nothing here clears the log between tests. Tests that count messages after some setup call
// Log().clear() first, and the creation test indexes Log() from 0, so it needs a log that starts
// empty.
class WindowTest : public ::testing::Test {
 protected:
  void SetUp() override { RegisterRecordingClass(kClass); }
};

// Turns a plain number into a handle for the failure paths. The tests pick values that name no
// window, so each call given one must refuse it.
HWND Bogus(uintptr_t value) {
  return reinterpret_cast<HWND>(value);
}

TEST_F(WindowTest, CaptionedWindowHasTheClassicFrame) {
  // 640 x 480 plus one border, one edge and one dialog frame per axis, plus the caption.
  const int w = 640 + 1 + 2 + 3, h = 480 + 19 + 2 + 1 + 3;
  // The outer size is 646 x 505: 6 pixels of frame on each axis, and 19 more of caption on the
  // vertical one.
  HWND hwnd = MakeWindow(kClass, WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX, 100, 50, w, h);
  ASSERT_NE(hwnd, nullptr);
  RECT client, window;
  ASSERT_TRUE(GetClientRect(hwnd, &client));
  ASSERT_TRUE(GetWindowRect(hwnd, &window));
  EXPECT_EQ(client.right, 640);
  EXPECT_EQ(client.bottom, 480);
  EXPECT_EQ(window.left, 100);
  // The bottom edge of a RECT is exclusive, so it is top plus height: 50 + 505 = 555.
  EXPECT_EQ(window.bottom, 50 + h);
  POINT origin{0, 0};
  ClientToScreen(hwnd, &origin);
  // The 6 frame pixels split evenly, 3 to a side, so the client area starts at 100 + 3. Vertically
  // the caption lies above it too, which gives 50 + 3 + 19 = 72.
  EXPECT_EQ(origin.x, 103);
  EXPECT_EQ(origin.y, 50 + 3 + 19);
}

TEST_F(WindowTest, FramesFollowTheStyle) {
  struct Case {
    DWORD style, exStyle;
    int clientW, clientH;  // of a 200 x 100 window
  };
  // Each frame is paid on both sides: the border takes 1 pixel a side, the dialog frame 3, the
  // sizing frame 4 and the client edge 2. WS_OVERLAPPEDWINDOW thus leaves 200 - 8 = 192 across and
  // 100 - 8 - 19 = 73 down.
  const Case cases[] = {
      {WS_POPUP, 0, 200, 100},
      {WS_POPUP | WS_BORDER, 0, 198, 98},
      {WS_POPUP | WS_DLGFRAME, 0, 194, 94},
      {WS_OVERLAPPEDWINDOW, 0, 192, 100 - 8 - 19},
      {WS_POPUP, WS_EX_CLIENTEDGE, 196, 96},
      {WS_OVERLAPPED, 0, 194, 100 - 6 - 19},  // overlapped windows always get a caption
  };
  for (const Case& c : cases) {
    HWND hwnd = MakeWindow(kClass, c.style, 0, 0, 200, 100, nullptr, c.exStyle);
    RECT r;
    GetClientRect(hwnd, &r);
    EXPECT_EQ(r.right, c.clientW) << std::hex << c.style;
    EXPECT_EQ(r.bottom, c.clientH) << std::hex << c.style;
    // The inverse calculation: growing the client size by the frame must give back 200 x 100. The
    // result has a negative left and top where there is a frame, so the differences are compared
    // and not the edges.
    RECT adjusted{0, 0, r.right, r.bottom};
    // The style is read back from the window because creation may add to it. WS_OVERLAPPED is 0,
    // so adjusting with c.style would leave out the caption that the window really has.
    AdjustWindowRectEx(&adjusted, static_cast<DWORD>(GetWindowLongA(hwnd, GWL_STYLE)), FALSE, c.exStyle);
    EXPECT_EQ(adjusted.right - adjusted.left, 200);
    EXPECT_EQ(adjusted.bottom - adjusted.top, 100);
    // AdjustWindowRect takes no extended style, so it can only agree with the Ex form when that
    // style is 0. RECT is four LONGs without padding, so memcmp compares exactly the four edges.
    if (c.exStyle == 0) {
      RECT plain{0, 0, r.right, r.bottom};
      ASSERT_TRUE(AdjustWindowRect(&plain, static_cast<DWORD>(GetWindowLongA(hwnd, GWL_STYLE)), FALSE));
      EXPECT_EQ(std::memcmp(&plain, &adjusted, sizeof(RECT)), 0) << std::hex << c.style;
    }
    DestroyWindow(hwnd);
  }
}

TEST_F(WindowTest, CreationSendsItsMessagesInOrder) {
  int param = 7;
  // CreateWindowExA is called directly because MakeWindow has no argument for the creation
  // parameter.
  HWND hwnd =
      CreateWindowExA(0, kClass, "title", WS_POPUP, 10, 20, 300, 200, nullptr, nullptr, nullptr, &param);
  ASSERT_NE(hwnd, nullptr);
  // Fatal on purpose: the checks below index the first four entries.
  ASSERT_GE(Log().size(), 4u);
  EXPECT_EQ(Log()[0].msg, static_cast<UINT>(WM_NCCREATE));
  EXPECT_EQ(Log()[1].msg, static_cast<UINT>(WM_CREATE));
  EXPECT_EQ(reinterpret_cast<CREATESTRUCTA*>(Log()[1].lParam)->lpCreateParams, &param);
  EXPECT_EQ(Log()[2].msg, static_cast<UINT>(WM_SIZE));
  // WM_SIZE packs the client width in the low word and the height in the high one. A bare popup
  // has no frame, so these are the 300 x 200 asked for.
  EXPECT_EQ(Log()[2].lParam, MAKELPARAM(300, 200));
  EXPECT_EQ(Log()[3].msg, static_cast<UINT>(WM_MOVE));
  EXPECT_EQ(Log()[3].lParam, MAKELPARAM(10, 20));
  char text[16];
  EXPECT_EQ(GetWindowTextA(hwnd, text, sizeof text), 5);
  EXPECT_STREQ(text, "title");
}

TEST_F(WindowTest, CreationFailuresSetTheWindowsErrors) {
  // The structure is otherwise valid, so the name taken in SetUp is what makes the registration
  // fail.
  WNDCLASSA wc{};
  wc.lpfnWndProc = DefWindowProcA;
  wc.lpszClassName = kClass;
  EXPECT_EQ(RegisterClassA(&wc), 0);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_CLASS_ALREADY_EXISTS));
  EXPECT_EQ(MakeWindow("NoSuchClass", WS_POPUP, 0, 0, 10, 10), nullptr);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_CANNOT_FIND_WND_CLASS));
  // The parent defaults to null here, while the next creation passes a handle that names no
  // window. Both fail, but with different error codes.
  EXPECT_EQ(MakeWindow(kClass, WS_CHILD, 0, 0, 10, 10), nullptr);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_TLW_WITH_WSCHILD));
  EXPECT_EQ(MakeWindow(kClass, WS_CHILD, 0, 0, 10, 10, Bogus(0x7777)), nullptr);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_WINDOW_HANDLE));
}

TEST_F(WindowTest, ChildOfAForeignWindowSitsInItsClientArea) {
  HWND host = pt::CreateForeignWindow(100, 200, 320, 240);
  ASSERT_TRUE(IsWindow(host));
  RECT r;
  ASSERT_TRUE(GetClientRect(host, &r));
  EXPECT_EQ(r.right, 320);
  EXPECT_EQ(r.bottom, 240);
  ASSERT_TRUE(GetWindowRect(host, &r));
  EXPECT_EQ(r.left, 100);
  EXPECT_EQ(r.top, 200);

  // A child's position counts from its parent's client area, so (0, 0) lands on the host's (100,
  // 200) on the screen. The window rectangle then ends at 100 + 320 = 420 and 200 + 240 = 440,
  // while WM_MOVE still reports the parent-relative (0, 0).
  HWND child = MakeWindow(kClass, WS_CHILD, 0, 0, 320, 240, host);
  ASSERT_NE(child, nullptr);
  EXPECT_EQ(GetParent(child), host);
  EXPECT_EQ(Calls(WM_MOVE, child).at(0).lParam, MAKELPARAM(0, 0));
  ASSERT_TRUE(GetClientRect(child, &r));
  EXPECT_EQ(r.right, 320);
  EXPECT_EQ(r.bottom, 240);
  ASSERT_TRUE(GetWindowRect(child, &r));
  EXPECT_EQ(r.left, 100);
  EXPECT_EQ(r.top, 200);
  EXPECT_EQ(r.right, 420);
  EXPECT_EQ(r.bottom, 440);
  POINT p{10, 10};
  ClientToScreen(child, &p);
  EXPECT_EQ(p.x, 110);
  EXPECT_EQ(p.y, 210);
  EXPECT_EQ(GetWindow(host, GW_CHILD), child);
}

// Points move by the difference of the two client origins (the screen's is (0, 0)); the result
// packs that difference into two 16-bit words.
TEST_F(WindowTest, MapWindowPointsMovesBetweenClientAreas) {
  HWND a = MakeWindow(kClass, WS_POPUP, 100, 50, 200, 100);
  HWND b = MakeWindow(kClass, WS_POPUP | WS_BORDER, 300, 20, 200, 100);  // client origin (301, 21)
  ASSERT_NE(a, nullptr);
  ASSERT_NE(b, nullptr);
  // dx and dy are the source's client origin minus the target's. From a to b that is 100 - 301 =
  // -201 and 50 - 21 = 29.
  struct Case {
    HWND from, to;
    LONG dx, dy;
  } cases[] = {{a, nullptr, 100, 50}, {nullptr, a, -100, -50}, {a, b, -201, 29}, {b, b, 0, 0}};
  for (const Case& c : cases) {
    POINT points[2] = {{1, 2}, {-3, 40}};
    int result = MapWindowPoints(c.from, c.to, points, 2);
    // The cast to SHORT restores the sign: -201 is stored in the low word as 65335.
    EXPECT_EQ(static_cast<SHORT>(LOWORD(result)), c.dx);
    EXPECT_EQ(static_cast<SHORT>(HIWORD(result)), c.dy);
    EXPECT_EQ(points[0].x, 1 + c.dx);
    EXPECT_EQ(points[0].y, 2 + c.dy);
    EXPECT_EQ(points[1].x, -3 + c.dx);
    EXPECT_EQ(points[1].y, 40 + c.dy);
  }
  POINT p{5, 5};
  // A return of 0 is also the right answer for windows with equal origins, as in the {b, b} case,
  // so only the last error tells failure apart. It is cleared first so that an old code can't pass
  // for a new one.
  SetLastError(0);
  EXPECT_EQ(MapWindowPoints(Bogus(0x7777), a, &p, 1), 0);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_WINDOW_HANDLE));
  EXPECT_EQ(p.x, 5);
  DestroyWindow(a);
  DestroyWindow(b);
}

TEST_F(WindowTest, FirstSiblingOfOwnForeignAndBogusHandles) {
  HWND back = MakeWindow(kClass, WS_POPUP, 0, 0, 10, 10);
  HWND front = MakeWindow(kClass, WS_POPUP, 0, 0, 10, 10);
  HWND host = pt::CreateForeignWindow(0, 0, 100, 100);
  HWND preview = pt::CreateForeignWindow(0, 0, 50, 50, host);
  HWND ownChild = MakeWindow(kClass, WS_CHILD, 0, 0, 10, 10, front);
  HWND ownChild2 = MakeWindow(kClass, WS_CHILD, 0, 0, 10, 10, front);
  struct Case {
    HWND given, first;
  };
  // A window made later is expected in front of its siblings, so ownChild2 comes before ownChild.
  // The preview is its host's sole child and is therefore its own first sibling.
  const Case cases[] = {
      {back, host},  // the desktop's front top-level window: the foreign one came last
      {front, host},
      {preview, preview},
      {ownChild, ownChild2},
  };
  for (const Case& c : cases) EXPECT_EQ(GetWindow(c.given, GW_HWNDFIRST), c.first);
  for (uintptr_t bogus :
       {uintptr_t{0}, uintptr_t{12345}, static_cast<uintptr_t>(-5), uintptr_t{0xFFFFFFFFFFFF}}) {
    // Without the reset, the code left by the previous round would satisfy the check even if this
    // call set nothing.
    SetLastError(0);
    EXPECT_EQ(GetWindow(Bogus(bogus), GW_HWNDFIRST), nullptr);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_WINDOW_HANDLE)) << bogus;
    EXPECT_FALSE(IsWindow(Bogus(bogus)));
  }
}

TEST_F(WindowTest, DestroyedForeignParentTakesOurChildren) {
  HWND host = pt::CreateForeignWindow(0, 0, 200, 150);
  HWND child = MakeWindow(kClass, WS_CHILD | WS_VISIBLE, 0, 0, 200, 150, host);
  HWND grandchild = MakeWindow(kClass, WS_CHILD | WS_VISIBLE, 0, 0, 20, 20, child);
  Log().clear();
  pt::DestroyForeignWindow(host);
  // The host is destroyed outside our program's own calls, so the log is read only after the queue
  // has been pumped.
  Pump();
  std::vector<std::pair<HWND, UINT>> seen;
  for (const Call& c : Log())
    if (c.msg == WM_DESTROY || c.msg == WM_NCDESTROY) seen.push_back({c.hwnd, c.msg});
  // WM_DESTROY runs from the parent down and WM_NCDESTROY from the innermost window back up, so
  // the child's pair encloses the grandchild's.
  const std::vector<std::pair<HWND, UINT>> expected = {
      {child, WM_DESTROY}, {grandchild, WM_DESTROY}, {grandchild, WM_NCDESTROY}, {child, WM_NCDESTROY}};
  EXPECT_EQ(seen, expected);
  EXPECT_FALSE(IsWindow(child));
  EXPECT_FALSE(IsWindow(grandchild));
}

TEST_F(WindowTest, ForeignWindowsCannotBeDestroyed) {
  HWND foreign = pt::CreateForeignWindow(0, 0, 10, 10);
  // A live window of another program gives ERROR_ACCESS_DENIED and stays alive; a handle that
  // names nothing gives ERROR_INVALID_WINDOW_HANDLE.
  EXPECT_FALSE(DestroyWindow(foreign));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_ACCESS_DENIED));
  EXPECT_TRUE(IsWindow(foreign));
  EXPECT_FALSE(DestroyWindow(Bogus(0x4242)));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_WINDOW_HANDLE));
}

TEST_F(WindowTest, DestroyReachesOwnedWindowsFirstThenChildren) {
  HWND main = MakeWindow(kClass, WS_POPUP, 0, 0, 100, 100);
  // With WS_POPUP the window passed as parent becomes the owner, while with WS_CHILD below it is a
  // real parent. That decides the order: the owned window is finished with both messages before
  // main gets its first, but the child's pair falls between main's two.
  HWND owned = MakeWindow(kClass, WS_POPUP, 0, 0, 10, 10, main);
  HWND child = MakeWindow(kClass, WS_CHILD, 0, 0, 10, 10, main);
  Log().clear();
  EXPECT_TRUE(DestroyWindow(main));
  std::vector<std::pair<HWND, UINT>> seen;
  for (const Call& c : Log())
    if (c.msg == WM_DESTROY || c.msg == WM_NCDESTROY) seen.push_back({c.hwnd, c.msg});
  const std::vector<std::pair<HWND, UINT>> expected = {{owned, WM_DESTROY},   {owned, WM_NCDESTROY},
                                                       {main, WM_DESTROY},    {child, WM_DESTROY},
                                                       {child, WM_NCDESTROY}, {main, WM_NCDESTROY}};
  EXPECT_EQ(seen, expected);
  EXPECT_FALSE(IsWindow(owned));
}

TEST_F(WindowTest, FindWindowAndSetForegroundWindow) {
  // "テスト" in code page 932.
  const char title[] = "\x83\x65\x83\x58\x83\x67";
  HWND hwnd = MakeWindow(kClass, WS_POPUP | WS_VISIBLE, 0, 0, 100, 100, nullptr, 0, title);
  EXPECT_EQ(FindWindowA(kClass, title), hwnd);
  EXPECT_EQ(FindWindowA("testwindow", nullptr), hwnd);  // class names ignore case
  EXPECT_EQ(FindWindowA(nullptr, title), hwnd);
  EXPECT_EQ(FindWindowA(kClass, "other"), nullptr);
  EXPECT_EQ(FindWindowA("Elsewhere", nullptr), nullptr);

  HWND foreign = pt::CreateForeignWindow(0, 0, 50, 50);
  // Showing the window may queue activation messages of its own. They are taken out and the log
  // emptied, so that the single WM_ACTIVATEAPP counted below belongs to the switch to the foreign
  // window.
  Pump();
  Log().clear();
  EXPECT_TRUE(SetForegroundWindow(foreign));
  EXPECT_EQ(pt::ForegroundWindow(), foreign);
  Pump();
  ASSERT_EQ(Calls(WM_ACTIVATEAPP, hwnd).size(), 1u);
  EXPECT_EQ(Calls(WM_ACTIVATEAPP, hwnd)[0].wParam, static_cast<WPARAM>(FALSE));
  EXPECT_TRUE(SetForegroundWindow(hwnd));
  EXPECT_EQ(pt::ForegroundWindow(), hwnd);
  EXPECT_EQ(GetForegroundWindow(), hwnd);
  EXPECT_FALSE(SetForegroundWindow(Bogus(0x999)));
}

TEST_F(WindowTest, TextIsCodePage932AndNeverSplitsACharacter) {
  HWND hwnd = MakeWindow(kClass, WS_POPUP, 0, 0, 10, 10);
  const char text[] = "A\x83\x65\x83\x58";  // "Aテス"
  EXPECT_TRUE(SetWindowTextA(hwnd, text));
  EXPECT_EQ(GetWindowTextLengthA(hwnd), 5);
  char buffer[8];
  // The size counts the terminating zero. Four bytes of text would end on 0x83, the first half of
  // a two-byte character, so the copy stops after three.
  EXPECT_EQ(GetWindowTextA(hwnd, buffer, 5), 3);  // room for 4 bytes: "Aテ", not half of "ス"
  EXPECT_STREQ(buffer, "A\x83\x65");
  EXPECT_EQ(GetWindowTextA(hwnd, buffer, sizeof buffer), 5);
  EXPECT_STREQ(buffer, text);
}

// Replaces the recording procedure in the test below and forwards nothing, so messages sent to the
// window meanwhile do not reach the log. The 42 shows that this procedure answered.
LRESULT CALLBACK Answer42(HWND, UINT msg, WPARAM, LPARAM) {
  return msg == WM_USER ? 42 : 0;
}

TEST_F(WindowTest, WindowLongs) {
  HWND hwnd = MakeWindow(kClass, WS_POPUP, 0, 0, 10, 10);
  // WS_POPUP is the top bit, which makes the returned LONG negative; both sides are compared as
  // unsigned.
  EXPECT_EQ(static_cast<DWORD>(GetWindowLongA(hwnd, GWL_STYLE)), static_cast<DWORD>(WS_POPUP));
  SetWindowLongPtrA(hwnd, GWLP_USERDATA, 0x1234);
  EXPECT_EQ(GetWindowLongPtrA(hwnd, GWLP_USERDATA), 0x1234);
  EXPECT_EQ(SetWindowLongA(hwnd, 8, 99), 0);  // the class gives 16 extra bytes
  EXPECT_EQ(GetWindowLongA(hwnd, 8), 99);
  SetLastError(0);
  // A LONG at offset 14 would need bytes 14 to 17, past the 16 extra ones, whereas offset 8 uses
  // bytes 8 to 11. As 0 is also a legal stored value, the error code has to confirm the failure.
  EXPECT_EQ(GetWindowLongA(hwnd, 14), 0);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_INDEX));
  EXPECT_EQ(GetWindowLongA(hwnd, GWL_WNDPROC), 0);  // pointers need the Ptr form
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_INDEX));

  auto old =
      reinterpret_cast<WNDPROC>(SetWindowLongPtrA(hwnd, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(Answer42)));
  EXPECT_EQ(SendMessageA(hwnd, WM_USER, 0, 0), 42);
  Log().clear();
  // The value returned when the procedure was replaced must still be callable: through it the
  // message reaches the recording procedure and the log, although the window now answers with
  // Answer42.
  CallWindowProcA(old, hwnd, WM_USER + 1, 0, 0);
  EXPECT_EQ(Calls(WM_USER + 1, hwnd).size(), 1u);
}

TEST_F(WindowTest, SetWindowPosMovesSizesAndKeepsOnTop) {
  HWND hwnd = MakeWindow(kClass, WS_POPUP | WS_VISIBLE, 0, 0, 100, 100);
  Log().clear();
  // SWP_NOSIZE makes the two zeros for the size ignored, so the window stays 100 wide and its
  // right edge moves to 130. No WM_SIZE may come from a pure move.
  EXPECT_TRUE(SetWindowPos(hwnd, HWND_TOPMOST, 30, 40, 0, 0, SWP_NOSIZE | SWP_NOACTIVATE));
  EXPECT_TRUE(pt::IsTopmost(hwnd));
  EXPECT_EQ(Calls(WM_MOVE, hwnd).at(0).lParam, MAKELPARAM(30, 40));
  EXPECT_TRUE(Calls(WM_SIZE, hwnd).empty());
  RECT r;
  GetWindowRect(hwnd, &r);
  EXPECT_EQ(r.left, 30);
  EXPECT_EQ(r.right, 130);
  EXPECT_TRUE(SetWindowPos(hwnd, nullptr, 0, 0, 50, 60, SWP_NOMOVE | SWP_NOZORDER));
  EXPECT_EQ(Calls(WM_SIZE, hwnd).at(0).lParam, MAKELPARAM(50, 60));
  EXPECT_TRUE(SetWindowPos(hwnd, HWND_NOTOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE));
  EXPECT_FALSE(pt::IsTopmost(hwnd));
  EXPECT_FALSE(SetWindowPos(pt::CreateForeignWindow(0, 0, 5, 5), HWND_TOP, 0, 0, 0, 0, SWP_NOSIZE));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_ACCESS_DENIED));
}

TEST_F(WindowTest, UpdateWindowPaintsOnlyWhatIsInvalid) {
  HWND hwnd = MakeWindow(kClass, WS_POPUP, 0, 0, 100, 80);
  UpdateWindow(hwnd);
  EXPECT_TRUE(Calls(WM_PAINT).empty());  // hidden windows are not painted
  ShowWindow(hwnd, SW_SHOWNA);
  PAINTSTRUCT ps{};
  // The hook captures ps by reference, so it has to be removed before ps goes out of scope, which
  // the last line of the test does. BeginPaint copies the invalid area into ps and marks it valid;
  // without that WM_PAINT would keep coming.
  SetHook([&](HWND h, UINT msg, WPARAM, LPARAM, LRESULT*) {
    if (msg != WM_PAINT) return false;
    BeginPaint(h, &ps);
    EndPaint(h, &ps);
    return true;
  });
  UpdateWindow(hwnd);
  ASSERT_EQ(Calls(WM_PAINT).size(), 1u);
  EXPECT_EQ(ps.rcPaint.right, 100);
  EXPECT_EQ(ps.rcPaint.bottom, 80);
  // Nothing has become invalid since the last paint, so the count stays at 1.
  UpdateWindow(hwnd);
  EXPECT_EQ(Calls(WM_PAINT).size(), 1u);
  RECT part{10, 10, 20, 30};
  InvalidateRect(hwnd, &part, FALSE);
  MSG msg;
  // WM_PAINT is not posted: it is produced when a window has an invalid area and nothing else
  // waits. After the dispatch has painted that area, the second PeekMessageA finds nothing.
  ASSERT_TRUE(PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE));
  EXPECT_EQ(msg.message, static_cast<UINT>(WM_PAINT));
  DispatchMessageA(&msg);
  EXPECT_EQ(ps.rcPaint.left, 10);
  EXPECT_EQ(ps.rcPaint.bottom, 30);
  EXPECT_FALSE(ps.fErase);
  EXPECT_FALSE(PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE));
  SetHook(nullptr);
}

TEST_F(WindowTest, ShowWindowReportsThePreviousStateAndCloseWindowMinimises) {
  HWND hwnd = MakeWindow(kClass, WS_POPUP, 0, 0, 100, 100);
  // ShowWindow returns whether the window was visible before the call, not whether it succeeded,
  // so the first call on a hidden window gives FALSE.
  EXPECT_FALSE(ShowWindow(hwnd, SW_SHOW));
  EXPECT_TRUE(IsWindowVisible(hwnd));
  EXPECT_TRUE(ShowWindow(hwnd, SW_SHOW));
  auto visible = pt::VisibleWindows();
  EXPECT_NE(std::find(visible.begin(), visible.end(), hwnd), visible.end());
  EXPECT_TRUE(CloseWindow(hwnd));
  EXPECT_TRUE(IsIconic(hwnd));
  EXPECT_TRUE(IsWindow(hwnd));
  // A minimised window still counts as visible, hence TRUE here.
  EXPECT_TRUE(ShowWindow(hwnd, SW_HIDE));
  EXPECT_FALSE(IsWindowVisible(hwnd));
}

}  // namespace
