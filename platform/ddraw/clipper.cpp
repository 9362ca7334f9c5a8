// clipper.cpp -- the clipper: a window whose client area, or a list of rectangles, bounds what blits
// may write.
#include "ddraw/clipper.h"

#include "ddraw/connections.h"
#include "ddraw/display.h"
#include "ddraw/injection.h"

#include <algorithm>
#include <cstring>

namespace ddraw {

namespace {

host::NativeId NativeOf(HWND window) {
  return static_cast<host::NativeId>(reinterpret_cast<uintptr_t>(window));
}

}  // namespace

Clipper::Clipper() {
  AddClipper(this);
}
Clipper::~Clipper() {
  RemoveClipper(this);
}

HRESULT Clipper::QueryInterface(REFIID riid, void** object) {
  if (!object) return DDERR_INVALIDPARAMS;
  if (riid == IID_IUnknown || riid == IID_IDirectDrawClipper) {
    *object = static_cast<IDirectDrawClipper*>(this);
    AddRef();
    return S_OK;
  }
  *object = nullptr;
  return E_NOINTERFACE;
}

ULONG Clipper::AddRef() {
  return ++refs_;
}

ULONG Clipper::Release() {
  const ULONG left = --refs_;
  if (left == 0) delete this;
  return left;
}

// A window clipper hands out what of the window's client area lies on the screen; the overlap of
// other windows is not taken out, as the host composes its windows itself.
HRESULT Clipper::GetClipList(LPRECT rect, LPRGNDATA clipList, LPDWORD size) {
  if (!size) return DDERR_INVALIDPARAMS;
  std::vector<RECT> rects;
  if (window_) {
    RECT area;
    DisplayMode screen;
    if (ClientArea(&area) && ScreenMode(&screen)) {
      const RECT visible{std::max<LONG>(area.left, 0), std::max<LONG>(area.top, 0), std::min<LONG>(area.right, screen.width),
                         std::min<LONG>(area.bottom, screen.height)};
      if (visible.left < visible.right && visible.top < visible.bottom) rects.push_back(visible);
    }
  } else if (list_) {
    rects = *list_;
  } else {
    return DDERR_NOCLIPLIST;
  }
  if (rect) {
    std::vector<RECT> inside;
    for (const RECT& r : rects) {
      const RECT c{std::max(r.left, rect->left), std::max(r.top, rect->top), std::min(r.right, rect->right),
                   std::min(r.bottom, rect->bottom)};
      if (c.left < c.right && c.top < c.bottom) inside.push_back(c);
    }
    rects = std::move(inside);
  }
  const DWORD needed = static_cast<DWORD>(sizeof(RGNDATAHEADER) + rects.size() * sizeof(RECT));
  if (!clipList) {
    *size = needed;
    return DD_OK;
  }
  if (*size < needed) {
    *size = needed;
    return DDERR_REGIONTOOSMALL;
  }
  RGNDATAHEADER& header = clipList->rdh;
  header.dwSize = sizeof(RGNDATAHEADER);
  header.iType = RDH_RECTANGLES;
  header.nCount = static_cast<DWORD>(rects.size());
  header.nRgnSize = static_cast<DWORD>(rects.size() * sizeof(RECT));
  header.rcBound = RECT{0, 0, 0, 0};
  for (size_t i = 0; i < rects.size(); ++i) {
    const RECT& r = rects[i];
    RECT& b = header.rcBound;
    b = i == 0 ? r
               : RECT{std::min(b.left, r.left), std::min(b.top, r.top), std::max(b.right, r.right),
                      std::max(b.bottom, r.bottom)};
  }
  if (!rects.empty()) std::memcpy(clipList->Buffer, rects.data(), rects.size() * sizeof(RECT));
  return DD_OK;
}

HRESULT Clipper::SetClipList(LPRGNDATA clipList, DWORD flags) {
  if (flags != 0) return DDERR_INVALIDPARAMS;
  if (window_) return DDERR_CLIPPERISUSINGHWND;
  if (!clipList) {
    list_.reset();
    return DD_OK;
  }
  const RGNDATAHEADER& header = clipList->rdh;
  if (header.dwSize != sizeof(RGNDATAHEADER) || header.iType != RDH_RECTANGLES) return DDERR_INVALIDCLIPLIST;
  std::vector<RECT> rects(header.nCount);
  if (!rects.empty()) std::memcpy(rects.data(), clipList->Buffer, rects.size() * sizeof(RECT));
  // Empty rectangles clip everything away and are left out.
  rects.erase(std::remove_if(rects.begin(), rects.end(),
                             [](const RECT& r) { return r.left >= r.right || r.top >= r.bottom; }),
              rects.end());
  list_ = std::move(rects);
  return DD_OK;
}

HRESULT Clipper::IsClipListChanged(BOOL*) {
  return DDERR_UNSUPPORTED;
}

HRESULT Clipper::GetHWnd(HWND* window) {
  if (!window) return DDERR_INVALIDPARAMS;
  *window = window_;
  return DD_OK;
}

HRESULT Clipper::Initialize(LPDIRECTDRAW, DWORD) {
  return DDERR_ALREADYINITIALIZED;
}

HRESULT Clipper::SetHWnd(DWORD flags, HWND window) {
  if (HRESULT hr = InjectedFailure("IDirectDrawClipper::SetHWnd"); FAILED(hr)) return hr;
  if (flags != 0) return DDERR_INVALIDPARAMS;
  // Not checked against the window list: a window that is not on the screen simply clips everything.
  // A window takes the place of a list.
  window_ = window;
  if (window_) list_.reset();
  return DD_OK;
}

bool Clipper::ClientArea(RECT* area) const {
  host::Host* host = DisplayHost();
  host::Rect r;
  if (!window_ || !host || !host->GetWindowArea(NativeOf(window_), &r)) return false;
  *area = RECT{r.x, r.y, r.x + r.width, r.y + r.height};
  return true;
}

}  // namespace ddraw
