// support.cpp -- the recording window class and pump of the window-manager tests.
#include "support.h"

#include <algorithm>

namespace user_test {
namespace {

// Gives the tests a window class whose procedure logs each message before anything handles it, and
// a pump that retrieves and dispatches until the queue is empty. A single hook and a single log
// serve all windows of the class, so tests must clear the one and reset the other themselves.
Hook hook;

// Logging comes first, so messages sent while this one is handled stand after it in the log. The
// hook's result is used only if it returns true.
LRESULT CALLBACK RecordingProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  Log().push_back(Call{hwnd, msg, wParam, lParam});
  LRESULT result = 0;
  if (hook && hook(hwnd, msg, wParam, lParam, &result)) return result;
  return DefWindowProcA(hwnd, msg, wParam, lParam);
}

}  // namespace

std::vector<Call>& Log() {
  static std::vector<Call> log;
  return log;
}

void SetHook(Hook h) {
  hook = std::move(h);
}

void RegisterRecordingClass(const char* name, UINT style) {
  WNDCLASSA wc{};
  wc.style = style;
  wc.lpfnWndProc = RecordingProc;
  wc.cbWndExtra = 16;
  // DefWindowProcA sets this class cursor again on WM_SETCURSOR over the client area.
  wc.hCursor = LoadCursorA(nullptr, IDC_ARROW);
  wc.lpszClassName = name;
  RegisterClassA(&wc);
}

HWND MakeWindow(const char* cls, DWORD style, int x, int y, int w, int h, HWND parent, DWORD exStyle,
                const char* title) {
  return CreateWindowExA(exStyle, cls, title, style, x, y, w, h, parent, nullptr, nullptr, nullptr);
}

// Characters posted by TranslateMessage are picked up by the same loop and returned too. WM_QUIT
// ends the loop as the last entry, undispatched, and later messages stay queued.
std::vector<MSG> Pump() {
  std::vector<MSG> taken;
  MSG msg;
  while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
    taken.push_back(msg);
    if (msg.message == WM_QUIT) break;
    TranslateMessage(&msg);
    DispatchMessageA(&msg);
  }
  return taken;
}

// Returns copies, so the result stays valid when the log grows or is cleared. A null hwnd matches
// all windows.
std::vector<Call> Calls(UINT msg, HWND hwnd) {
  std::vector<Call> out;
  for (const Call& c : Log())
    if (c.msg == msg && (hwnd == nullptr || c.hwnd == hwnd)) out.push_back(c);
  return out;
}

// Keeps the log's order and its repeats; the order of `kinds` doesn't matter.
std::vector<UINT> Sequence(std::initializer_list<UINT> kinds) {
  std::vector<UINT> out;
  for (const Call& c : Log())
    if (std::find(kinds.begin(), kinds.end(), c.msg) != kinds.end()) out.push_back(c.msg);
  return out;
}

}  // namespace user_test
