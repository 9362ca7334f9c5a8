// directdraw.cpp -- the display object: cooperative level, emulated display modes, surface creation,
// capabilities, and the entry points that enumerate and create it.
#include "ddraw/directdraw.h"

#include "ddraw/clipper.h"
#include "ddraw/connections.h"
#include "ddraw/display.h"
#include "ddraw/injection.h"
#include "ddraw/surface.h"

#include <cstring>
#include <new>

namespace ddraw {

namespace {

// Implements the DirectDraw 7 display object on a host that shows the picture, together with the
// exported functions that name the device and create displays and clippers. A program creates a
// display and sets a cooperative level; until then mode changes and surfaces are refused, and mode
// changes also need the exclusive level. Surface requests meet in one routine that checks caps and
// format before it reserves memory. Exclusive ownership, the emulated mode, the surface list and
// the video memory in use are shared between displays, so the object remembers which of these are
// its own and gives them up when it is destroyed.
constexpr DWORD kDescSize32 = 124;  // DDSURFACEDESC2 on 32-bit Windows
constexpr char kDescription[] = "Software display";
constexpr char kDriver[] = "display";
constexpr GUID kDeviceIdentifier = {
    0x5A0B7C31, 0x6E2D, 0x4F18, {0x9C, 0x41, 0x27, 0xD3, 0x8B, 0x60, 0x1E, 0xA5}};

// Sizes the emulated display offers, at 16, 24 and 32 bits (15 is taken too, as X1R5G5B5).
struct ModeSize {
  DWORD width, height;
};
// Thirteen sizes at three depths make at most 39 modes to enumerate. SetDisplayMode checks sizes
// against the same table, so a size added here is both listed and accepted unless ModeRefused
// turns it down.
constexpr ModeSize kModeSizes[] = {{320, 240},   {400, 300},   {512, 384},  {640, 400},  {640, 480},
                                   {800, 600},   {1024, 768},  {1152, 864}, {1280, 720}, {1280, 960},
                                   {1280, 1024}, {1600, 1200}, {1920, 1080}};
constexpr DWORD kModeDepths[] = {16, 24, 32};

// Sides beyond this are refused outright; larger blocks of memory than kMaxBytes are "out of memory".
constexpr DWORD kMaxSide = 16384;
// 256 MiB. The side limit alone would let through 16384 x 16384 at 4 bytes a pixel, which is 1
// GiB; under this limit a surface of that width and depth can have at most 4096 rows.
constexpr size_t kMaxBytes = 256u << 20;

bool Listed(DWORD width, DWORD height) {
  for (const ModeSize& m : kModeSizes)
    if (m.width == width && m.height == height) return true;
  return false;
}

// The whole description is cleared first, so fields without a flag read as zero. The pitch follows
// from the mode's width: 640 pixels at 16 bits give rows of 1280 bytes.
void DescribeMode(DWORD width, DWORD height, Format format, DDSURFACEDESC2* desc) {
  *desc = DDSURFACEDESC2{};
  desc->dwSize = sizeof(DDSURFACEDESC2);
  desc->dwFlags = DDSD_WIDTH | DDSD_HEIGHT | DDSD_PITCH | DDSD_PIXELFORMAT | DDSD_REFRESHRATE;
  desc->dwWidth = width;
  desc->dwHeight = height;
  desc->lPitch = PitchFor(format, static_cast<int>(width));
  desc->dwRefreshRate = RefreshRate();
  DescribeFormat(format, &desc->ddpfPixelFormat);
}

// Fills either of the two descriptions GetCaps hands out. Blits, keys, stretches and raster
// operations are the same in both; `emulation` changes only the surface kinds, the Z buffer depths
// and the memory figures. The structure is cleared first because the raster bits are ORed in.
void FillCaps(DDCAPS* caps, bool emulation) {
  constexpr DWORD kBlits = DDCAPS_BLT | DDCAPS_BLTCOLORFILL | DDCAPS_BLTDEPTHFILL | DDCAPS_BLTSTRETCH |
                           DDCAPS_COLORKEY | DDCAPS_CANCLIP | DDCAPS_CANCLIPSTRETCHED | DDCAPS_CANBLTSYSMEM;
  constexpr DWORD kStretch = DDFXCAPS_BLTSHRINKX | DDFXCAPS_BLTSHRINKXN | DDFXCAPS_BLTSHRINKY |
                             DDFXCAPS_BLTSHRINKYN | DDFXCAPS_BLTSTRETCHX | DDFXCAPS_BLTSTRETCHXN |
                             DDFXCAPS_BLTSTRETCHY | DDFXCAPS_BLTSTRETCHYN;
  *caps = DDCAPS{};
  caps->dwSize = sizeof(DDCAPS);
  caps->dwCaps = kBlits;
  caps->dwCaps2 = DDCAPS2_NOPAGELOCKREQUIRED | DDCAPS2_WIDESURFACES;
  // Source and destination keys of one value each, no colour-space ranges.
  constexpr DWORD kKeys = DDCKEYCAPS_SRCBLT | DDCKEYCAPS_DESTBLT;
  caps->dwCKeyCaps = kKeys;
  caps->dwFXCaps = kStretch;
  // The three extra sets describe copies from system to video memory, from video to system memory,
  // and within system memory; the abilities do not depend on where the pixels lie.
  caps->dwSVBCaps = caps->dwVSBCaps = caps->dwSSBCaps = kBlits;
  caps->dwSVBCKeyCaps = caps->dwVSBCKeyCaps = caps->dwSSBCKeyCaps = kKeys;
  caps->dwSVBFXCaps = caps->dwVSBFXCaps = caps->dwSSBFXCaps = kStretch;
  // The raster operations Blt does: a bit for each by its index, the ROP code's third byte.
  for (DWORD rop : {DWORD{SRCCOPY}, DWORD{BLACKNESS}, DWORD{WHITENESS}}) {
    // SRCCOPY is 0x00CC0020, so its index is 0xCC = 204, which is bit 12 of word 6. BLACKNESS has
    // index 0 (bit 0 of word 0) and WHITENESS 255 (bit 31 of word 7), so eight words cover all
    // indices.
    const DWORD index = (rop >> 16) & 0xFF;
    for (DWORD* rops : {caps->dwRops, caps->dwSVBRops, caps->dwVSBRops, caps->dwSSBRops})
      rops[index / 32] |= 1u << (index % 32);
  }
  if (emulation) {
    // The software side also makes textures, render targets and 16-bit Z buffers in system memory.
    caps->dwZBufferBitDepths = DDBD_16;
    caps->ddsCaps.dwCaps = DDSCAPS_PRIMARYSURFACE | DDSCAPS_OFFSCREENPLAIN | DDSCAPS_SYSTEMMEMORY |
                           DDSCAPS_TEXTURE | DDSCAPS_3DDEVICE | DDSCAPS_ZBUFFER;
  } else {
    // The display itself: 2D only, no 3D and no textures.
    caps->dwVidMemTotal = static_cast<DWORD>(kVideoMemory);
    caps->dwVidMemFree = static_cast<DWORD>(kVideoMemory - VideoMemoryInUse());
    caps->ddsCaps.dwCaps = DDSCAPS_PRIMARYSURFACE | DDSCAPS_OFFSCREENPLAIN | DDSCAPS_VIDEOMEMORY |
                           DDSCAPS_LOCALVIDMEM | DDSCAPS_VISIBLE;
  }
  // Programs that read the older field see the same surface kinds. The copy has to follow the
  // branches above, which fill the source.
  caps->ddsOldCaps.dwCaps = caps->ddsCaps.dwCaps;
}

// The handle's own value serves as the host's window number, so no lookup table is needed.
host::NativeId NativeOf(HWND window) {
  return static_cast<host::NativeId>(reinterpret_cast<uintptr_t>(window));
}

}  // namespace

DirectDraw::DirectDraw() = default;

DirectDraw::~DirectDraw() {
  // Ends the mode this object set and its exclusive claim. Without this the shared owner would go
  // on pointing at a deleted object and block other displays from the exclusive level.
  DropExclusive();
  // Surfaces and the primary outlive their maker only as dead objects.
  for (Surface* s : AllSurfaces())
    if (s->Owner() == this) s->Orphan();
}

HRESULT DirectDraw::QueryInterface(REFIID riid, void** object) {
  if (!object) return DDERR_INVALIDPARAMS;
  if (riid == IID_IUnknown || riid == IID_IDirectDraw7) {
    *object = static_cast<IDirectDraw7*>(this);
    AddRef();
    return S_OK;
  }
  // CreateDirect3D supplies both the output pointer and the result; the lines below serve only the
  // ids that nobody answers to.
  if (riid == IID_IDirect3D7) return CreateDirect3D(this, object);
  *object = nullptr;
  return E_NOINTERFACE;
}

ULONG DirectDraw::AddRef() {
  return ++refs_;
}

ULONG DirectDraw::Release() {
  // Kept in a local because the member is gone once the object has deleted itself.
  const ULONG left = --refs_;
  if (left == 0) delete this;
  return left;
}

// primary_ holds no reference, so it has to be cleared when that surface goes. Otherwise
// CreateSurfaceChecked would keep refusing a new primary and GetGDISurface would hand out a dead
// one. Other surfaces leave it as it is.
void DirectDraw::PrimaryReleased(Surface* surface) {
  if (primary_ == surface) primary_ = nullptr;
}

// Gives up the emulated mode and the exclusive ownership, each only if this object holds it, so
// one display cannot end what another has set. A second call finds nothing left to do. level_ is
// not touched; SetCooperativeLevel replaces it afterwards.
void DirectDraw::DropExclusive() {
  if (modeSet_) ClearEmulatedMode();
  modeSet_ = false;
  if (ExclusiveOwner() == this) SetExclusiveOwner(nullptr);
}

// --- Cooperative level and display modes -----------------------------------------------------

HRESULT DirectDraw::SetCooperativeLevel(HWND window, DWORD flags) {
  if (HRESULT hr = InjectedFailure("IDirectDraw7::SetCooperativeLevel"); FAILED(hr)) return hr;
  constexpr DWORD kKnown = DDSCL_FULLSCREEN | DDSCL_ALLOWREBOOT | DDSCL_NOWINDOWCHANGES | DDSCL_NORMAL |
                           DDSCL_EXCLUSIVE | DDSCL_ALLOWMODEX | DDSCL_SETFOCUSWINDOW | DDSCL_SETDEVICEWINDOW |
                           DDSCL_CREATEDEVICEWINDOW | DDSCL_MULTITHREADED | DDSCL_FPUSETUP |
                           DDSCL_FPUPRESERVE;
  if (flags & ~kKnown) return DDERR_INVALIDPARAMS;
  const bool normal = (flags & DDSCL_NORMAL) != 0;
  const bool exclusive = (flags & DDSCL_EXCLUSIVE) != 0;
  // Exactly one of the two must be given: flags of 0 fail because both are false, and both bits
  // together fail because both are true. An accepted level is therefore never 0, which the
  // `!level_` tests in the other methods rely on.
  if (normal == exclusive) return DDERR_INVALIDPARAMS;
  // Exclusive and full screen go together; either one alone is refused.
  if (exclusive != ((flags & DDSCL_FULLSCREEN) != 0)) return DDERR_INVALIDPARAMS;
  if ((flags & DDSCL_ALLOWMODEX) && !exclusive) return DDERR_INVALIDPARAMS;
  if ((flags & DDSCL_FPUSETUP) && (flags & DDSCL_FPUPRESERVE)) return DDERR_INVALIDPARAMS;
  // One display, no separate focus and device windows.
  if (flags & (DDSCL_SETFOCUSWINDOW | DDSCL_SETDEVICEWINDOW | DDSCL_CREATEDEVICEWINDOW))
    return DDERR_UNSUPPORTED;
  // The window is taken as given, not looked up: frames for a window that is not there go nowhere.
  if (exclusive && !window) return DDERR_INVALIDPARAMS;
  if (exclusive) {
    DirectDraw* owner = ExclusiveOwner();
    // Refused before level_ and window_ change, so the caller keeps its former level. The present
    // owner may call again, for instance to name another window.
    if (owner && owner != this) return DDERR_EXCLUSIVEMODEALREADYSET;
    SetExclusiveOwner(this);
  } else {
    // Going to the normal level also ends a display mode this object had set.
    DropExclusive();
  }
  level_ = flags;
  window_ = window;
  return DD_OK;
}

// Display modes are emulated: the primary surface takes the mode, the host scales it to the monitor.
HRESULT DirectDraw::SetDisplayMode(DWORD width, DWORD height, DWORD bitsPerPixel, DWORD refreshRate,
                                   DWORD flags) {
  if (HRESULT hr = InjectedFailure("IDirectDraw7::SetDisplayMode"); FAILED(hr)) return hr;
  if (flags & ~DDSDM_STANDARDVGAMODE) return DDERR_INVALIDPARAMS;
  // Unknown bits were refused above as bad parameters; what is left is the one known flag, which
  // is valid but not offered.
  if (flags) return DDERR_UNSUPPORTED;
  if (!level_) return DDERR_NOCOOPERATIVELEVELSET;
  if (!Exclusive()) return DDERR_NOEXCLUSIVEMODE;
  Format format;
  // FormatForDepth runs first because `format` is used further down and is known only once it
  // succeeds. A refresh rate of 0 leaves the choice open; another value must equal RefreshRate().
  if (!FormatForDepth(bitsPerPixel, &format) || !Listed(width, height) ||
      ModeRefused(width, height, bitsPerPixel) || (refreshRate != 0 && refreshRate != RefreshRate()))
    return DDERR_INVALIDMODE;
  DisplayMode current;
  // Asking again for the mode already in force succeeds without setting it anew. modeSet_ is part
  // of the test so that a mode this object did not set still goes through below and becomes this
  // object's to clear.
  if (modeSet_ && EmulatedMode(&current) && current.width == static_cast<int>(width) &&
      current.height == static_cast<int>(height) && current.format == format)
    return DD_OK;
  SetEmulatedMode(DisplayMode{static_cast<int>(width), static_cast<int>(height), format});
  modeSet_ = true;
  return DD_OK;
}

HRESULT DirectDraw::RestoreDisplayMode() {
  if (!Exclusive()) return DDERR_NOEXCLUSIVEMODE;
  // With no mode set this does nothing and still succeeds. The exclusive level is kept, so
  // SetDisplayMode can be called again.
  if (modeSet_) ClearEmulatedMode();
  modeSet_ = false;
  return DD_OK;
}

HRESULT DirectDraw::GetDisplayMode(LPDDSURFACEDESC2 desc) {
  if (!desc || !SizeIs(desc->dwSize, sizeof(DDSURFACEDESC2), kDescSize32)) return DDERR_INVALIDPARAMS;
  DisplayMode mode;
  if (!ScreenMode(&mode)) return DDERR_NODIRECTDRAWHW;
  DescribeMode(mode.width, mode.height, mode.format, desc);
  return DD_OK;
}

// Walks the sizes in table order and, within each size, the depths 16, 24 and 32. The flags are
// checked but change nothing, as each mode comes with the one refresh rate.
HRESULT DirectDraw::EnumDisplayModes(DWORD flags, LPDDSURFACEDESC2 filter, LPVOID context,
                                     LPDDENUMMODESCALLBACK2 callback) {
  if (!callback || (flags & ~(DDEDM_REFRESHRATES | DDEDM_STANDARDVGAMODES))) return DDERR_INVALIDPARAMS;
  if (filter && !SizeIs(filter->dwSize, sizeof(DDSURFACEDESC2), kDescSize32)) return DDERR_INVALIDPARAMS;
  for (const ModeSize& size : kModeSizes) {
    for (DWORD depth : kModeDepths) {
      if (ModeRefused(size.width, size.height, depth)) continue;
      if (filter) {
        if ((filter->dwFlags & DDSD_WIDTH) && filter->dwWidth != size.width) continue;
        if ((filter->dwFlags & DDSD_HEIGHT) && filter->dwHeight != size.height) continue;
        // Only the bit count of the wanted format is compared, not its masks. A filter for 15 bits
        // finds nothing, since that depth is not among those enumerated.
        if ((filter->dwFlags & DDSD_PIXELFORMAT) && filter->ddpfPixelFormat.dwRGBBitCount != depth) continue;
        if ((filter->dwFlags & DDSD_REFRESHRATE) && filter->dwRefreshRate != RefreshRate()) continue;
      }
      Format format;
      FormatForDepth(depth, &format);
      // Built anew for each call, so what a callback writes into it does not carry over to the
      // next mode.
      DDSURFACEDESC2 desc;
      DescribeMode(size.width, size.height, format, &desc);
      if (callback(&desc, context) == DDENUMRET_CANCEL) return DD_OK;
    }
  }
  return DD_OK;
}

HRESULT DirectDraw::WaitForVerticalBlank(DWORD flags, HANDLE) {
  if (HRESULT hr = InjectedFailure("IDirectDraw7::WaitForVerticalBlank"); FAILED(hr)) return hr;
  if (flags == DDWAITVB_BLOCKBEGINEVENT) return DDERR_UNSUPPORTED;
  // Compared as whole values, not bit by bit, so begin and end asked for together are refused.
  if (flags != DDWAITVB_BLOCKBEGIN && flags != DDWAITVB_BLOCKEND) return DDERR_INVALIDPARAMS;
  // The blank of the display the cooperative window is on; its end follows at once for us.
  if (host::Host* host = DisplayHost()) host->WaitVerticalBlank(NativeOf(window_));
  return DD_OK;
}

HRESULT DirectDraw::GetMonitorFrequency(LPDWORD frequency) {
  if (!frequency) return DDERR_INVALIDPARAMS;
  *frequency = RefreshRate();
  return DD_OK;
}

// The primary surface is what GDI shows too: there is no flipping chain to turn back.
HRESULT DirectDraw::FlipToGDISurface() {
  return DD_OK;
}

HRESULT DirectDraw::TestCooperativeLevel() {
  DisplayMode mode;
  // Without the exclusive level a display is in the wrong mode as long as an emulated mode is in
  // force. Once that mode is cleared the same call succeeds again.
  if (!Exclusive() && EmulatedMode(&mode)) return DDERR_WRONGMODE;
  return DD_OK;
}

// --- Surfaces and clippers -------------------------------------------------------------------

HRESULT DirectDraw::CreateSurface(LPDDSURFACEDESC2 desc, LPDIRECTDRAWSURFACE7* surface, IUnknown* outer) {
  if (HRESULT hr = InjectedFailure("IDirectDraw7::CreateSurface"); FAILED(hr)) return hr;
  if (!surface || !desc || outer) return DDERR_INVALIDPARAMS;
  *surface = nullptr;
  if (!SizeIs(desc->dwSize, sizeof(DDSURFACEDESC2), kDescSize32)) return DDERR_INVALIDPARAMS;
  if (!level_) return DDERR_NOCOOPERATIVELEVELSET;
  Surface* made = nullptr;
  if (HRESULT hr = CreateSurfaceChecked(*desc, &made); FAILED(hr)) return hr;
  *surface = made;
  return DD_OK;
}

// Works in stages: caps that contradict each other or are not offered are refused, size and format
// are settled, memory is reserved where called for, and the surface is made. `out` is written only
// on success. Up to the reservation a failure can simply return, as there is nothing to undo.
HRESULT DirectDraw::CreateSurfaceChecked(const DDSURFACEDESC2& desc, Surface** out) {
  const DWORD flags = desc.dwFlags;
  DDSCAPS2 caps = (flags & DDSD_CAPS) ? desc.ddsCaps : DDSCAPS2{};
  // Refers into the local copy, so bits added below end up in request.caps while the caller's
  // description stays as it was. Without DDSD_CAPS it starts at 0, which later becomes a plain
  // offscreen surface.
  DWORD& c = caps.dwCaps;
  if (flags & DDSD_LPSURFACE) return DDERR_UNSUPPORTED;  // surfaces own their memory
  // A pitch names the layout of memory the caller gives; without that memory it is ignored, so a
  // description read back from a surface makes another one like it.
  if (flags & DDSD_LINEARSIZE) return DDERR_INVALIDPARAMS;
  if (c & DDSCAPS_OVERLAY) return DDERR_NOOVERLAYHW;
  // No flipping chains, mipmaps, palettes, cube maps or video ports on this display.
  constexpr DWORD kNotOurs = DDSCAPS_COMPLEX | DDSCAPS_FLIP | DDSCAPS_BACKBUFFER | DDSCAPS_FRONTBUFFER |
                             DDSCAPS_PALETTE | DDSCAPS_MIPMAP | DDSCAPS_MODEX | DDSCAPS_VIDEOPORT |
                             DDSCAPS_LIVEVIDEO | DDSCAPS_HWCODEC | DDSCAPS_OWNDC | DDSCAPS_STANDARDVGAMODE;
  if ((c & kNotOurs) || (flags & (DDSD_BACKBUFFERCOUNT | DDSD_MIPMAPCOUNT)) ||
      (caps.dwCaps2 & DDSCAPS2_CUBEMAP))
    return DDERR_UNSUPPORTED;
  if ((c & DDSCAPS_SYSTEMMEMORY) && (c & DDSCAPS_VIDEOMEMORY)) return DDERR_INVALIDCAPS;
  if ((c & (DDSCAPS_LOCALVIDMEM | DDSCAPS_NONLOCALVIDMEM)) && !(c & DDSCAPS_VIDEOMEMORY))
    return DDERR_INVALIDCAPS;
  // Only reached with DDSCAPS_VIDEOMEMORY set, since the test above refuses this bit alone.
  if (c & DDSCAPS_NONLOCALVIDMEM) return DDERR_NONONLOCALVIDMEM;
  const bool managed = (caps.dwCaps2 & (DDSCAPS2_TEXTUREMANAGE | DDSCAPS2_D3DTEXTUREMANAGE)) != 0;
  // A managed texture leaves its placement to the manager, so naming a kind of memory as well is a
  // contradiction.
  if (managed && (!(c & DDSCAPS_TEXTURE) || (c & (DDSCAPS_SYSTEMMEMORY | DDSCAPS_VIDEOMEMORY))))
    return DDERR_INVALIDCAPS;
  if ((c & DDSCAPS_ZBUFFER) && (c & (DDSCAPS_TEXTURE | DDSCAPS_PRIMARYSURFACE))) return DDERR_INVALIDCAPS;

  Surface::Layout request;
  if (c & DDSCAPS_PRIMARYSURFACE) {
    // The primary takes its size and format from the current screen mode; a description that names
    // them is refused rather than overruled.
    if (flags & (DDSD_WIDTH | DDSD_HEIGHT | DDSD_PIXELFORMAT)) return DDERR_INVALIDPARAMS;
    if (c & (DDSCAPS_TEXTURE | DDSCAPS_OFFSCREENPLAIN)) return DDERR_INVALIDCAPS;
    if (primary_) return DDERR_PRIMARYSURFACEALREADYEXISTS;
    DisplayMode mode;
    if (!ScreenMode(&mode)) return DDERR_NODIRECTDRAWHW;
    request.width = mode.width;
    request.height = mode.height;
    request.format = mode.format;
    c |= DDSCAPS_VISIBLE;
  } else {
    if (!(flags & DDSD_WIDTH) || !(flags & DDSD_HEIGHT) || desc.dwWidth == 0 || desc.dwHeight == 0)
      return DDERR_INVALIDPARAMS;
    if (desc.dwWidth > kMaxSide || desc.dwHeight > kMaxSide) return DDERR_INVALIDPARAMS;
    request.width = static_cast<int>(desc.dwWidth);
    request.height = static_cast<int>(desc.dwHeight);
    if (flags & DDSD_PIXELFORMAT) {
      // The format's own size may be left 0 here, as programs that fill only the masks do.
      DDPIXELFORMAT pf = desc.ddpfPixelFormat;
      if (pf.dwSize == 0) pf.dwSize = sizeof(DDPIXELFORMAT);
      if (!FormatFromPixelFormat(pf, &request.format)) return DDERR_INVALIDPIXELFORMAT;
      // Works in both directions: a Z buffer needs a depth format, and any other surface must not
      // have one.
      if (Info(request.format).depth != ((c & DDSCAPS_ZBUFFER) != 0)) return DDERR_INVALIDPIXELFORMAT;
    } else {
      // The default below is the screen's colour format, which cannot serve as a Z buffer, so a Z
      // buffer has to name its own.
      if (c & DDSCAPS_ZBUFFER) return DDERR_INVALIDPIXELFORMAT;
      DisplayMode mode;
      if (!ScreenMode(&mode)) return DDERR_NODIRECTDRAWHW;
      request.format = mode.format;
    }
    if (!(c & (DDSCAPS_OFFSCREENPLAIN | DDSCAPS_TEXTURE | DDSCAPS_ZBUFFER))) c |= DDSCAPS_OFFSCREENPLAIN;
  }
  // Comes after the kind of surface is settled but before any reservation, so a failure here has
  // nothing to give back. Bits for a placement chosen below are not yet in `caps`.
  if (HRESULT hr = InjectedSurfaceFailure(caps); FAILED(hr)) return hr;

  const size_t bytes = static_cast<size_t>(PitchFor(request.format, request.width)) * request.height;
  // A surface of exactly the limit still passes. The error names video memory only if the caller
  // asked for it.
  if (bytes > kMaxBytes) return (c & DDSCAPS_VIDEOMEMORY) ? DDERR_OUTOFVIDEOMEMORY : DDERR_OUTOFMEMORY;
  // Placed by us when the caller leaves it open: video memory while there is room, then system memory.
  if (c & DDSCAPS_VIDEOMEMORY) {
    // A caller who names video memory gets no fallback: when there is no room, the creation fails.
    if (!ReserveVideoMemory(bytes)) return DDERR_OUTOFVIDEOMEMORY;
    c |= DDSCAPS_LOCALVIDMEM;
    request.videoMemory = true;
  } else if (!(c & DDSCAPS_SYSTEMMEMORY) && !managed) {
    // Here a lack of room is no error, and the caps tell the caller where the surface went.
    // Managed textures skip this step and carry neither placement bit.
    if (ReserveVideoMemory(bytes)) {
      c |= DDSCAPS_VIDEOMEMORY | DDSCAPS_LOCALVIDMEM;
      request.videoMemory = true;
    } else {
      c |= DDSCAPS_SYSTEMMEMORY;
    }
  }
  request.caps = caps;
  request.textureStage = (flags & DDSD_TEXTURESTAGE) ? desc.dwTextureStage : 0;
  Surface* surface = Surface::Create(this, request);
  if (!surface) {
    // request.videoMemory is set only after a successful reservation, so memory is given back
    // exactly when it was taken.
    if (request.videoMemory) FreeVideoMemory(bytes);
    return request.videoMemory ? DDERR_OUTOFVIDEOMEMORY : DDERR_OUTOFMEMORY;
  }
  surface->TakeKeys(desc);
  if (c & DDSCAPS_PRIMARYSURFACE) primary_ = surface;
  *out = surface;
  return DD_OK;
}

namespace {

// A surface matches when it has every field the description names: the same size, pitch,
// format and colour keys, and at least the caps asked for.
bool Matches(const DDSURFACEDESC2& surface, const DDSURFACEDESC2& wanted) {
  const DWORD flags = wanted.dwFlags;
  if ((flags & DDSD_WIDTH) && surface.dwWidth != wanted.dwWidth) return false;
  if ((flags & DDSD_HEIGHT) && surface.dwHeight != wanted.dwHeight) return false;
  if ((flags & DDSD_PITCH) && surface.lPitch != wanted.lPitch) return false;
  if (flags & DDSD_CAPS) {
    // Every wanted bit must be there, while extra bits do not matter: a surface that is offscreen
    // and in video memory matches a request for offscreen alone.
    if ((surface.ddsCaps.dwCaps & wanted.ddsCaps.dwCaps) != wanted.ddsCaps.dwCaps) return false;
    if ((surface.ddsCaps.dwCaps2 & wanted.ddsCaps.dwCaps2) != wanted.ddsCaps.dwCaps2) return false;
  }
  if (flags & DDSD_PIXELFORMAT) {
    DDPIXELFORMAT pf = wanted.ddpfPixelFormat;
    // The same allowance as in CreateSurfaceChecked, so a description that can make a surface can
    // also find it.
    if (pf.dwSize == 0) pf.dwSize = sizeof(DDPIXELFORMAT);
    Format have, want;
    // Both sides are turned into known formats and those are compared; a description that fits no
    // known format matches nothing.
    if (!FormatFromPixelFormat(surface.ddpfPixelFormat, &have) || !FormatFromPixelFormat(pf, &want) || have != want)
      return false;
  }
  const auto sameKey = [&](DWORD flag, const DDCOLORKEY& have, const DDCOLORKEY& want) {
    // A key that was not asked for passes. One that was must be set on the surface with the same
    // low value; the high value is not compared, as a key here is a single value.
    return !(flags & flag) || ((surface.dwFlags & flag) && have.dwColorSpaceLowValue == want.dwColorSpaceLowValue);
  };
  return sameKey(DDSD_CKSRCBLT, surface.ddckCKSrcBlt, wanted.ddckCKSrcBlt) &&
         sameKey(DDSD_CKDESTBLT, surface.ddckCKDestBlt, wanted.ddckCKDestBlt);
}

}  // namespace

HRESULT DirectDraw::EnumSurfaces(DWORD flags, LPDDSURFACEDESC2 desc, LPVOID context,
                                 LPDDENUMSURFACESCALLBACK7 callback) {
  const DWORD which = flags & (DDENUMSURFACES_ALL | DDENUMSURFACES_MATCH | DDENUMSURFACES_NOMATCH);
  const DWORD how = flags & (DDENUMSURFACES_CANBECREATED | DDENUMSURFACES_DOESEXIST);
  if (!callback || (flags & ~(which | how))) return DDERR_INVALIDPARAMS;
  // Exactly one bit of each group is required; none, or two together, equals none of these values
  // and fails.
  if (which != DDENUMSURFACES_ALL && which != DDENUMSURFACES_MATCH && which != DDENUMSURFACES_NOMATCH)
    return DDERR_INVALIDPARAMS;
  if (how != DDENUMSURFACES_CANBECREATED && how != DDENUMSURFACES_DOESEXIST) return DDERR_INVALIDPARAMS;
  // From here on `desc` is non-null except with DDENUMSURFACES_ALL; the calls to Matches below
  // depend on that.
  if (which != DDENUMSURFACES_ALL && (!desc || !SizeIs(desc->dwSize, sizeof(DDSURFACEDESC2), kDescSize32)))
    return DDERR_INVALIDPARAMS;
  if (how == DDENUMSURFACES_CANBECREATED) {
    // The one surface of that description, made for the callback, which then owns it.
    if (which != DDENUMSURFACES_MATCH) return DDERR_INVALIDPARAMS;
    // Repeated from CreateSurface, because the next step goes straight to CreateSurfaceChecked.
    if (!level_) return DDERR_NOCOOPERATIVELEVELSET;
    Surface* made = nullptr;
    // A description that cannot be made is no error here: the enumeration ends without a call.
    if (FAILED(CreateSurfaceChecked(*desc, &made))) return DD_OK;
    DDSURFACEDESC2 described{};
    described.dwSize = sizeof(described);
    made->GetSurfaceDesc(&described);
    callback(made, &described, context);
    return DD_OK;
  }
  // Each surface goes to the callback with a reference of its own, which the callback releases.
  for (Surface* s : AllSurfaces()) {
    if (s->Owner() != this) continue;
    DDSURFACEDESC2 described{};
    described.dwSize = sizeof(described);
    s->GetSurfaceDesc(&described);
    if (which == DDENUMSURFACES_MATCH && !Matches(described, *desc)) continue;
    if (which == DDENUMSURFACES_NOMATCH && Matches(described, *desc)) continue;
    s->AddRef();
    if (callback(s, &described, context) == DDENUMRET_CANCEL) break;
  }
  return DD_OK;
}

// DirectDrawCreateClipper tests for an injected failure under this method's name, so there is no
// test here, and direct callers of that function meet the same failure.
HRESULT DirectDraw::CreateClipper(DWORD flags, LPDIRECTDRAWCLIPPER* clipper, IUnknown* outer) {
  return DirectDrawCreateClipper(flags, clipper, outer);
}

HRESULT DirectDraw::GetGDISurface(LPDIRECTDRAWSURFACE7* surface) {
  if (!surface) return DDERR_INVALIDPARAMS;
  *surface = nullptr;
  if (!primary_) return DDERR_NOTFOUND;
  // The caller gets a reference of its own, as primary_ holds none that could be passed on.
  primary_->AddRef();
  *surface = primary_;
  return DD_OK;
}

HRESULT DirectDraw::GetSurfaceFromDC(HDC dc, LPDIRECTDRAWSURFACE7* surface) {
  if (!surface) return DDERR_INVALIDPARAMS;
  *surface = nullptr;
  for (Surface* s : AllSurfaces()) {
    // The test for a null `dc` keeps it from matching a surface whose DeviceContext() is null.
    if (s->Owner() == this && dc && s->DeviceContext() == dc) {
      s->AddRef();
      *surface = s;
      return DD_OK;
    }
  }
  return DDERR_NOTFOUND;
}

HRESULT DirectDraw::RestoreAllSurfaces() {
  // A surface that fails to come back does not stop the others; of several failures the last one
  // is returned. With nothing lost the result is DD_OK.
  HRESULT result = DD_OK;
  for (Surface* s : AllSurfaces())
    if (s->Owner() == this && s->Lost())
      if (HRESULT hr = s->Restore(); FAILED(hr)) result = hr;
  return result;
}

HRESULT DirectDraw::GetAvailableVidMem(LPDDSCAPS2 caps, LPDWORD total, LPDWORD free) {
  if (!caps) return DDERR_INVALIDPARAMS;
  // Only local video memory is counted, so a request naming either of these kinds is told 0 for
  // both figures.
  const bool none = (caps->dwCaps & (DDSCAPS_SYSTEMMEMORY | DDSCAPS_NONLOCALVIDMEM)) != 0;
  if (total) *total = none ? 0 : static_cast<DWORD>(kVideoMemory);
  if (free) *free = none ? 0 : static_cast<DWORD>(kVideoMemory - VideoMemoryInUse());
  return DD_OK;
}

// --- Capabilities and identity ---------------------------------------------------------------

HRESULT DirectDraw::GetCaps(LPDDCAPS driverCaps, LPDDCAPS helCaps) {
  if (!driverCaps && !helCaps) return DDERR_INVALIDPARAMS;
  // Both sizes are checked before either structure is filled, so a refused call leaves both as
  // they were.
  if ((driverCaps && driverCaps->dwSize != sizeof(DDCAPS)) || (helCaps && helCaps->dwSize != sizeof(DDCAPS)))
    return DDERR_INVALIDPARAMS;
  if (driverCaps) FillCaps(driverCaps, false);
  if (helCaps) FillCaps(helCaps, true);
  return DD_OK;
}

HRESULT DirectDraw::GetDeviceIdentifier(LPDDDEVICEIDENTIFIER2 identifier, DWORD flags) {
  // The host identifier flag is accepted but leads to the same answer.
  if (!identifier || (flags & ~DDGDI_GETHOSTIDENTIFIER)) return DDERR_INVALIDPARAMS;
  *identifier = DDDEVICEIDENTIFIER2{};
  std::strcpy(identifier->szDriver, kDriver);
  std::strcpy(identifier->szDescription, kDescription);
  identifier->liDriverVersion.HighPart = 0x00070000;
  identifier->liDriverVersion.LowPart = 0x00000001;
  identifier->guidDeviceIdentifier = kDeviceIdentifier;
  return DD_OK;
}

// A count of 0 says there are no FourCC formats; the code array is left untouched.
HRESULT DirectDraw::GetFourCCCodes(LPDWORD count, LPDWORD) {
  if (!count) return DDERR_INVALIDPARAMS;
  *count = 0;
  return DD_OK;
}

HRESULT DirectDraw::Compact() {
  // There is nothing to move together, so only the level decides the result.
  return Exclusive() ? DD_OK : DDERR_NOEXCLUSIVEMODE;
}
HRESULT DirectDraw::Initialize(GUID*) {
  return DDERR_ALREADYINITIALIZED;
}

// --- What this display does not have ---------------------------------------------------------

HRESULT DirectDraw::CreatePalette(DWORD, LPPALETTEENTRY, LPDIRECTDRAWPALETTE* palette, IUnknown*) {
  // Nulled so that a caller who ignores the result does not go on with a stale pointer.
  if (palette) *palette = nullptr;
  return DDERR_UNSUPPORTED;
}
HRESULT DirectDraw::DuplicateSurface(LPDIRECTDRAWSURFACE7, LPDIRECTDRAWSURFACE7*) {
  return DDERR_UNSUPPORTED;
}
// The scan-out position of the host's monitor is not known.
HRESULT DirectDraw::GetScanLine(LPDWORD) {
  return DDERR_UNSUPPORTED;
}
HRESULT DirectDraw::GetVerticalBlankStatus(LPBOOL) {
  return DDERR_UNSUPPORTED;
}
HRESULT DirectDraw::StartModeTest(LPSIZE, DWORD, DWORD) {
  return DDERR_UNSUPPORTED;
}
HRESULT DirectDraw::EvaluateMode(DWORD, DWORD*) {
  return DDERR_UNSUPPORTED;
}

}  // namespace ddraw

// --- Entry points ----------------------------------------------------------------------------

HRESULT WINAPI DirectDrawEnumerateExA(LPDDENUMCALLBACKEXA callback, LPVOID context, DWORD flags) {
  constexpr DWORD kKnown =
      DDENUM_ATTACHEDSECONDARYDEVICES | DDENUM_DETACHEDSECONDARYDEVICES | DDENUM_NONDISPLAYDEVICES;
  if (!callback || (flags & ~kKnown)) return DDERR_INVALIDPARAMS;
  // One device: the primary display, named by the null GUID. The callback gets writable copies.
  char description[sizeof(ddraw::kDescription)];
  char driver[sizeof(ddraw::kDriver)];
  std::memcpy(description, ddraw::kDescription, sizeof(description));
  std::memcpy(driver, ddraw::kDriver, sizeof(driver));
  // With a single device there is nothing to stop, so the callback's result is ignored.
  callback(nullptr, description, driver, context, nullptr);
  return DD_OK;
}

HRESULT WINAPI DirectDrawCreateEx(GUID* guid, LPVOID* object, REFIID iid, IUnknown* outer) {
  if (HRESULT hr = ddraw::InjectedFailure("DirectDrawCreateEx"); FAILED(hr)) return hr;
  if (!object) return DDERR_INVALIDPARAMS;
  *object = nullptr;
  // Only IDirectDraw7 itself can be asked for here; even IUnknown is refused.
  if (outer || !(iid == IID_IDirectDraw7)) return DDERR_INVALIDPARAMS;
  // The two DDCREATE values are small numbers cast to pointers, not addresses, so `guid` is
  // compared and must not be dereferenced. Null and both values lead to the same kind of object.
  if (guid && guid != DDCREATE_EMULATIONONLY && guid != DDCREATE_HARDWAREONLY)
    return DDERR_INVALIDDIRECTDRAWGUID;
  ddraw::DisplayMode desktop;
  // Tested before anything is allocated: without a desktop mode there is no display to create. The
  // mode itself is not used further.
  if (!ddraw::DesktopMode(&desktop)) return DDERR_NODIRECTDRAWHW;
  ddraw::DirectDraw* dd = new (std::nothrow) ddraw::DirectDraw();
  if (!dd) return DDERR_OUTOFMEMORY;
  *object = static_cast<IDirectDraw7*>(dd);
  return DD_OK;
}

HRESULT WINAPI DirectDrawCreateClipper(DWORD flags, LPDIRECTDRAWCLIPPER* clipper, IUnknown* outer) {
  if (HRESULT hr = ddraw::InjectedFailure("IDirectDraw7::CreateClipper"); FAILED(hr)) return hr;
  if (!clipper) return DDERR_INVALIDPARAMS;
  *clipper = nullptr;
  if (flags || outer) return DDERR_INVALIDPARAMS;
  // Starts with one reference, which passes to the caller. It has to come from new, because
  // Release deletes it when the count reaches 0.
  ddraw::Clipper* made = new (std::nothrow) ddraw::Clipper();
  if (!made) return DDERR_OUTOFMEMORY;
  *clipper = made;
  return DD_OK;
}
