// queue_test.cpp -- the message queue: retrieval order, filters, WM_QUIT, waiting, posting from
// other threads and to bad handles, character translation, and session-end signals.
#include <gtest/gtest.h>

#include <csignal>
#include <chrono>
#include <thread>

#include "support.h"

namespace pt = platform::testing;
using namespace user_test;

namespace {

// Checks in which order messages leave the queue, how filters, waiting and quitting behave, and
// what happens to messages for windows that are invalid or gone. Tests fill the queue by posting,
// injecting input, invalidating or raising a signal. They then either call PeekMessageA and
// GetMessageA themselves, where the exact retrieval matters, or use Pump() and read the log of
// window procedure calls.
constexpr char kClass[] = "QueueWindow";

// The window's startup messages are pumped away and the log is cleared, so a test finds only what
// it queued itself.
class QueueTest : public ::testing::Test {
 protected:
  void SetUp() override {
    RegisterRecordingClass(kClass);
    hwnd = MakeWindow(kClass, WS_POPUP | WS_VISIBLE, 0, 0, 100, 100);
    ASSERT_NE(hwnd, nullptr);
    Pump();
    Log().clear();
  }
  HWND hwnd = nullptr;
};

TEST_F(QueueTest, PostedThenInputThenQuitThenPaint) {
  // The sources are filled in nearly the reverse of the expected order, so the result can't come
  // from arrival time. Only the two posted messages keep their order between themselves, although
  // one of them has no window.
  InvalidateRect(hwnd, nullptr, TRUE);
  pt::InjectKey(hwnd, 'A', true);
  PostMessageA(hwnd, WM_USER + 1, 0, 0);
  PostQuitMessage(3);
  PostMessageA(nullptr, WM_USER + 2, 0, 0);
  std::vector<UINT> order;
  MSG msg;
  while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
    order.push_back(msg.message);
    if (msg.message == WM_QUIT) {
      EXPECT_EQ(msg.wParam, 3u);
    }
    // WM_PAINT is produced as long as the window has an invalid area. Without this dispatch the
    // area would never be validated and the loop wouldn't end.
    if (msg.message == WM_PAINT) DispatchMessageA(&msg);  // validates
  }
  const std::vector<UINT> expected = {WM_USER + 1, WM_USER + 2, WM_KEYDOWN, WM_QUIT, WM_PAINT};
  EXPECT_EQ(order, expected);
}

TEST_F(QueueTest, PeekFiltersByWindowAndRangeButAlwaysGivesQuit) {
  HWND other = MakeWindow(kClass, WS_POPUP, 0, 0, 10, 10);
  PostMessageA(other, WM_USER + 1, 0, 0);
  PostMessageA(hwnd, WM_USER + 2, 0, 0);
  PostMessageA(hwnd, WM_USER + 3, 0, 0);
  MSG msg;
  // The message for `other` is older but skipped by the window filter. PM_NOREMOVE leaves WM_USER
  // + 2 in the queue for the calls that follow.
  ASSERT_TRUE(PeekMessageA(&msg, hwnd, 0, 0, PM_NOREMOVE));
  EXPECT_EQ(msg.message, WM_USER + 2u);
  // The range filter reaches past the older WM_USER + 2, which stays queued.
  ASSERT_TRUE(PeekMessageA(&msg, hwnd, WM_USER + 3, WM_USER + 3, PM_REMOVE));
  EXPECT_EQ(msg.message, WM_USER + 3u);
  EXPECT_FALSE(PeekMessageA(&msg, hwnd, WM_USER + 3, WM_USER + 3, PM_REMOVE));
  ASSERT_TRUE(PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE));
  EXPECT_EQ(msg.hwnd, other);
  PostQuitMessage(0);
  // No message matches this range, yet WM_QUIT comes through the window and range filters.
  ASSERT_TRUE(PeekMessageA(&msg, hwnd, WM_USER + 9, WM_USER + 9, PM_REMOVE));
  EXPECT_EQ(msg.message, static_cast<UINT>(WM_QUIT));
  // An unknown window in the filter is an error, not just an empty result, so the last error is
  // checked too.
  EXPECT_FALSE(PeekMessageA(&msg, reinterpret_cast<HWND>(0x1357), 0, 0, PM_REMOVE));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_WINDOW_HANDLE));
}

TEST_F(QueueTest, GetMessageEndsOnQuit) {
  PostMessageA(hwnd, WM_USER, 0, 0);
  PostQuitMessage(5);
  MSG msg;
  // Tested as greater than 0 because GetMessageA returns -1 on failure, which a plain truth test
  // would accept. Only WM_QUIT gives 0.
  EXPECT_GT(GetMessageA(&msg, nullptr, 0, 0), 0);
  EXPECT_EQ(msg.message, static_cast<UINT>(WM_USER));
  EXPECT_EQ(GetMessageA(&msg, nullptr, 0, 0), 0);
  EXPECT_EQ(msg.wParam, 5u);
}

TEST_F(QueueTest, WaitMessageWakesOnAPostFromAnotherThread) {
  std::thread poster([this] {
    // The delay gives the main thread time to find the queue empty and start waiting, so that the
    // post has to wake it.
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    PostMessageA(hwnd, WM_USER + 7, 1, 2);
  });
  MSG msg;
  EXPECT_FALSE(PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE));
  EXPECT_TRUE(WaitMessage());
  poster.join();
  ASSERT_TRUE(PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE));
  EXPECT_EQ(msg.message, WM_USER + 7u);
  EXPECT_EQ(msg.lParam, 2);
}

TEST_F(QueueTest, PostingToABadHandleFails) {
  HWND gone = MakeWindow(kClass, WS_POPUP, 0, 0, 10, 10);
  DestroyWindow(gone);
  struct Case {
    HWND target;
    DWORD error;
  };
  // A handle never issued and one whose window was destroyed give the same error, while a window
  // that exists but belongs to someone else gives ERROR_ACCESS_DENIED.
  const Case cases[] = {
      {reinterpret_cast<HWND>(0x2468), ERROR_INVALID_WINDOW_HANDLE},
      {reinterpret_cast<HWND>(-7), ERROR_INVALID_WINDOW_HANDLE},
      {gone, ERROR_INVALID_WINDOW_HANDLE},
      {pt::CreateForeignWindow(0, 0, 5, 5), ERROR_ACCESS_DENIED},
  };
  for (const Case& c : cases) {
    // Reset so that an error left by the previous case can't pass for this one.
    SetLastError(0);
    EXPECT_FALSE(PostMessageA(c.target, WM_USER, 0, 0));
    EXPECT_EQ(GetLastError(), c.error);
  }
  EXPECT_TRUE(PostMessageA(nullptr, WM_USER, 0, 0));  // a thread message
}

TEST_F(QueueTest, MessagesForADestroyedWindowAreDropped) {
  HWND doomed = MakeWindow(kClass, WS_POPUP, 0, 0, 10, 10);
  PostMessageA(doomed, WM_USER, 0, 0);
  DestroyWindow(doomed);
  MSG msg;
  EXPECT_FALSE(PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE));
}

TEST_F(QueueTest, TranslateMessagePostsTheCharacter) {
  struct Case {
    unsigned vk;
    bool shift, alt;
    UINT keyMessage, charMessage;
    WPARAM character;
  };
  const Case cases[] = {
      {'A', false, false, WM_KEYDOWN, WM_CHAR, 'a'},
      {'A', true, false, WM_KEYDOWN, WM_CHAR, 'A'},
      {'X', false, true, WM_SYSKEYDOWN, WM_SYSCHAR, 'x'},
      {VK_RETURN, false, false, WM_KEYDOWN, WM_CHAR, '\r'},
  };
  // Pump() calls TranslateMessage, which posts the character, and the same loop then picks it up
  // and dispatches it to the window. Shift is pressed as a key of its own and adds a second
  // WM_KEYDOWN to the count.
  for (const Case& c : cases) {
    if (c.shift) pt::InjectKey(hwnd, VK_SHIFT, true);
    pt::InjectKey(hwnd, c.vk, true, c.alt);
    pt::InjectKey(hwnd, c.vk, false, c.alt);
    if (c.shift) pt::InjectKey(hwnd, VK_SHIFT, false);
    Log().clear();
    Pump();
    std::vector<Call> chars = Calls(c.charMessage, hwnd);
    ASSERT_EQ(chars.size(), 1u) << c.vk;
    EXPECT_EQ(chars[0].wParam, c.character);
    EXPECT_EQ(Calls(c.keyMessage, hwnd).size(), c.shift ? 2u : 1u);
  }
}

TEST_F(QueueTest, SessionEndSignalsCloseTheMainWindow) {
  for (int sig : {SIGTERM, SIGINT, SIGHUP}) {
    HWND main = MakeWindow(kClass, WS_POPUP, 0, 0, 10, 10);
    HWND owned = MakeWindow(kClass, WS_POPUP, 0, 0, 10, 10, main);
    // With the older window gone, `main` is the oldest one left, and it has no owner, so it is the
    // one that should get WM_CLOSE.
    DestroyWindow(hwnd);  // the fixture's window was older
    Log().clear();
    raise(sig);
    Pump();
    ASSERT_EQ(Calls(WM_CLOSE).size(), 1u) << sig;
    EXPECT_EQ(Calls(WM_CLOSE)[0].hwnd, main);
    EXPECT_FALSE(IsWindow(main));  // DefWindowProcA destroyed it
    EXPECT_FALSE(IsWindow(owned));
    // The replacement is made before the next round's `main`, so each signal starts with an older
    // window to destroy, as the first one did.
    hwnd = MakeWindow(kClass, WS_POPUP, 0, 0, 10, 10);
  }
}

TEST_F(QueueTest, SendMessageCallsTheProcedureAtOnce) {
  SendMessageA(hwnd, WM_USER + 4, 8, 9);
  // No Pump() is needed: the procedure has already run when SendMessageA returns.
  ASSERT_EQ(Log().size(), 1u);
  EXPECT_EQ(Log()[0].msg, WM_USER + 4u);
  EXPECT_EQ(SendMessageA(reinterpret_cast<HWND>(0x3579), WM_USER, 0, 0), 0);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_WINDOW_HANDLE));
}

}  // namespace
