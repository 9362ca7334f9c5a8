// message_queue.cpp -- the message queue: posted messages (from any thread), input made from host
// events, WM_QUIT and WM_PAINT, taken in the order Windows keeps; waiting without spinning.
#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <deque>
#include <mutex>
#include <set>
#include <thread>

#include "kernel/cp932.h"
#include "user/window_manager.h"

namespace user {
namespace {

struct Posted {
  std::mutex lock;
  std::deque<MSG> messages;
  std::set<uintptr_t> windows;  // our live windows, for posters on other threads
  bool quit = false;
  int quitCode = 0;
  int wakeFd = eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
  std::thread::id owner;  // the thread that made the windows
};

Posted& P() {
  static Posted posted;
  return posted;
}

std::deque<InputMessage> input;  // the owner thread's only
DWORD message_time = 0;
// The last key message taken, for TranslateMessage.
InputMessage last_key;

bool Matches(const MSG& m, HWND filter, UINT low, UINT high) {
  if (filter == reinterpret_cast<HWND>(-1)) {
    if (m.hwnd != nullptr) return false;
  } else if (filter != nullptr && !IsAncestorOrSelf(filter, m.hwnd)) {
    return false;
  }
  return (low == 0 && high == 0) || (m.message >= low && m.message <= high);
}

bool InRange(UINT message, UINT low, UINT high) {
  return (low == 0 && high == 0) || (message >= low && message <= high);
}

// Takes in what has arrived: wake-ups, session-end signals and host events. True when
// anything came.
bool Pump() {
  bool any = false;
  uint64_t count;
  while (read(P().wakeFd, &count, sizeof count) > 0) any = true;
  std::vector<host::Event> events;
  host::Current().PollEvents(&events);
  // A loss of focus followed in the same batch by a gain of ours is a move inside the program.
  for (size_t i = 0; i < events.size(); ++i) {
    if (events[i].type != host::EventType::FocusOut || !events[i].otherClient) continue;
    for (size_t j = i + 1; j < events.size(); ++j)
      if (events[j].type == host::EventType::FocusIn && Find(Hwnd(events[j].window)) != nullptr)
        events[i].otherClient = false;
  }
  for (const host::Event& e : events) HandleHostEvent(e);
  any = any || !events.empty();
  if (DrainSessionEnd()) any = true;
  return any;
}

// Blocks until something new arrives.
void WaitForActivity() {
  for (;;) {
    if (Pump()) return;
    pollfd fds[3];
    int n = 0;
    fds[n++] = pollfd{P().wakeFd, POLLIN, 0};
    if (int fd = host::Current().EventFd(); fd >= 0) fds[n++] = pollfd{fd, POLLIN, 0};
    if (int fd = SessionEndFd(); fd >= 0) fds[n++] = pollfd{fd, POLLIN, 0};
    // A signal interrupts the wait; its byte in the session-end pipe is read on the next pump.
    if (poll(fds, n, -1) < 0 && errno != EINTR) return;
  }
}

bool Retrieve(MSG* msg, HWND filter, UINT low, UINT high, bool remove) {
  Pump();
  {
    std::lock_guard<std::mutex> guard(P().lock);
    auto& q = P().messages;
    auto it = std::find_if(q.begin(), q.end(), [&](const MSG& m) { return Matches(m, filter, low, high); });
    if (it != q.end()) {
      *msg = *it;
      if (remove) q.erase(it);
      message_time = msg->time;
      return true;
    }
  }
  // Mouse messages find their window in order, just before they can be taken.
  auto it = input.begin();
  while (it != input.end()) {
    if (it->source != nullptr && !ResolveMouse(&*it)) {
      it = input.erase(it);
      continue;
    }
    if (Matches(it->msg, filter, low, high)) break;
    ++it;
  }
  if (it != input.end()) {
    InputMessage in = *it;
    *msg = in.msg;
    message_time = msg->time;
    if (remove) {
      input.erase(it);
      InputTaken(in);
      if (in.msg.message >= WM_KEYFIRST && in.msg.message <= WM_KEYLAST) last_key = in;
      if (in.setCursor && CaptureWindow() == nullptr)
        Send(in.msg.hwnd, WM_SETCURSOR, reinterpret_cast<WPARAM>(in.msg.hwnd),
             MAKELPARAM(HTCLIENT, in.msg.message));
    }
    return true;
  }
  {
    std::lock_guard<std::mutex> guard(P().lock);
    if (P().quit) {
      *msg = MSG{nullptr, WM_QUIT, static_cast<WPARAM>(P().quitCode), 0, timeGetTime(), LastCursor()};
      if (remove) P().quit = false;
      message_time = msg->time;
      return true;
    }
  }
  if (filter != reinterpret_cast<HWND>(-1) && InRange(WM_PAINT, low, high)) {
    if (HWND h = PaintPending(filter)) {
      *msg = MSG{h, WM_PAINT, 0, 0, timeGetTime(), LastCursor()};
      message_time = msg->time;
      return true;
    }
  }
  return false;
}

bool ValidFilter(HWND hWnd) {
  if (hWnd == nullptr || hWnd == reinterpret_cast<HWND>(-1) || Find(hWnd) != nullptr) return true;
  SetLastError(ERROR_INVALID_WINDOW_HANDLE);
  return false;
}

}  // namespace

void QueueInput(const InputMessage& in) {
  input.push_back(in);
}

void QueueAddWindow(HWND hwnd) {
  std::lock_guard<std::mutex> guard(P().lock);
  P().windows.insert(reinterpret_cast<uintptr_t>(hwnd));
  P().owner = std::this_thread::get_id();
}

void QueueRemoveWindow(HWND hwnd) {
  {
    std::lock_guard<std::mutex> guard(P().lock);
    P().windows.erase(reinterpret_cast<uintptr_t>(hwnd));
    auto& q = P().messages;
    q.erase(std::remove_if(q.begin(), q.end(), [&](const MSG& m) { return m.hwnd == hwnd; }), q.end());
  }
  input.erase(
      std::remove_if(input.begin(), input.end(), [&](const InputMessage& in) { return in.msg.hwnd == hwnd; }),
      input.end());
}

bool PostToQueue(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  std::lock_guard<std::mutex> guard(P().lock);
  if (hwnd != nullptr && P().windows.count(reinterpret_cast<uintptr_t>(hwnd)) == 0) return false;
  P().messages.push_back(MSG{hwnd, message, wParam, lParam, timeGetTime(), LastCursor()});
  WakeQueue();
  return true;
}

void WakeQueue() {
  uint64_t one = 1;
  // Fails only when the counter is saturated, and then the descriptor is readable anyway.
  [[maybe_unused]] ssize_t written = write(P().wakeFd, &one, sizeof one);
}

}  // namespace user

BOOL WINAPI PeekMessageA(LPMSG lpMsg, HWND hWnd, UINT wMsgFilterMin, UINT wMsgFilterMax, UINT wRemoveMsg) {
  if (lpMsg == nullptr || !user::ValidFilter(hWnd)) return FALSE;
  return user::Retrieve(lpMsg, hWnd, wMsgFilterMin, wMsgFilterMax, (wRemoveMsg & PM_REMOVE) != 0) ? TRUE
                                                                                                  : FALSE;
}

BOOL WINAPI GetMessageA(LPMSG lpMsg, HWND hWnd, UINT wMsgFilterMin, UINT wMsgFilterMax) {
  if (lpMsg == nullptr || !user::ValidFilter(hWnd)) return -1;
  while (!user::Retrieve(lpMsg, hWnd, wMsgFilterMin, wMsgFilterMax, true)) user::WaitForActivity();
  return lpMsg->message != WM_QUIT;
}

BOOL WINAPI WaitMessage(void) {
  user::WaitForActivity();
  return TRUE;
}

BOOL WINAPI TranslateMessage(const MSG* lpMsg) {
  if (lpMsg == nullptr) return FALSE;
  const UINT m = lpMsg->message;
  if (m != WM_KEYDOWN && m != WM_SYSKEYDOWN && m != WM_KEYUP && m != WM_SYSKEYUP) return FALSE;
  user::InputMessage& k = user::last_key;
  if ((m == WM_KEYDOWN || m == WM_SYSKEYDOWN) && k.character != 0 && k.msg.hwnd == lpMsg->hwnd &&
      k.msg.message == m && k.msg.wParam == lpMsg->wParam && k.msg.lParam == lpMsg->lParam &&
      k.msg.time == lpMsg->time) {
    // Code page 932 text: a double-byte character arrives as its lead byte, then its trail byte.
    const UINT charMessage = m == WM_KEYDOWN ? WM_CHAR : WM_SYSCHAR;
    for (char byte : cp932::FromUtf32(std::u32string(1, k.character)))
      user::PostToQueue(lpMsg->hwnd, charMessage, static_cast<unsigned char>(byte), lpMsg->lParam);
    k.character = 0;
  }
  return TRUE;
}

LRESULT WINAPI DispatchMessageA(const MSG* lpMsg) {
  if (lpMsg == nullptr || lpMsg->hwnd == nullptr) return 0;
  if (user::Find(lpMsg->hwnd) == nullptr) {
    SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return 0;
  }
  return user::Send(lpMsg->hwnd, lpMsg->message, lpMsg->wParam, lpMsg->lParam);
}

BOOL WINAPI PostMessageA(HWND hWnd, UINT Msg, WPARAM wParam, LPARAM lParam) {
  if (user::PostToQueue(hWnd, Msg, wParam, lParam)) return TRUE;
  // Only the windows' own thread may ask the host about another program's window.
  bool ownThread;
  {
    std::lock_guard<std::mutex> guard(user::P().lock);
    ownThread = std::this_thread::get_id() == user::P().owner;
  }
  SetLastError(ownThread && user::IsForeign(hWnd) ? ERROR_ACCESS_DENIED : ERROR_INVALID_WINDOW_HANDLE);
  return FALSE;
}

// Another program's window procedure cannot be called from here.
LRESULT WINAPI SendMessageA(HWND hWnd, UINT Msg, WPARAM wParam, LPARAM lParam) {
  if (user::Find(hWnd) == nullptr) {
    SetLastError(user::IsForeign(hWnd) ? ERROR_ACCESS_DENIED : ERROR_INVALID_WINDOW_HANDLE);
    return 0;
  }
  return user::Send(hWnd, Msg, wParam, lParam);
}

void WINAPI PostQuitMessage(int nExitCode) {
  std::lock_guard<std::mutex> guard(user::P().lock);
  user::P().quit = true;
  user::P().quitCode = nExitCode;
  user::WakeQueue();
}

DWORD WINAPI GetMessageTime(void) {
  return user::message_time;
}

LRESULT WINAPI CallWindowProcA(WNDPROC lpPrevWndFunc, HWND hWnd, UINT Msg, WPARAM wParam, LPARAM lParam) {
  return lpPrevWndFunc == nullptr ? 0 : lpPrevWndFunc(hWnd, Msg, wParam, lParam);
}
