// window_manager.h -- the window manager's shared state and internal calls: window classes,
// window records, geometry, activation, the message queue and input, used across platform/user.
//
// HWND values are the host's native ids. A window of ours has a record here; a window of
// another process (a "foreign" window) is known only to the host. Everything but posting
// messages runs on the one thread that owns the windows.
#pragma once

#include <windows.h>

#include <memory>
#include <string>
#include <vector>

#include "host/host.h"

namespace user {

struct WindowClass {
  ATOM atom = 0;
  std::string name;  // code page 932
  UINT style = 0;
  WNDPROC proc = nullptr;
  int classExtra = 0;
  int windowExtra = 0;
  HINSTANCE instance = nullptr;
  HICON icon = nullptr;
  HCURSOR cursor = nullptr;
  HBRUSH background = nullptr;
  std::string menuName;
  int windows = 0;  // live windows of the class
};

// What a window's DCs draw into (window_dc.cpp): an X8R8G8B8 picture of the whole window
// rectangle, frame included, of which the client area is shown.
struct BackingStore {
  std::vector<uint32_t> pixels;
  int width = 0, height = 0;
  bool changed = false;  // drawn into since it was last presented
};

struct Window {
  HWND hwnd = nullptr;
  std::shared_ptr<WindowClass> cls;
  WNDPROC proc = nullptr;
  DWORD style = 0;
  DWORD exStyle = 0;
  HINSTANCE instance = nullptr;
  LONG_PTR id = 0;  // GWL_ID
  LONG_PTR userData = 0;
  HWND parent = nullptr;  // WS_CHILD windows: ours or foreign
  HWND owner = nullptr;   // top-level windows
  RECT rect{};            // outer rectangle: screen for top-level, the parent's client area otherwise
  RECT normalRect{};      // the rectangle a maximised window returns to
  host::Rect hostArea;    // the client area as the host was last told
  bool fullscreen = false;
  std::string text;  // code page 932
  std::vector<unsigned char> extra;
  uint64_t serial = 0;  // creation order
  bool destroying = false;
  // Painting: the bounding box of the update region.
  bool updatePending = false;
  bool updateErase = false;
  RECT update{};
  std::unique_ptr<BackingStore> store;  // made when a DC first draws
};

// --- Classes (classes.cpp) --------------------------------------------------------------------
std::shared_ptr<WindowClass> FindClass(LPCSTR name);

// --- Window records (window.cpp) ---------------------------------------------------------------
Window* Find(HWND hwnd);  // ours and not yet gone
std::shared_ptr<Window> Hold(HWND hwnd);
bool IsForeign(HWND hwnd);  // a window of another process
host::NativeId Native(HWND hwnd);
HWND Hwnd(host::NativeId id);
bool IsChild(const Window& w);
// The outermost of our windows above `w` (itself for top-level windows and for children of
// foreign windows); `embedded` tells whether that one is a child of a foreign window.
Window* TopOf(Window* w, bool* embedded = nullptr);
bool IsAncestorOrSelf(HWND ancestor, HWND hwnd);
// Our windows in creation order; in stacking order (front first).
std::vector<std::shared_ptr<Window>> AllWindows();
std::vector<HWND> Stacking();
void RaiseInStacking(HWND hwnd);
void PlaceInStacking(HWND hwnd, HWND after);  // after null: the back
std::vector<HWND> TopLevelWindows();          // our windows that are not WS_CHILD, oldest first
// The window a session end closes: the oldest live window that is neither owned nor a child
// of one of ours.
HWND MainWindow();
// Destroys our window and everything below it; the native window is already gone when the
// host took it down.
void Destroy(Window* w, bool nativeGone);
// Window procedure call with the record held alive.
LRESULT Send(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);
bool Enabled(const Window& w);  // it and our ancestors are enabled
void SetText(Window* w, const char* text);

// --- Geometry (geometry.cpp) -------------------------------------------------------------------
struct Frame {
  int left = 0, top = 0, right = 0, bottom = 0;
};
Frame FrameOf(DWORD style, DWORD exStyle);
RECT ClientRectIn(const Window& w);  // the client area in the coordinates of `rect`
// Screen position of a window's client origin (ours or foreign); false when there is no window.
bool ClientOrigin(HWND hwnd, POINT* origin);
// Screen point of a position in the host's client coordinates of our window.
POINT FromHostClient(Window* w, int x, int y);
// What the host should show for the window now.
host::Rect HostAreaFor(const Window& w);
bool CoversScreen(const Window& w);
// Tells the host the window's area again when it changed (and after a screen change).
void SyncHostArea(Window* w);
void RelayoutForScreen();
// Stores drop what lies off the screen as it is now (window_dc.cpp).
void FitStores();
// The desktop moved or resized a window.
void HostMoved(Window* w, const host::Rect& area);
// Moves and sizes, sending WM_MOVE / WM_SIZE as Windows does.
void Place(Window* w, const RECT& rect, bool tellHost = true);
// Shows or hides; a top-level window being shown is activated when `activate` says so.
void SetVisible(Window* w, bool visible, bool activate);

// --- Activation and focus (activation.cpp) ----------------------------------------------------
HWND ActiveWindow();
HWND FocusWindow();
bool AppActive();
void Activate(Window* top, bool askHost);
void DeactivateApp();
// `leaving` is hidden, minimised or going away: activation passes to another window of ours
// or the application loses it.
void PassActivation(Window* leaving);
void SetFocusTo(HWND hwnd);
void HostFocusIn(Window* w);
void HostFocusOut(Window* w);
HWND CaptureWindow();
void ForgetWindow(HWND hwnd);  // activation, focus and capture no longer name it

// --- Message queue (message_queue.cpp) ---------------------------------------------------------
struct InputMessage {
  MSG msg{};
  char32_t character = 0;  // keys: what TranslateMessage turns into WM_CHAR
  bool setCursor = false;  // mouse: WM_SETCURSOR goes first
  HWND source = nullptr;   // mouse: the window the host reported, until ResolveMouse chose the target
  int keyVk = 0;           // keys and buttons: the key table entry it changes
  bool keyDown = false;
  unsigned scancode = 0;
  bool extended = false;
};
void QueueInput(const InputMessage& input);
// Posting checks windows from any thread against this list.
void QueueAddWindow(HWND hwnd);
void QueueRemoveWindow(HWND hwnd);  // and drops the messages waiting for it
bool PostToQueue(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);
void WakeQueue();

// --- Input (input.cpp) -------------------------------------------------------------------------
void HandleHostEvent(const host::Event& event);
// The queue's view of the keyboard moves on when an input message is taken.
void InputTaken(const InputMessage& input);
// Chooses the window a mouse message goes to (the capture, or the window under the pointer) and
// its client position; false when no window takes it.
bool ResolveMouse(InputMessage* input);
void SetKeyState(BYTE* table, int vk, bool down, unsigned scancode, bool extended);
DWORD MouseKeyFlags();
void RememberCursor(POINT screen);
POINT LastCursor();

// --- Cursor (cursor.cpp) -----------------------------------------------------------------------
void ApplyCursorTo(Window* w);
// The cursor's confinement leaves the host while another program is active, and comes back.
void SuspendCursorClip();
void ResumeCursorClip();

// --- Painting (paint.cpp) ----------------------------------------------------------------------
void Invalidate(Window* w, const RECT* rect, bool erase);
HWND PaintPending(HWND filter);

// --- Session end (session_end.cpp) -------------------------------------------------------------
void InstallSessionEnd();
void UninstallSessionEnd();
int SessionEndFd();
// Turns the signals that arrived into WM_CLOSE for the main window; true when there were any.
bool DrainSessionEnd();

}  // namespace user
