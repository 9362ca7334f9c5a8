// clipper.h -- IDirectDrawClipper: limits blits to the client area of one window.
#pragma once

#include <ddraw.h>

namespace ddraw {

class Clipper final : public IDirectDrawClipper {
 public:
  Clipper();

  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** object) override;
  ULONG STDMETHODCALLTYPE AddRef() override;
  ULONG STDMETHODCALLTYPE Release() override;
  HRESULT STDMETHODCALLTYPE GetClipList(LPRECT rect, LPRGNDATA clipList, LPDWORD size) override;
  HRESULT STDMETHODCALLTYPE GetHWnd(HWND* window) override;
  HRESULT STDMETHODCALLTYPE Initialize(LPDIRECTDRAW dd, DWORD flags) override;
  HRESULT STDMETHODCALLTYPE IsClipListChanged(BOOL* changed) override;
  HRESULT STDMETHODCALLTYPE SetClipList(LPRGNDATA clipList, DWORD flags) override;
  HRESULT STDMETHODCALLTYPE SetHWnd(DWORD flags, HWND window) override;

  HWND Window() const { return window_; }
  // The window's client area in screen coordinates; false when there is no such window.
  bool ClientArea(RECT* area) const;

 private:
  ~Clipper();
  ULONG refs_ = 1;
  HWND window_ = nullptr;
};

}  // namespace ddraw
