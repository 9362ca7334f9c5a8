// window.cpp -- the window table: creation and destruction, relations between windows, window
// text and window longs, enabling, and finding windows of any process.
#include <strings.h>

#include <algorithm>
#include <cstring>
#include <map>

#include "kernel/cp932.h"
#include "user/display_mode.h"
#include "gdi/fonts.h"
#include "user/window_manager.h"

namespace user {
namespace {

// Keeps the program's windows in a map keyed by handle and in a front-first stacking list; both
// must hold the same windows, since callers look up stacked handles without a null check. A handle
// is the host's native id, so a window enters the table only after the host has made it and before
// its first message. CreateWindowExA adds windows, Destroy and Discard take them out. Messages run
// the program's own code, which may destroy windows at any point, so code that sends them holds a
// shared_ptr and looks handles up again afterwards.
struct Table {
  std::map<uintptr_t, std::shared_ptr<Window>> windows;
  std::vector<HWND> stacking;  // front first
  // Creation order, which the map cannot give because its keys are host ids.
  uint64_t nextSerial = 1;
  // Counts the overlapped windows placed by CW_USEDEFAULT, for the cascade in CreateWindowExA.
  int defaultPlacements = 0;
};

Table& T() {
  static Table table;
  return table;
}

uintptr_t Key(HWND hwnd) {
  return reinterpret_cast<uintptr_t>(hwnd);
}

// Takes down a window and its children: WM_DESTROY reaches the parent first, WM_NCDESTROY the
// children first. The caller must have set `destroying` and must hold a reference, because the
// table's own is dropped here.
void DestroyTree(const std::shared_ptr<Window>& w) {
  HWND hwnd = w->hwnd;
  Send(hwnd, WM_DESTROY, 0, 0);
  // Collected before any child is destroyed, since the recursion erases from the map being walked,
  // and after WM_DESTROY, whose handler may have removed or added children.
  std::vector<std::shared_ptr<Window>> children;
  for (auto& [key, c] : T().windows)
    if (IsChild(*c) && c->parent == hwnd) children.push_back(c);
  for (auto& c : children) {
    // A handler run for one child may already have destroyed another in this list.
    if (c->destroying) continue;
    c->destroying = true;
    DestroyTree(c);
  }
  Send(hwnd, WM_NCDESTROY, 0, 0);
  w->cls->windows--;
  // From here Find returns null for the handle, so the stacking list has to lose it as well before
  // other code walks that list.
  T().windows.erase(Key(hwnd));
  auto& st = T().stacking;
  st.erase(std::remove(st.begin(), st.end(), hwnd), st.end());
  QueueRemoveWindow(hwnd);
  ForgetWindow(hwnd);
}

// A window whose WM_NCCREATE refused: only WM_NCDESTROY reaches it.
void Discard(const std::shared_ptr<Window>& w) {
  // Makes Destroy return at once if the WM_NCDESTROY handler calls DestroyWindow on this window.
  w->destroying = true;
  Send(w->hwnd, WM_NCDESTROY, 0, 0);
  w->cls->windows--;
  T().windows.erase(Key(w->hwnd));
  auto& st = T().stacking;
  st.erase(std::remove(st.begin(), st.end(), w->hwnd), st.end());
  QueueRemoveWindow(w->hwnd);
  host::Current().DestroyWindow(Native(w->hwnd));
  // With the last window gone there is nothing to send WM_CLOSE to, so the signals get their
  // earlier actions back.
  if (T().windows.empty()) UninstallSessionEnd();
}

// A null name matches every class, an atom is compared by number, and a text without regard to
// case.
bool ClassMatches(const WindowClass& cls, LPCSTR name) {
  if (name == nullptr) return true;
  if (IS_INTRESOURCE(name)) return cls.atom == static_cast<ATOM>(reinterpret_cast<uintptr_t>(name));
  return strcasecmp(cls.name.c_str(), name) == 0;
}

// Front first and including the window itself. Children are siblings when they share a parent; all
// windows that are not children are siblings of each other.
std::vector<HWND> SiblingsOf(const Window& w) {
  std::vector<HWND> out;
  for (HWND h : T().stacking) {
    const Window* s = Find(h);
    if (IsChild(w) ? (IsChild(*s) && s->parent == w.parent) : !IsChild(*s)) out.push_back(h);
  }
  return out;
}

}  // namespace

// The pointer lasts only as long as the table entry. Use Hold where a message is sent and the
// window is needed afterwards.
Window* Find(HWND hwnd) {
  auto it = T().windows.find(Key(hwnd));
  return it == T().windows.end() ? nullptr : it->second.get();
}

std::shared_ptr<Window> Hold(HWND hwnd) {
  auto it = T().windows.find(Key(hwnd));
  return it == T().windows.end() ? nullptr : it->second;
}

host::NativeId Native(HWND hwnd) {
  return Key(hwnd);
}

HWND Hwnd(host::NativeId id) {
  return reinterpret_cast<HWND>(static_cast<uintptr_t>(id));
}

// A window the host knows but this table does not. Null is not foreign, and neither is a handle
// that no longer exists.
bool IsForeign(HWND hwnd) {
  return hwnd != nullptr && Find(hwnd) == nullptr && host::Current().WindowExists(Native(hwnd));
}

bool IsChild(const Window& w) {
  return (w.style & WS_CHILD) != 0;
}

// Climbs to the first window that is not a child. It stops early at a child whose parent is not in
// the table, and `embedded` is true in just that case.
Window* TopOf(Window* w, bool* embedded) {
  while (IsChild(*w)) {
    Window* parent = Find(w->parent);
    if (parent == nullptr) break;
    w = parent;
  }
  if (embedded != nullptr) *embedded = IsChild(*w);
  return w;
}

// Follows parents, not owners: a dialog is not a descendant of the window that owns it. A null or
// unknown hwnd gives false.
bool IsAncestorOrSelf(HWND ancestor, HWND hwnd) {
  for (Window* w = Find(hwnd); w != nullptr; w = IsChild(*w) ? Find(w->parent) : nullptr)
    if (w->hwnd == ancestor) return true;
  return false;
}

// In creation order. The references in the copy keep the Window objects alive even if they leave
// the table during the caller's loop.
std::vector<std::shared_ptr<Window>> AllWindows() {
  std::vector<std::shared_ptr<Window>> out;
  for (auto& [key, w] : T().windows) out.push_back(w);
  std::sort(out.begin(), out.end(), [](auto& a, auto& b) { return a->serial < b->serial; });
  return out;
}

// A copy, so the caller's loop is not disturbed when windows are raised or destroyed meanwhile.
std::vector<HWND> Stacking() {
  return T().stacking;
}

void RaiseInStacking(HWND hwnd) {
  auto& st = T().stacking;
  auto it = std::find(st.begin(), st.end(), hwnd);
  if (it == st.end()) return;
  st.erase(it);
  st.insert(st.begin(), hwnd);
}

// Puts hwnd directly behind `after`, or at the back when `after` is null or not in the list. With
// the order A B C, placing A after B gives B A C.
void PlaceInStacking(HWND hwnd, HWND after) {
  auto& st = T().stacking;
  auto it = std::find(st.begin(), st.end(), hwnd);
  // With hwnd equal to `after`, the erase below would remove the very entry searched for next, and
  // the window would drop to the back.
  if (it == st.end() || hwnd == after) return;
  st.erase(it);
  // Searched only after the erase, which shifts the entries and invalidates iterators.
  auto pos = after == nullptr ? st.end() : std::find(st.begin(), st.end(), after);
  st.insert(pos == st.end() ? st.end() : pos + 1, hwnd);
}

std::vector<HWND> TopLevelWindows() {
  std::vector<HWND> out;
  for (auto& w : AllWindows())
    if (!IsChild(*w)) out.push_back(w->hwnd);
  return out;
}

// The oldest window that has no owner, is not being destroyed and is not a child of one of ours. A
// child embedded in another program's window qualifies.
HWND MainWindow() {
  for (auto& w : AllWindows()) {
    if (w->destroying || w->owner != nullptr) continue;
    if (IsChild(*w) && Find(w->parent) != nullptr) continue;
    return w->hwnd;
  }
  return nullptr;
}

LRESULT Send(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  // Keeps the Window alive until its procedure returns, even if that destroys the window. An
  // unknown handle gives 0.
  std::shared_ptr<Window> w = Hold(hwnd);
  if (w == nullptr || w->proc == nullptr) return 0;
  return w->proc(hwnd, msg, wParam, lParam);
}

// A disabled ancestor disables its children too, unlike IsWindowEnabled, which looks at the
// window's own flag only.
bool Enabled(const Window& w) {
  for (const Window* p = &w; p != nullptr; p = IsChild(*p) ? Find(p->parent) : nullptr)
    if (p->style & WS_DISABLED) return false;
  return true;
}

void SetText(Window* w, const char* text) {
  w->text = text != nullptr ? text : "";
  // The text is stored in code page 932 and the host takes UTF-8. Children have no title there.
  if (!IsChild(*w)) host::Current().SetTitle(Native(w->hwnd), cp932::ToUtf8(w->text));
}

// Tears down a window with everything it owns and contains. `nativeGone` means the host window no
// longer exists, so the host calls for it are left out.
void Destroy(Window* target, bool nativeGone) {
  std::shared_ptr<Window> w = Hold(target->hwnd);
  if (w == nullptr || w->destroying) return;
  // Set before any message goes out, so that a nested call for the same window ends at the check
  // above.
  w->destroying = true;
  HWND hwnd = w->hwnd;
  // Owned windows go first. Each handle is looked up again, because destroying one may take others
  // in the list with it; their host windows still exist, hence false.
  for (HWND h : TopLevelWindows())
    if (Window* owned = Find(h); owned != nullptr && owned->owner == hwnd) Destroy(owned, false);
  if (w->style & WS_VISIBLE) {
    w->style &= ~WS_VISIBLE;
    if (!nativeGone) host::Current().ShowWindow(Native(hwnd), false);
  }
  // Activation, focus and capture are given up while the window is still in the table, since
  // IsAncestorOrSelf climbs through it to catch a child that has them.
  PassActivation(w.get());
  if (IsAncestorOrSelf(hwnd, FocusWindow())) SetFocusTo(nullptr);
  if (IsAncestorOrSelf(hwnd, CaptureWindow())) ReleaseCapture();
  DestroyTree(w);
  if (!nativeGone) host::Current().DestroyWindow(Native(hwnd));
  if (T().windows.empty()) UninstallSessionEnd();
}

}  // namespace user

using user::Find;
using user::Window;

// Checks the class and parent, settles style and placement, has the host make the window, enters
// it in the table and then sends WM_NCCREATE, WM_CREATE, WM_SIZE and WM_MOVE in that order.
// Returns null if either creation message refuses or a handler destroys the window on the way.
HWND WINAPI CreateWindowExA(DWORD dwExStyle, LPCSTR lpClassName, LPCSTR lpWindowName, DWORD dwStyle, int X,
                            int Y, int nWidth, int nHeight, HWND hWndParent, HMENU hMenu, HINSTANCE hInstance,
                            LPVOID lpParam) {
  // A program's first window comes long before its font list: have that list made meanwhile.
  gdi::PrepareFontList();
  std::shared_ptr<user::WindowClass> cls = user::FindClass(lpClassName);
  if (cls == nullptr) {
    SetLastError(ERROR_CANNOT_FIND_WND_CLASS);
    return nullptr;
  }
  const bool child = (dwStyle & WS_CHILD) != 0;
  HWND parent = nullptr, owner = nullptr;
  if (hWndParent != nullptr && hWndParent != HWND_MESSAGE) {
    // Parent or owner may belong to another program, as long as the host knows it.
    if (Find(hWndParent) == nullptr && !user::IsForeign(hWndParent)) {
      SetLastError(ERROR_INVALID_WINDOW_HANDLE);
      return nullptr;
    }
    if (child) {
      parent = hWndParent;
    } else {
      // Owners are top-level windows: a child given as owner stands for its top-level window.
      Window* o = Find(hWndParent);
      // Another program's window cannot be climbed from here and is kept as given.
      owner = o != nullptr ? user::TopOf(o)->hwnd : hWndParent;
    }
  } else if (child) {
    SetLastError(ERROR_TLW_WITH_WSCHILD);
    return nullptr;
  }

  // Overlapped windows always have a caption.
  if (!child && !(dwStyle & WS_POPUP)) dwStyle |= WS_CAPTION | WS_CLIPSIBLINGS;
  const bool overlapped = !child && !(dwStyle & WS_POPUP);
  // CW_USEDEFAULT in X decides for both coordinates, and Y is ignored. Only overlapped windows
  // cascade: the first is at 0, the second at 26, the eighth at 182, the ninth at 0 again.
  if (X == CW_USEDEFAULT) {
    X = Y = 0;
    if (overlapped) X = Y = 26 * (user::T().defaultPlacements++ % 8);
  }
  // Likewise the width decides for the height. On a 640 by 480 screen an overlapped window becomes
  // 480 by 360; popups and children get no size.
  if (nWidth == CW_USEDEFAULT) {
    nWidth = nHeight = 0;
    if (overlapped) {
      nWidth = GetSystemMetrics(SM_CXSCREEN) * 3 / 4;
      nHeight = GetSystemMetrics(SM_CYSCREEN) * 3 / 4;
    }
  }

  // The first window is where the program meets the desktop: GDI learns the screen here.
  display_mode::SyncScreenDevice();
  auto w = std::make_shared<Window>();
  w->cls = cls;
  w->proc = cls->proc;
  // Kept without WS_VISIBLE while the creation messages run; ShowWindow is called at the end if
  // the caller asked for it. The CREATESTRUCT still carries the flag.
  w->style = dwStyle & ~WS_VISIBLE;
  w->exStyle = dwExStyle;
  w->instance = hInstance;
  // For a child, the menu argument carries its control id.
  w->id = child ? reinterpret_cast<LONG_PTR>(hMenu) : 0;
  w->parent = parent;
  w->owner = owner;
  w->rect = RECT{X, Y, X + std::max(nWidth, 0), Y + std::max(nHeight, 0)};
  w->extra.assign(static_cast<size_t>(cls->windowExtra), 0);
  w->serial = user::T().nextSerial++;
  // These take the Window itself, so its rectangle and styles must be filled in first.
  w->fullscreen = user::CoversScreen(*w);
  w->hostArea = user::HostAreaFor(*w);

  host::WindowSpec request;
  request.parent = user::Native(parent);
  request.area = w->hostArea;
  // WS_CAPTION is made of two bits, one of them WS_BORDER, so both must be present: a border alone
  // is no caption.
  request.decorated = !child && (dwStyle & WS_CAPTION) == WS_CAPTION;
  request.fullscreen = w->fullscreen;
  request.topmost = (dwExStyle & WS_EX_TOPMOST) != 0;
  request.dialog = owner != nullptr;
  request.owner = user::Native(owner);
  if (lpWindowName != nullptr) request.title = cp932::ToUtf8(lpWindowName);
  if (!IS_INTRESOURCE(lpClassName)) request.className = cp932::ToUtf8(cls->name);
  // The parentheses keep CreateWindow from being expanded as the function-like macro of the
  // Windows headers.
  host::NativeId native = (host::Current().CreateWindow)(request);
  // Neither table nor class count has been touched yet, so a failure needs no undoing.
  if (native == 0) {
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return nullptr;
  }
  HWND hwnd = user::Hwnd(native);
  w->hwnd = hwnd;
  cls->windows++;
  // Must come before the first message, because Send finds the window through the table.
  user::T().windows[native] = w;
  user::T().stacking.insert(user::T().stacking.begin(), hwnd);
  user::QueueAddWindow(hwnd);
  // Does nothing if the handlers are already installed.
  user::InstallSessionEnd();
  if (parent != nullptr && Find(parent) == nullptr) host::Current().WatchForeignWindow(user::Native(parent));
  user::ApplyCursorTo(w.get());

  CREATESTRUCTA cs{};
  cs.lpCreateParams = lpParam;
  cs.hInstance = hInstance;
  cs.hMenu = hMenu;
  cs.hwndParent = hWndParent;
  cs.x = X;
  cs.y = Y;
  cs.cx = nWidth;
  cs.cy = nHeight;
  cs.style = static_cast<LONG>(dwStyle);
  cs.lpszName = lpWindowName;
  cs.lpszClass = lpClassName;
  cs.dwExStyle = dwExStyle;
  // Zero from WM_NCCREATE refuses the window. It is discarded without WM_DESTROY, unless the
  // handler has already destroyed it.
  if (!user::Send(hwnd, WM_NCCREATE, 0, reinterpret_cast<LPARAM>(&cs))) {
    if (Find(hwnd) != nullptr) user::Discard(w);
    return nullptr;
  }
  if (Find(hwnd) == nullptr) return nullptr;
  // Only -1 refuses here. The window has passed WM_NCCREATE by now, so it goes through the full
  // Destroy.
  if (user::Send(hwnd, WM_CREATE, 0, reinterpret_cast<LPARAM>(&cs)) == -1) {
    if (Find(hwnd) != nullptr) user::Destroy(w.get(), false);
    return nullptr;
  }
  if (Find(hwnd) == nullptr) return nullptr;
  // `w` is a held reference, so this reads valid memory whatever the handlers did; Send ignores a
  // handle that has left the table.
  RECT client = user::ClientRectIn(*w);
  user::Send(hwnd, WM_SIZE, SIZE_RESTORED,
             MAKELPARAM(client.right - client.left, client.bottom - client.top));
  user::Send(hwnd, WM_MOVE, 0, MAKELPARAM(client.left, client.top));
  if ((dwStyle & WS_VISIBLE) && Find(hwnd) != nullptr) ShowWindow(hwnd, SW_SHOW);
  return Find(hwnd) != nullptr ? hwnd : nullptr;
}

BOOL WINAPI DestroyWindow(HWND hWnd) {
  Window* w = Find(hWnd);
  if (w == nullptr) {
    SetLastError(user::IsForeign(hWnd) ? ERROR_ACCESS_DENIED : ERROR_INVALID_WINDOW_HANDLE);
    return FALSE;
  }
  // For a window already being destroyed this does nothing, and the call still returns TRUE.
  user::Destroy(w, false);
  return TRUE;
}

BOOL WINAPI IsWindow(HWND hWnd) {
  return Find(hWnd) != nullptr || user::IsForeign(hWnd);
}

HWND WINAPI GetParent(HWND hWnd) {
  Window* w = Find(hWnd);
  if (w == nullptr) {
    // Another program's window: the host does not tell its parent.
    if (!user::IsForeign(hWnd)) SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return nullptr;
  }
  if (user::IsChild(*w)) return w->parent;
  // An overlapped window gives null even when it has an owner; GetWindow with GW_OWNER does report
  // it.
  return (w->style & WS_POPUP) ? w->owner : nullptr;
}

HWND WINAPI GetWindow(HWND hWnd, UINT uCmd) {
  Window* w = Find(hWnd);
  if (w == nullptr && !user::IsForeign(hWnd)) {
    SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return nullptr;
  }
  if (uCmd > GW_CHILD) {
    SetLastError(ERROR_INVALID_GW_COMMAND);
    return nullptr;
  }
  if (uCmd == GW_CHILD) {
    // The first match in the front-first list is the frontmost child. Only handles are compared,
    // so this also finds our children of another program's window.
    for (HWND h : user::Stacking())
      if (Window* c = Find(h); user::IsChild(*c) && c->parent == hWnd) return h;
    return nullptr;
  }
  // The desktop knows the stacking of every program's windows; our own children we keep.
  if (uCmd == GW_HWNDFIRST && (w == nullptr || !user::IsChild(*w) || Find(w->parent) == nullptr))
    return user::Hwnd(host::Current().FirstSibling(user::Native(hWnd)));
  if (w == nullptr) return nullptr;  // the host tells nothing more of another program's windows
  if (uCmd == GW_OWNER) return w->owner;
  std::vector<HWND> siblings = user::SiblingsOf(*w);
  // Always found, since a window in the table is in the stacking list too; that also makes front()
  // and back() valid.
  auto self = std::find(siblings.begin(), siblings.end(), hWnd);
  switch (uCmd) {
    case GW_HWNDFIRST:
      return siblings.front();
    case GW_HWNDLAST:
      return siblings.back();
    case GW_HWNDNEXT:
      // Next means one place further back, previous one place nearer the front.
      return self + 1 == siblings.end() ? nullptr : *(self + 1);
    default:
      return self == siblings.begin() ? nullptr : *(self - 1);
  }
}

HWND WINAPI FindWindowA(LPCSTR lpClassName, LPCSTR lpWindowName) {
  // Our own top-level windows are tried first, from the front. The title must match exactly, byte
  // for byte.
  for (HWND h : user::Stacking()) {
    Window* w = Find(h);
    if (user::IsChild(*w) || !user::ClassMatches(*w->cls, lpClassName)) continue;
    if (lpWindowName == nullptr || w->text == lpWindowName) return h;
  }
  // Another program's window. An atom names only our classes, and the host matches an empty
  // text as "any".
  if ((lpClassName != nullptr && (IS_INTRESOURCE(lpClassName) || *lpClassName == '\0')) ||
      (lpWindowName != nullptr && *lpWindowName == '\0'))
    return nullptr;
  host::NativeId found =
      host::Current().FindTopLevel(lpClassName ? cp932::ToUtf8(lpClassName) : std::string(),
                                   lpWindowName ? cp932::ToUtf8(lpWindowName) : std::string());
  // A host match that is one of our windows is dropped: the loop above has already judged those.
  return found == 0 || Find(user::Hwnd(found)) != nullptr ? nullptr : user::Hwnd(found);
}

BOOL WINAPI EnableWindow(HWND hWnd, BOOL bEnable) {
  Window* w = Find(hWnd);
  if (w == nullptr) {
    SetLastError(user::IsForeign(hWnd) ? ERROR_ACCESS_DENIED : ERROR_INVALID_WINDOW_HANDLE);
    return FALSE;
  }
  const bool wasDisabled = (w->style & WS_DISABLED) != 0;
  // Returns whether the window was disabled before, not success. Without a change no WM_ENABLE is
  // sent.
  if (wasDisabled == !bEnable) return wasDisabled;
  if (bEnable) {
    w->style &= ~WS_DISABLED;
  } else {
    w->style |= WS_DISABLED;
    // A disabled window may not keep focus or capture, and neither may a child inside it.
    if (user::IsAncestorOrSelf(hWnd, user::FocusWindow())) user::SetFocusTo(nullptr);
    if (user::IsAncestorOrSelf(hWnd, user::CaptureWindow())) ReleaseCapture();
  }
  // Sent after the style has changed, so the handler sees the new state.
  user::Send(hWnd, WM_ENABLE, bEnable ? TRUE : FALSE, 0);
  return wasDisabled;
}

// The window's own flag; a window of another program counts as enabled.
BOOL WINAPI IsWindowEnabled(HWND hWnd) {
  Window* w = Find(hWnd);
  if (w == nullptr) {
    if (user::IsForeign(hWnd)) return TRUE;
    SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return FALSE;
  }
  return (w->style & WS_DISABLED) ? FALSE : TRUE;
}

BOOL WINAPI SetWindowTextA(HWND hWnd, LPCSTR lpString) {
  if (Find(hWnd) == nullptr) {
    SetLastError(user::IsForeign(hWnd) ? ERROR_ACCESS_DENIED : ERROR_INVALID_WINDOW_HANDLE);
    return FALSE;
  }
  // Goes through the window procedure so that a control can react; a static, for one, repaints
  // itself.
  return user::Send(hWnd, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(lpString)) ? TRUE : FALSE;
}

int WINAPI GetWindowTextA(HWND hWnd, LPSTR lpString, int nMaxCount) {
  // Emptied first, so the caller has a terminated string on the failure paths too.
  if (lpString != nullptr && nMaxCount > 0) lpString[0] = '\0';
  if (Find(hWnd) == nullptr) {
    // Another program's title is not known to the host.
    if (!user::IsForeign(hWnd)) SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return 0;
  }
  if (lpString == nullptr || nMaxCount <= 0) return 0;
  return static_cast<int>(
      user::Send(hWnd, WM_GETTEXT, static_cast<WPARAM>(nMaxCount), reinterpret_cast<LPARAM>(lpString)));
}

int WINAPI GetWindowTextLengthA(HWND hWnd) {
  if (Find(hWnd) == nullptr) {
    if (!user::IsForeign(hWnd)) SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return 0;
  }
  return static_cast<int>(user::Send(hWnd, WM_GETTEXTLENGTH, 0, 0));
}

namespace {

// The window extra bytes at a non-negative index.
bool ExtraSlot(Window* w, int index, size_t size, unsigned char** slot) {
  // The sign is tested before the conversion to size_t. With 8 extra bytes, an 8-byte value fits
  // only at index 0, a 4-byte one at 0 to 4. Negative indexes without a case in the callers end
  // here as well.
  if (index < 0 || static_cast<size_t>(index) + size > w->extra.size()) return false;
  *slot = w->extra.data() + index;
  return true;
}

}  // namespace

LONG_PTR WINAPI GetWindowLongPtrA(HWND hWnd, int nIndex) {
  Window* w = Find(hWnd);
  if (w == nullptr) {
    SetLastError(user::IsForeign(hWnd) ? ERROR_ACCESS_DENIED : ERROR_INVALID_WINDOW_HANDLE);
    return 0;
  }
  switch (nIndex) {
    case GWLP_WNDPROC:
      return reinterpret_cast<LONG_PTR>(w->proc);
    case GWL_HINSTANCE:
      return reinterpret_cast<LONG_PTR>(w->instance);
    case GWL_HWNDPARENT:
      return reinterpret_cast<LONG_PTR>(user::IsChild(*w) ? w->parent : w->owner);
    case GWL_STYLE:
      // The cast to LONG makes the result sign-extended: a style with WS_POPUP, the top bit, comes
      // back negative.
      return static_cast<LONG>(w->style);
    case GWL_EXSTYLE:
      return static_cast<LONG>(w->exStyle);
    case GWLP_USERDATA:
      return w->userData;
    case GWL_ID:
      return w->id;
    default: {
      unsigned char* slot;
      if (!ExtraSlot(w, nIndex, sizeof(LONG_PTR), &slot)) {
        SetLastError(ERROR_INVALID_INDEX);
        return 0;
      }
      LONG_PTR value;
      // Copied bytewise because the index need not be aligned for the type.
      std::memcpy(&value, slot, sizeof value);
      return value;
    }
  }
}

LONG_PTR WINAPI SetWindowLongPtrA(HWND hWnd, int nIndex, LONG_PTR dwNewLong) {
  Window* w = Find(hWnd);
  if (w == nullptr) {
    SetLastError(user::IsForeign(hWnd) ? ERROR_ACCESS_DENIED : ERROR_INVALID_WINDOW_HANDLE);
    return 0;
  }
  // Read before the switch overwrites it, to be returned at the end.
  LONG_PTR old = GetWindowLongPtrA(hWnd, nIndex);
  switch (nIndex) {
    case GWLP_WNDPROC:
      // Takes effect with the next Send; the old procedure is returned so that the new one can
      // pass messages on to it.
      w->proc = reinterpret_cast<WNDPROC>(dwNewLong);
      break;
    case GWL_HINSTANCE:
      w->instance = reinterpret_cast<HINSTANCE>(dwNewLong);
      break;
    case GWL_HWNDPARENT:
      if (!user::IsChild(*w)) w->owner = reinterpret_cast<HWND>(dwNewLong);
      break;
    case GWL_STYLE:
      w->style = static_cast<DWORD>(dwNewLong);
      break;
    // The topmost state changes only through SetWindowPos.
    case GWL_EXSTYLE:
      w->exStyle = (static_cast<DWORD>(dwNewLong) & ~WS_EX_TOPMOST) | (w->exStyle & WS_EX_TOPMOST);
      break;
    case GWLP_USERDATA:
      w->userData = dwNewLong;
      break;
    case GWL_ID:
      w->id = dwNewLong;
      break;
    default: {
      unsigned char* slot;
      if (!ExtraSlot(w, nIndex, sizeof(LONG_PTR), &slot)) {
        SetLastError(ERROR_INVALID_INDEX);
        return 0;
      }
      std::memcpy(slot, &dwNewLong, sizeof dwNewLong);
    }
  }
  return old;
}

// The 32-bit forms: as on 64-bit Windows, pointer-sized entries are only reachable through the
// Ptr forms.
LONG WINAPI GetWindowLongA(HWND hWnd, int nIndex) {
  if (nIndex == GWLP_WNDPROC || nIndex == GWL_HINSTANCE || nIndex == GWL_HWNDPARENT) {
    SetLastError(Find(hWnd) != nullptr ? ERROR_INVALID_INDEX : ERROR_INVALID_WINDOW_HANDLE);
    return 0;
  }
  if (nIndex >= 0) {
    Window* w = Find(hWnd);
    unsigned char* slot;
    if (w == nullptr || !ExtraSlot(w, nIndex, sizeof(LONG), &slot)) {
      SetLastError(w == nullptr ? ERROR_INVALID_WINDOW_HANDLE : ERROR_INVALID_INDEX);
      return 0;
    }
    LONG value;
    std::memcpy(&value, slot, sizeof value);
    return value;
  }
  // What is left are the style, extended style, user data and id; the last two lose their upper
  // half if they do not fit in 32 bits.
  return static_cast<LONG>(GetWindowLongPtrA(hWnd, nIndex));
}

LONG WINAPI SetWindowLongA(HWND hWnd, int nIndex, LONG dwNewLong) {
  if (nIndex == GWLP_WNDPROC || nIndex == GWL_HINSTANCE || nIndex == GWL_HWNDPARENT) {
    SetLastError(Find(hWnd) != nullptr ? ERROR_INVALID_INDEX : ERROR_INVALID_WINDOW_HANDLE);
    return 0;
  }
  if (nIndex >= 0) {
    Window* w = Find(hWnd);
    unsigned char* slot;
    if (w == nullptr || !ExtraSlot(w, nIndex, sizeof(LONG), &slot)) {
      SetLastError(w == nullptr ? ERROR_INVALID_WINDOW_HANDLE : ERROR_INVALID_INDEX);
      return 0;
    }
    LONG old;
    std::memcpy(&old, slot, sizeof old);
    std::memcpy(slot, &dwNewLong, sizeof dwNewLong);
    return old;
  }
  // The value is sign-extended on the way: user data set to -1 here reads as -1 through the Ptr
  // form too.
  return static_cast<LONG>(SetWindowLongPtrA(hWnd, nIndex, dwNewLong));
}
