// support.h -- a recording window class and a message pump shared by the window-manager tests.
#pragma once

#include <windows.h>

#include <functional>
#include <vector>

#include "testing.h"

namespace user_test {

struct Call {
  HWND hwnd;
  UINT msg;
  WPARAM wParam;
  LPARAM lParam;
};

// Every message any recording window receives, in order.
std::vector<Call>& Log();
// Runs before the default handling; returning true answers the message with *result.
using Hook = std::function<bool(HWND, UINT, WPARAM, LPARAM, LRESULT* result)>;
void SetHook(Hook hook);

// Registers (once) a recording class of this name and style.
void RegisterRecordingClass(const char* name, UINT style = 0);
HWND MakeWindow(const char* cls, DWORD style, int x, int y, int w, int h, HWND parent = nullptr,
                DWORD exStyle = 0, const char* title = "");

// Translates and dispatches everything queued; the messages taken, in order.
std::vector<MSG> Pump();
// The logged messages of one kind (any window when hwnd is null).
std::vector<Call> Calls(UINT msg, HWND hwnd = nullptr);
// The logged message numbers, keeping only those in `kinds`.
std::vector<UINT> Sequence(std::initializer_list<UINT> kinds);

}  // namespace user_test
