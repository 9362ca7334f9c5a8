// testing.h -- the only door for tests into the platform. Everything else a test does goes
// through the Windows calls themselves.
#pragma once

#include <windows.h>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace platform::testing {

// --- Clock (timeGetTime) ---------------------------------------------------------------------
// From now on timeGetTime answers a virtual clock that moves only when told.
void UseVirtualClock(DWORD startMs);
void UseRealClock();
void SetClock(DWORD ms);
void AdvanceClock(DWORD ms);
// Every timeGetTime read moves the virtual clock on by `ms` afterwards (so busy waits end).
void SetClockStepPerRead(DWORD ms);

// --- Program folder, Windows directory and machine figures -----------------------------------
// GetModuleFileNameA answers this Windows path (code page 932) from now on.
void SetModuleFileName(const std::string& windowsPath);
// GetWindowsDirectoryA answers this Windows path from now on.
void SetWindowsDirectory(const std::string& windowsPath);
// The Z: form of a POSIX path, and back.
std::string WindowsPathOf(const std::string& posixPath);
std::string PosixPathOf(const std::string& windowsPath);
// GetVersionExA answers these figures from now on.
void SetVersion(DWORD platformId, DWORD major, DWORD minor, DWORD build);
// GetLocalTime answers this time from now on.
void SetLocalTime(const SYSTEMTIME& time);
// The flag WINNLSEnableIME last recorded (1 at start).
BOOL ImeEnabled();

// --- Headless display ------------------------------------------------------------------------
// Only while the headless host serves the process (ZO_HOST=headless, or no display).
void SetScreenSize(int width, int height);
void SetScreenDepth(int bitsPerPixel);
// Input as the desktop would deliver it to one of our windows; positions in client coordinates.
void InjectKey(HWND window, unsigned vk, bool down, bool alt = false);
void InjectMouseMove(HWND window, int x, int y);
void InjectButton(HWND window, int button, bool down, int x, int y);  // button: 1 left, 2 middle, 3 right
void InjectWheel(HWND window, int delta, int x, int y);
// The desktop gives our window the focus, or gives it to another program.
void InjectActivation(HWND window, bool active);
// The desktop's close button.
void InjectCloseRequest(HWND window);
// A window of another program on the headless display (a screensaver host's preview window).
HWND CreateForeignWindow(int x, int y, int width, int height, HWND parent = nullptr);
void DestroyForeignWindow(HWND window);
// The pointer as the desktop sees it.
POINT PointerPosition();
bool PointerConfined(RECT* area);
bool CursorHiddenOver(HWND window);
// Windows that the desktop shows right now (our own and foreign), top-level first.
std::vector<HWND> VisibleWindows();
// The window the desktop keeps in front, and whether it is kept above the others.
HWND ForegroundWindow();
bool IsTopmost(HWND window);

// --- Message boxes and beeps -----------------------------------------------------------------
struct MessageBoxCall {
  HWND owner;
  std::string text;     // code page 932, as given
  std::string caption;  // code page 932, as given
  UINT type;
};
// Answers every MessageBoxA from now on (the answer is its result); null restores the default
// (on the headless host: the box is printed to standard error and its default button answers).
void SetMessageBoxResponder(std::function<int(const MessageBoxCall&)> responder);
const std::vector<MessageBoxCall>& MessageBoxCalls();
// On the headless host, MessageBoxA without a responder shows the real box from now on (its own
// window and modal loop, driven by injected input to the box window) instead of printing it and
// answering with its default button at once.
void SetInteractiveMessageBoxes(bool interactive);
std::vector<UINT> Beeps();
void ClearRecords();

}  // namespace platform::testing
