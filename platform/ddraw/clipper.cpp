// clipper.cpp -- the clipper: a window whose client area bounds what blits may write.
#include "ddraw/clipper.h"

#include "ddraw/connections.h"
#include "ddraw/display.h"
#include "ddraw/injection.h"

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

// Clip lists of rectangles are not kept: clipping follows the window alone.
HRESULT Clipper::GetClipList(LPRECT, LPRGNDATA, LPDWORD) {
  return DDERR_UNSUPPORTED;
}
HRESULT Clipper::SetClipList(LPRGNDATA, DWORD) {
  return window_ ? DDERR_CLIPPERISUSINGHWND : DDERR_UNSUPPORTED;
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
  window_ = window;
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
