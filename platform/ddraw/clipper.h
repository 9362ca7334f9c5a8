// clipper.h -- IDirectDrawClipper: limits blits to the client area of one window, or to a list of
// rectangles.
#pragma once

#include <windows.h>
#include <ddraw.h>

#include <optional>
#include <vector>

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
  // The rectangles SetClipList gave (none: no list).
  const std::optional<std::vector<RECT>>& List() const { return list_; }

 private:
  ~Clipper();
  ULONG refs_ = 1;
  HWND window_ = nullptr;
  std::optional<std::vector<RECT>> list_;
};

}  // namespace ddraw
