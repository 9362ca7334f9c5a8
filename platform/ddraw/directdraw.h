// directdraw.h -- IDirectDraw7: the display object, its cooperative level, display modes and surfaces.
#pragma once

#include <ddraw.h>

namespace ddraw {

// Holds one client's cooperative level and window behind the COM interface. PresentPrimary reads
// both through Exclusive() and Window(): the level chooses between the whole primary scaled into
// the window and just the part under its client area, and the window is the target when the
// primary's clipper gives none. The display mode itself lives in the process-wide state of
// display.cpp, which records one DirectDraw at a time as exclusive owner.
class Surface;

// The private destructor keeps instances off the stack and stops outside code from deleting one,
// so an object has to come from new and end inside the class.
class DirectDraw final : public IDirectDraw7 {
 public:
  DirectDraw();

  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** object) override;
  ULONG STDMETHODCALLTYPE AddRef() override;
  ULONG STDMETHODCALLTYPE Release() override;
  HRESULT STDMETHODCALLTYPE Compact() override;
  HRESULT STDMETHODCALLTYPE CreateClipper(DWORD flags, LPDIRECTDRAWCLIPPER* clipper,
                                          IUnknown* outer) override;
  HRESULT STDMETHODCALLTYPE CreatePalette(DWORD flags, LPPALETTEENTRY entries, LPDIRECTDRAWPALETTE* palette,
                                          IUnknown* outer) override;
  HRESULT STDMETHODCALLTYPE CreateSurface(LPDDSURFACEDESC2 desc, LPDIRECTDRAWSURFACE7* surface,
                                          IUnknown* outer) override;
  HRESULT STDMETHODCALLTYPE DuplicateSurface(LPDIRECTDRAWSURFACE7 surface,
                                             LPDIRECTDRAWSURFACE7* duplicate) override;
  HRESULT STDMETHODCALLTYPE EnumDisplayModes(DWORD flags, LPDDSURFACEDESC2 desc, LPVOID context,
                                             LPDDENUMMODESCALLBACK2 callback) override;
  HRESULT STDMETHODCALLTYPE EnumSurfaces(DWORD flags, LPDDSURFACEDESC2 desc, LPVOID context,
                                         LPDDENUMSURFACESCALLBACK7 callback) override;
  HRESULT STDMETHODCALLTYPE FlipToGDISurface() override;
  HRESULT STDMETHODCALLTYPE GetCaps(LPDDCAPS driverCaps, LPDDCAPS helCaps) override;
  HRESULT STDMETHODCALLTYPE GetDisplayMode(LPDDSURFACEDESC2 desc) override;
  HRESULT STDMETHODCALLTYPE GetFourCCCodes(LPDWORD count, LPDWORD codes) override;
  HRESULT STDMETHODCALLTYPE GetGDISurface(LPDIRECTDRAWSURFACE7* surface) override;
  HRESULT STDMETHODCALLTYPE GetMonitorFrequency(LPDWORD frequency) override;
  HRESULT STDMETHODCALLTYPE GetScanLine(LPDWORD scanLine) override;
  HRESULT STDMETHODCALLTYPE GetVerticalBlankStatus(LPBOOL inBlank) override;
  HRESULT STDMETHODCALLTYPE Initialize(GUID* guid) override;
  HRESULT STDMETHODCALLTYPE RestoreDisplayMode() override;
  HRESULT STDMETHODCALLTYPE SetCooperativeLevel(HWND window, DWORD flags) override;
  HRESULT STDMETHODCALLTYPE SetDisplayMode(DWORD width, DWORD height, DWORD bitsPerPixel, DWORD refreshRate,
                                           DWORD flags) override;
  HRESULT STDMETHODCALLTYPE WaitForVerticalBlank(DWORD flags, HANDLE event) override;
  HRESULT STDMETHODCALLTYPE GetAvailableVidMem(LPDDSCAPS2 caps, LPDWORD total, LPDWORD free) override;
  HRESULT STDMETHODCALLTYPE GetSurfaceFromDC(HDC dc, LPDIRECTDRAWSURFACE7* surface) override;
  HRESULT STDMETHODCALLTYPE RestoreAllSurfaces() override;
  HRESULT STDMETHODCALLTYPE TestCooperativeLevel() override;
  HRESULT STDMETHODCALLTYPE GetDeviceIdentifier(LPDDDEVICEIDENTIFIER2 identifier, DWORD flags) override;
  HRESULT STDMETHODCALLTYPE StartModeTest(LPSIZE modes, DWORD count, DWORD flags) override;
  HRESULT STDMETHODCALLTYPE EvaluateMode(DWORD flags, DWORD* secondsLeft) override;

  // Tests a single bit, so other level flags set beside it do not matter. Before a level is stored
  // the answer is false, and presentation treats the window as windowed.
  bool Exclusive() const { return (level_ & DDSCL_EXCLUSIVE) != 0; }
  // The window of SetCooperativeLevel (full-screen frames are shown there).
  HWND Window() const { return window_; }
  // The primary surface is going away.
  void PrimaryReleased(Surface* surface);

 private:
  ~DirectDraw();
  // Takes the description by reference, so a null pointer must be turned away before the call.
  HRESULT CreateSurfaceChecked(const DDSURFACEDESC2& desc, Surface** surface);
  // Leaves exclusive mode, putting the desktop's mode back.
  void DropExclusive();

  // A new object is already counted once for its creator; another AddRef for that same pointer
  // needs its own Release.
  ULONG refs_ = 1;
  DWORD level_ = 0;
  // While this is null and no clipper supplies a window, PresentPrimary returns without showing
  // anything.
  HWND window_ = nullptr;
  bool modeSet_ = false;
  // A plain pointer does not keep the surface alive, so it must not be used once that surface is
  // gone.
  Surface* primary_ = nullptr;
};

}  // namespace ddraw
