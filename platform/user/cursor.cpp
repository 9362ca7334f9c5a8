// cursor.cpp -- the mouse cursor: the display counter of ShowCursor, the current cursor of
// SetCursor, stock and resource cursors, the pointer position and its confinement.
//
// Hosts show the desktop's own pointer shape: a cursor decides whether the pointer is seen over
// our windows, not what it looks like.
#include <algorithm>
#include <map>

#include "kernel/handles.h"
#include "user/display_mode.h"
#include "user/resources.h"
#include "user/window_manager.h"

namespace user {
namespace {

// Holds the pointer state behind the Win32 cursor calls: a display counter, the current cursor
// handle and an optional clip rectangle, all shared by the whole process. ShowCursor and SetCursor
// change the first two, then push the resulting visibility to the host for the windows in
// AllWindows. The position and clip calls work in the program's screen coordinates and convert to
// or from host coordinates through display_mode.
struct CursorObject : handles::Object {
  CursorObject(int stockId, const resources::Resource* resource)
      : Object(handles::Kind::Cursor), stockId(stockId), resource(resource) {}
  const int stockId;                          // IDC_ number, 0 for a resource cursor
  const resources::Resource* const resource;  // RT_GROUP_CURSOR data
};

int show_count = 0;
// Tells "nothing chosen yet", which means the arrow, from a null cursor set on purpose, which
// hides the pointer.
bool cursor_chosen = false;
HCURSOR current = nullptr;
bool clipped = false;
RECT clip{};

std::map<uintptr_t, HCURSOR>& Loaded() {
  static std::map<uintptr_t, HCURSOR> loaded;  // by stock id or resource address
  return loaded;
}

// One handle per key, so loading the same cursor twice gives equal handles, which SetCursor relies
// on when it compares old and new.
HCURSOR Shared(uintptr_t key, int stockId, const resources::Resource* resource) {
  auto it = Loaded().find(key);
  if (it != Loaded().end()) return it->second;
  HCURSOR h = static_cast<HCURSOR>(handles::Add(std::make_shared<CursorObject>(stockId, resource)));
  Loaded()[key] = h;
  return h;
}

HCURSOR Current() {
  if (!cursor_chosen) {
    current = LoadCursorA(nullptr, IDC_ARROW);
    cursor_chosen = true;
  }
  return current;
}

bool Visible() {
  // The counter starts at 0, which is visible: one ShowCursor(FALSE) makes it -1 and hides the
  // pointer, and two of them need two ShowCursor(TRUE) calls to undo.
  return show_count >= 0 && Current() != nullptr;
}

void ApplyToAll() {
  for (auto& w : AllWindows()) ApplyCursorTo(w.get());
}

RECT ScreenRect() {
  return RECT{0, 0, display_mode::ScreenWidth(), display_mode::ScreenHeight()};
}

}  // namespace

void ApplyCursorTo(Window* w) {
  host::Current().SetCursorVisible(Native(w->hwnd), Visible());
}

void SuspendCursorClip() {
  // Only the host's confinement is lifted; the rectangle stays stored for ResumeCursorClip.
  if (clipped) host::Current().ConfinePointer(nullptr);
}

void ResumeCursorClip() {
  if (!clipped) return;
  // Converted anew on each resume, so the area follows the display mapping in force now.
  host::Rect area = display_mode::ToHost(clip);
  host::Current().ConfinePointer(&area);
}

}  // namespace user

int WINAPI ShowCursor(BOOL bShow) {
  user::show_count += bShow ? 1 : -1;
  user::ApplyToAll();
  return user::show_count;
}

HCURSOR WINAPI SetCursor(HCURSOR hCursor) {
  // Null is valid and means no pointer; icon handles are accepted as cursors too.
  if (hCursor != nullptr && handles::Find(hCursor, handles::Kind::Cursor) == nullptr &&
      handles::Find(hCursor, handles::Kind::Icon) == nullptr) {
    SetLastError(ERROR_INVALID_CURSOR_HANDLE);
    return nullptr;
  }
  // Must run before the assignment: it marks a cursor as chosen, without which a later Current()
  // would overwrite the new value with the arrow.
  HCURSOR previous = user::Current();
  user::current = hCursor;
  if (previous != hCursor) user::ApplyToAll();
  return previous;
}

HCURSOR WINAPI LoadCursorA(HINSTANCE hInstance, LPCSTR lpCursorName) {
  if (lpCursorName == nullptr) {
    SetLastError(ERROR_RESOURCE_NAME_NOT_FOUND);
    return nullptr;
  }
  if (hInstance == nullptr) {
    // IDC_ARROW ... IDC_HELP.
    static const int kStock[] = {32512, 32513, 32514, 32515, 32516, 32640, 32641, 32642,
                                 32643, 32644, 32645, 32646, 32648, 32649, 32650, 32651};
    const uintptr_t id = reinterpret_cast<uintptr_t>(lpCursorName);
    if (!IS_INTRESOURCE(lpCursorName) ||
        std::find(std::begin(kStock), std::end(kStock), id) == std::end(kStock)) {
      SetLastError(ERROR_RESOURCE_NAME_NOT_FOUND);
      return nullptr;
    }
    return user::Shared(id, static_cast<int>(id), nullptr);
  }
  const resources::Resource* r = resources::Find(RT_GROUP_CURSOR, lpCursorName);
  if (r == nullptr) {
    // The error tells a module without any cursor groups from one that merely lacks this name.
    SetLastError(resources::HasType(RT_GROUP_CURSOR) ? ERROR_RESOURCE_NAME_NOT_FOUND
                                                     : ERROR_RESOURCE_TYPE_NOT_FOUND);
    return nullptr;
  }
  return user::Shared(reinterpret_cast<uintptr_t>(r), 0, r);
}

BOOL WINAPI GetCursorPos(LPPOINT lpPoint) {
  int x, y;
  if (lpPoint == nullptr || !host::Current().GetPointer(&x, &y)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  *lpPoint = display_mode::FromHost(x, y);
  user::RememberCursor(*lpPoint);
  return TRUE;
}

BOOL WINAPI SetCursorPos(int X, int Y) {
  // The cursor stays inside the confinement, and on the screen.
  RECT bounds = user::clipped ? user::clip : user::ScreenRect();
  // Right and bottom edges are exclusive: with a clip of 100 to 200, X = 250 becomes 199. The max
  // keeps the upper limit from falling below the lower one when the rectangle is empty, as
  // std::clamp requires.
  X = std::clamp<int>(X, bounds.left, std::max(bounds.left, bounds.right - 1));
  Y = std::clamp<int>(Y, bounds.top, std::max(bounds.top, bounds.bottom - 1));
  int hx, hy;
  display_mode::ToHost(X, Y, &hx, &hy);
  if (!host::Current().WarpPointer(hx, hy)) return FALSE;
  user::RememberCursor(POINT{X, Y});
  return TRUE;
}

BOOL WINAPI ClipCursor(const RECT* lpRect) {
  if (lpRect == nullptr) {
    user::clipped = false;
    host::Current().ConfinePointer(nullptr);
    return TRUE;
  }
  RECT screen = user::ScreenRect();
  // Swapped edges are put in order first, then cut to the screen.
  RECT r{std::max(std::min(lpRect->left, lpRect->right), screen.left),
         std::max(std::min(lpRect->top, lpRect->bottom), screen.top),
         std::min(std::max(lpRect->left, lpRect->right), screen.right),
         std::min(std::max(lpRect->top, lpRect->bottom), screen.bottom)};
  // A rectangle wholly off the screen would come out inverted: 700 to 800 on a 640 wide screen
  // gives left 700 and right 640, so right is raised to 700 and the area is empty.
  r.right = std::max(r.right, r.left);
  r.bottom = std::max(r.bottom, r.top);
  user::clipped = true;
  user::clip = r;
  host::Rect area = display_mode::ToHost(r);
  host::Current().ConfinePointer(&area);
  return TRUE;
}

BOOL WINAPI GetClipCursor(LPRECT lpRect) {
  if (lpRect == nullptr) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  *lpRect = user::clipped ? user::clip : user::ScreenRect();
  return TRUE;
}
