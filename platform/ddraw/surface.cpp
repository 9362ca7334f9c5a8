// surface.cpp -- surfaces: memory and format, locks and device contexts, blits, keys, attachments, loss.
#include "ddraw/surface.h"

#include "ddraw/clipper.h"
#include "ddraw/connections.h"
#include "ddraw/directdraw.h"
#include "ddraw/display.h"
#include "ddraw/injection.h"
#include "ddraw/present.h"

#include <algorithm>
#include <cstring>
#include <new>

namespace ddraw {

namespace {

// Implements the DirectDraw 7 surface over ordinary memory: one zeroed block per surface,
// described by a pixel view that locks, device contexts and blits all work on. A call first weeds
// out bad arguments, orphaned or lost surfaces and surfaces already held by a lock or device
// context, then touches pixels after FinishDrawing. Blits turn the destination into clipped pieces
// and hand each to the fill and copy routines. Writers end in Changed, which raises the change
// count and, for a primary surface that is not lost, shows it in its window. Lock must be paired
// with Unlock and GetDC with ReleaseDC, since each pair blocks the other and blits too.
constexpr DWORD kDescSize32 = 124;   // DDSURFACEDESC2 on 32-bit Windows
constexpr DWORD kBltFxSize32 = 100;  // DDBLTFX on 32-bit Windows

// A rectangle with its edges swapped counts as empty too, which is how a result of Intersect
// without overlap is recognised.
bool Empty(const RECT& r) {
  return r.left >= r.right || r.top >= r.bottom;
}

// Right and bottom are exclusive, so they may equal the width and height. The order of the edges
// is not checked: callers test that themselves.
bool Inside(const RECT& r, int width, int height) {
  return r.left >= 0 && r.top >= 0 && r.right <= width && r.bottom <= height;
}

// Rectangles that do not overlap give swapped edges rather than zeros: 0..10 with 20..30 gives
// left 20 and right 10. Whoever takes the result must treat left >= right as nothing.
RECT Intersect(const RECT& a, const RECT& b) {
  return RECT{std::max(a.left, b.left), std::max(a.top, b.top), std::min(a.right, b.right),
              std::min(a.bottom, b.bottom)};
}

}  // namespace

// Accepts the structure's size in this build or its size on 32-bit Windows. The two differ where
// pointers are wider, and a caller may have the 32-bit number written into dwSize.
bool SizeIs(DWORD size, size_t ours, DWORD windows32) {
  return size == ours || size == windows32;
}

// Returns null both when the object and when its pixel memory cannot be had. The constructor
// cannot report the second case, so memory_ is tested here and the half-made surface deleted,
// which also takes it off the surface list.
Surface* Surface::Create(DirectDraw* owner, const Layout& request) {
  Surface* surface = new (std::nothrow) Surface(owner, request);
  if (!surface) return nullptr;
  if (!surface->memory_) {
    delete surface;
    return nullptr;
  }
  return surface;
}

Surface::Surface(DirectDraw* owner, const Layout& request)
    : owner_(owner),
      caps_(request.caps),
      textureStage_(request.textureStage),
      videoMemory_(request.videoMemory),
      modeSerial_(ModeSerial()) {
  view_.width = request.width;
  view_.height = request.height;
  view_.format = request.format;
  // The pitch must be set before the allocation, whose size is pitch times height: a pitch of 1280
  // and 480 rows take 614400 bytes. The cast makes the multiplication run in size_t.
  view_.pitch = PitchFor(request.format, request.width);
  // The trailing parentheses zero the memory, so a new surface starts with every byte 0. On
  // failure memory_ stays null for Create to find.
  memory_.reset(new (std::nothrow) uint8_t[static_cast<size_t>(view_.pitch) * view_.height]());
  // The view only borrows the pointer; memory_ owns the block and frees it after the destructor's
  // body has run.
  view_.bits = memory_.get();
  // The surface is listed even when the allocation failed; the destructor takes it off again in
  // either case.
  AddSurface(this);
}

// Runs while the pixels still exist, because memory_ goes only after this body: PrimaryGoing can
// still read the last picture. The owner is told last, and not at all once Orphan has cleared it.
Surface::~Surface() {
  SurfaceGone(this);
  RemoveSurface(this);
  if (dc_) DeleteSurfaceDC(dc_);
  if (clipper_) clipper_->Release();
  if (depth_) {
    // The back pointer is cleared before the release. The depth surface may live on through other
    // references, and a stale parent would keep it from being attached anywhere else.
    depth_->depthParent_ = nullptr;
    depth_->Release();
  }
  // A surface whose allocation failed gives nothing back. The amount is worked out as in the
  // constructor, so the two must stay in step.
  if (videoMemory_ && memory_) FreeVideoMemory(static_cast<size_t>(view_.pitch) * view_.height);
  if (Primary()) PrimaryGoing(*this);
  if (owner_ && Primary()) owner_->PrimaryReleased(this);
}

// Takes the keys a creation request carries; a key whose flag is missing is left alone. Only the
// low value counts and is stored in both halves, so low 5 and high 9 become 5 and 5, as in
// SetColorKey.
void Surface::TakeKeys(const DDSURFACEDESC2& desc) {
  if (desc.dwFlags & DDSD_CKSRCBLT)
    srcKey_ = DDCOLORKEY{desc.ddckCKSrcBlt.dwColorSpaceLowValue, desc.ddckCKSrcBlt.dwColorSpaceLowValue};
  if (desc.dwFlags & DDSD_CKDESTBLT)
    dstKey_ = DDCOLORKEY{desc.ddckCKDestBlt.dwColorSpaceLowValue, desc.ddckCKDestBlt.dwColorSpaceLowValue};
}

// Sets the flag only. A lock or device context held at this moment stays open until Unlock or
// ReleaseDC closes it.
void Surface::MarkLost() {
  lost_ = true;
}
// The constructor takes no reference on the owner, so the pointer must be cleared when the owner
// goes. The surface itself lives on until its last Release, answering DDERR_INVALIDOBJECT wherever
// the owner is checked.
void Surface::Orphan() {
  owner_ = nullptr;
}

// The gate for calls that need the pixels. A missing owner is reported before loss, since Restore
// can mend only the latter.
HRESULT Surface::Usable() const {
  if (!owner_) return DDERR_INVALIDOBJECT;
  return lost_ ? DDERR_SURFACELOST : DD_OK;
}

// To be called after the pixels are written, because a primary surface is shown at once from its
// memory. A lost one is still counted as changed but not shown.
void Surface::Changed() {
  ++changes_;
  if (Primary() && !lost_) PresentPrimary(*this);
}

// --- IUnknown --------------------------------------------------------------------------------

HRESULT Surface::QueryInterface(REFIID riid, void** object) {
  if (!object) return DDERR_INVALIDPARAMS;
  if (riid == IID_IUnknown || riid == IID_IDirectDrawSurface7) {
    *object = static_cast<IDirectDrawSurface7*>(this);
    // The pointer handed out is a reference of its own, which the caller must release.
    AddRef();
    return S_OK;
  }
  *object = nullptr;
  return E_NOINTERFACE;
}

ULONG Surface::AddRef() {
  return ++refs_;
}

ULONG Surface::Release() {
  // The count is kept in a local because the object no longer exists after the delete.
  const ULONG left = --refs_;
  if (left == 0) delete this;
  return left;
}

// --- Description -----------------------------------------------------------------------------

HRESULT Surface::FillDesc(DDSURFACEDESC2* desc) const {
  // The caller must set dwSize beforehand, as a structure of unknown size is not written to.
  // Everything else in it is wiped and dwSize becomes this build's size.
  if (!desc || !SizeIs(desc->dwSize, sizeof(DDSURFACEDESC2), kDescSize32)) return DDERR_INVALIDPARAMS;
  *desc = DDSURFACEDESC2{};
  desc->dwSize = sizeof(DDSURFACEDESC2);
  desc->dwFlags = DDSD_CAPS | DDSD_HEIGHT | DDSD_WIDTH | DDSD_PITCH | DDSD_PIXELFORMAT;
  desc->dwWidth = view_.width;
  desc->dwHeight = view_.height;
  desc->lPitch = view_.pitch;
  DescribeFormat(view_.format, &desc->ddpfPixelFormat);
  desc->ddsCaps = caps_;
  if (caps_.dwCaps & DDSCAPS_TEXTURE) {
    desc->dwFlags |= DDSD_TEXTURESTAGE;
    desc->dwTextureStage = textureStage_;
  }
  // A key is reported only when one is set; otherwise its flag stays clear and its field stays
  // zero.
  if (srcKey_) {
    desc->dwFlags |= DDSD_CKSRCBLT;
    desc->ddckCKSrcBlt = *srcKey_;
  }
  if (dstKey_) {
    desc->dwFlags |= DDSD_CKDESTBLT;
    desc->ddckCKDestBlt = *dstKey_;
  }
  return DD_OK;
}

HRESULT Surface::GetSurfaceDesc(LPDDSURFACEDESC2 desc) {
  if (!owner_) return DDERR_INVALIDOBJECT;
  return FillDesc(desc);
}

HRESULT Surface::GetCaps(LPDDSCAPS2 caps) {
  if (!owner_) return DDERR_INVALIDOBJECT;
  if (!caps) return DDERR_INVALIDPARAMS;
  *caps = caps_;
  return DD_OK;
}

HRESULT Surface::GetPixelFormat(LPDDPIXELFORMAT pf) {
  // InjectedFailure is asked by the method's name and can end the call with an error. It comes
  // before the other checks, so an injected error wins over any real one.
  if (HRESULT hr = InjectedFailure("IDirectDrawSurface7::GetPixelFormat"); FAILED(hr)) return hr;
  if (!owner_) return DDERR_INVALIDOBJECT;
  if (!pf || pf->dwSize != sizeof(DDPIXELFORMAT)) return DDERR_INVALIDPARAMS;
  DescribeFormat(view_.format, pf);
  return DD_OK;
}

HRESULT Surface::GetDDInterface(LPVOID* dd) {
  if (!dd) return DDERR_INVALIDPARAMS;
  if (!owner_) return DDERR_INVALIDOBJECT;
  owner_->AddRef();
  *dd = static_cast<IDirectDraw7*>(owner_);
  return DD_OK;
}

// --- Loss ------------------------------------------------------------------------------------

HRESULT Surface::IsLost() {
  if (!owner_) return DDERR_INVALIDOBJECT;
  return lost_ ? DDERR_SURFACELOST : DD_OK;
}

// The memory is kept as it was: restored content is undefined on Windows, ours is the old picture.
HRESULT Surface::Restore() {
  if (!owner_) return DDERR_INVALIDOBJECT;
  // A surface that is not lost succeeds here without the mode being looked at. For a lost primary
  // surface the serial taken at construction must still be current: made under serial 3 and
  // restored under 4, it stays lost and has to be created anew.
  if (!lost_) return DD_OK;
  // A primary surface has the size and format of the mode it was made in.
  if (Primary() && modeSerial_ != ModeSerial()) return DDERR_WRONGMODE;
  // Neither counts as a change nor shows anything; a primary surface appears again with the next
  // write to it.
  lost_ = false;
  return DD_OK;
}

// --- Lock and device context -----------------------------------------------------------------

HRESULT Surface::Lock(LPRECT rect, LPDDSURFACEDESC2 desc, DWORD flags, HANDLE) {
  // Worked out ahead of everything else: a valid description must lose its old pointer on any
  // failure, even an injected one, while one of unknown size must not be written to.
  const bool described = desc && SizeIs(desc->dwSize, sizeof(DDSURFACEDESC2), kDescSize32);
  // A lock that fails hands out no memory.
  if (described) desc->lpSurface = nullptr;
  if (HRESULT hr = InjectedFailure("IDirectDrawSurface7::Lock"); FAILED(hr)) return hr;
  if (!described) return DDERR_INVALIDPARAMS;
  if (HRESULT hr = Usable(); FAILED(hr)) return hr;
  // One lock at a time for the whole surface, even when the rectangles do not touch.
  if (locked_ || dc_) return DDERR_SURFACEBUSY;
  RECT r{0, 0, view_.width, view_.height};
  if (rect) {
    // An empty rectangle (no width or no height) locks too, at its corner.
    if (rect->left > rect->right || rect->top > rect->bottom || !Inside(*rect, view_.width, view_.height))
      return DDERR_INVALIDPARAMS;
    r = *rect;
  }
  FinishDrawing(this);
  // Counted already when the memory is handed out, since the caller may write from then on. Unlock
  // counts once more when the writing is over, and only then is a primary surface shown.
  if (!(flags & DDLOCK_READONLY)) ++changes_;
  // This wipes the description, so lpSurface has to be filled in afterwards. It cannot fail here,
  // because the size was checked above.
  FillDesc(desc);
  // Points at the rectangle's top left pixel: with pitch 1280 and 2 bytes a pixel, top 2 and left
  // 3 give 2 * 1280 + 3 * 2 = 2566 bytes. The pitch reported stays that of the whole surface.
  desc->lpSurface = view_.bits + static_cast<ptrdiff_t>(r.top) * view_.pitch +
                    static_cast<ptrdiff_t>(r.left) * Info(view_.format).bytes;
  locked_ = true;
  // Unlock is not told how the surface was locked, so the mode is remembered to decide there
  // whether anything changed.
  lockedReadOnly_ = (flags & DDLOCK_READONLY) != 0;
  return DD_OK;
}

// Unlock and ReleaseDC give the surface back even when it was lost meanwhile.
HRESULT Surface::Unlock(LPRECT) {
  if (!owner_) return DDERR_INVALIDOBJECT;
  if (!locked_) return DDERR_NOTLOCKED;
  // Cleared before the loss check, so a lost surface is unlocked although the call returns
  // DDERR_SURFACELOST. The rectangle passed in is not looked at, as there is only one lock.
  locked_ = false;
  if (lost_) {
    if (!lockedReadOnly_) ++changes_;
    return DDERR_SURFACELOST;
  }
  if (!lockedReadOnly_) Changed();
  return DD_OK;
}

HRESULT Surface::GetDC(HDC* dc) {
  if (HRESULT hr = InjectedFailure("IDirectDrawSurface7::GetDC"); FAILED(hr)) return hr;
  if (!dc) return DDERR_INVALIDPARAMS;
  if (HRESULT hr = Usable(); FAILED(hr)) return hr;
  // The two kinds of busy have different errors: a second device context gets this one, an open
  // lock the next.
  if (dc_) return DDERR_DCALREADYCREATED;
  if (locked_) return DDERR_SURFACEBUSY;
  const FormatInfo& info = Info(view_.format);
  if (info.depth) return DDERR_CANTCREATEDC;
  FinishDrawing(this);
  // The target describes the surface's own memory, so drawing through the device context lands in
  // the pixels directly and ReleaseDC has nothing to copy back.
  PixelTarget target;
  target.bits = view_.bits;
  target.width = view_.width;
  target.height = view_.height;
  target.pitch = view_.pitch;
  target.bitCount = info.bytes * 8;
  target.rMask = info.rMask;
  target.gMask = info.gMask;
  target.bMask = info.bMask;
  target.aMask = info.aMask;
  HDC made = CreateSurfaceDC(target);
  if (!made) return DDERR_CANTCREATEDC;
  // Stored only once creation has succeeded. From here on dc_ makes the surface busy for locks and
  // blits until ReleaseDC.
  dc_ = made;
  *dc = made;
  return DD_OK;
}

HRESULT Surface::ReleaseDC(HDC dc) {
  if (!owner_) return DDERR_INVALIDOBJECT;
  if (!dc_) return DDERR_NODC;
  // Only the very handle GetDC gave out closes it; a wrong one leaves the surface busy.
  if (dc != dc_) return DDERR_INVALIDPARAMS;
  DeleteSurfaceDC(dc_);
  dc_ = nullptr;
  if (lost_) {
    ++changes_;
    return DDERR_SURFACELOST;
  }
  // There is no read-only device context, so each release counts as a change and shows a primary
  // surface, whether or not anything was drawn.
  Changed();
  return DD_OK;
}

// --- Blits -----------------------------------------------------------------------------------

HRESULT Surface::ClipDestination(const RECT& dst, const RECT* src, std::vector<Piece>* pieces) const {
  pieces->clear();
  const RECT whole{0, 0, view_.width, view_.height};
  const auto add = [&](const RECT& bounds) {
    // Each piece starts from the whole destination and source, not from the previous piece, so the
    // areas of a clip list are cut independently.
    Piece piece{dst, src ? *src : RECT{}};
    if (ClipToBounds(&piece.dst, src ? &piece.src : nullptr, bounds)) pieces->push_back(piece);
  };
  if (!clipper_) {
    // Without a clipper nothing is trimmed: a destination reaching one pixel outside fails as a
    // whole.
    if (!Inside(dst, view_.width, view_.height)) return DDERR_INVALIDRECT;
    pieces->push_back(Piece{dst, src ? *src : RECT{}});
    return DD_OK;
  }
  // A window goes before a clip list: when the clipper has one, the list is not consulted.
  if (clipper_->Window()) {
    // The window's client area, in the surface's (screen) coordinates; a window that is not on
    // the screen leaves nothing to draw.
    RECT area;
    if (clipper_->ClientArea(&area)) add(Intersect(whole, area));
    return DD_OK;
  }
  if (!clipper_->List()) return DDERR_NOCLIPLIST;
  for (const RECT& r : *clipper_->List()) add(Intersect(whole, r));
  return DD_OK;
}

HRESULT Surface::Blt(LPRECT dstRect, LPDIRECTDRAWSURFACE7 srcSurface, LPRECT srcRect, DWORD flags,
                     LPDDBLTFX fx) {
  if (HRESULT hr = InjectedFailure("IDirectDrawSurface7::Blt"); FAILED(hr)) return hr;
  constexpr DWORD kKnown = DDBLT_ALPHADEST | DDBLT_ALPHADESTCONSTOVERRIDE | DDBLT_ALPHADESTNEG |
                           DDBLT_ALPHADESTSURFACEOVERRIDE | DDBLT_ALPHAEDGEBLEND | DDBLT_ALPHASRC |
                           DDBLT_ALPHASRCCONSTOVERRIDE | DDBLT_ALPHASRCNEG | DDBLT_ALPHASRCSURFACEOVERRIDE |
                           DDBLT_ASYNC | DDBLT_COLORFILL | DDBLT_DDFX | DDBLT_DDROPS | DDBLT_KEYDEST |
                           DDBLT_KEYDESTOVERRIDE | DDBLT_KEYSRC | DDBLT_KEYSRCOVERRIDE | DDBLT_ROP |
                           DDBLT_ROTATIONANGLE | DDBLT_ZBUFFER | DDBLT_ZBUFFERDESTCONSTOVERRIDE |
                           DDBLT_ZBUFFERDESTOVERRIDE | DDBLT_ZBUFFERSRCCONSTOVERRIDE |
                           DDBLT_ZBUFFERSRCOVERRIDE | DDBLT_WAIT | DDBLT_DEPTHFILL | DDBLT_DONOTWAIT;
  constexpr DWORD kOurs = DDBLT_ASYNC | DDBLT_COLORFILL | DDBLT_DDFX | DDBLT_KEYDEST | DDBLT_KEYDESTOVERRIDE |
                          DDBLT_KEYSRC | DDBLT_KEYSRCOVERRIDE | DDBLT_ROP | DDBLT_WAIT | DDBLT_DEPTHFILL |
                          DDBLT_DONOTWAIT;
  // Two levels of refusal: bits that are no Blt flag are invalid here, while real flags outside
  // kOurs are reported as unsupported further down. Contradictory flags are tested in between and
  // so win over unsupported ones.
  if (flags & ~kKnown) return DDERR_INVALIDPARAMS;
  if ((flags & DDBLT_WAIT) && (flags & DDBLT_DONOTWAIT)) return DDERR_INVALIDPARAMS;
  const bool keyed = (flags & (DDBLT_KEYSRC | DDBLT_KEYSRCOVERRIDE)) != 0;
  const bool destKeyed = (flags & (DDBLT_KEYDEST | DDBLT_KEYDESTOVERRIDE)) != 0;
  if ((flags & DDBLT_COLORFILL) && (flags & DDBLT_DEPTHFILL)) return DDERR_INVALIDPARAMS;
  if ((flags & DDBLT_KEYSRC) && (flags & DDBLT_KEYSRCOVERRIDE)) return DDERR_INVALIDPARAMS;
  if ((flags & DDBLT_KEYDEST) && (flags & DDBLT_KEYDESTOVERRIDE)) return DDERR_INVALIDPARAMS;
  const bool fill = (flags & (DDBLT_COLORFILL | DDBLT_DEPTHFILL)) != 0;
  if (fill && (keyed || destKeyed || (flags & DDBLT_ROP))) return DDERR_INVALIDPARAMS;
  // Covers each case below that reads fx, so those reads need no null check of their own. A flag
  // that newly uses fx must be added here.
  const bool needFx = fill || (flags & (DDBLT_KEYSRCOVERRIDE | DDBLT_KEYDESTOVERRIDE | DDBLT_DDFX | DDBLT_ROP));
  if (needFx && (!fx || !SizeIs(fx->dwSize, sizeof(DDBLTFX), kBltFxSize32))) return DDERR_INVALIDPARAMS;
  // Alpha, Z, rotation and mirroring are not ours.
  if (flags & ~kOurs) return DDERR_UNSUPPORTED;
  // DDBLTFX_NOTEARING is let through and changes nothing in how the blit is done.
  if ((flags & DDBLT_DDFX) && (fx->dwDDFX & ~DDBLTFX_NOTEARING)) return DDERR_UNSUPPORTED;
  // Raster operations: the plain copy and the two that fill, as the caps say; the others need
  // hardware this display does not have.
  std::optional<uint32_t> ropFill;
  if (flags & DDBLT_ROP) {
    switch (fx->dwROP) {
      case SRCCOPY:
        break;
      case BLACKNESS:
        ropFill = 0;
        break;
      case WHITENESS:
        // White sets the format's significant bits and its alpha bits as well, whereas black is a
        // plain zero with alpha cleared too.
        ropFill = SignificantBits(Info(view_.format)) | Info(view_.format).aMask;
        break;
      default:
        return DDERR_NORASTEROPHW;
    }
    if (ropFill && (keyed || destKeyed)) return DDERR_INVALIDPARAMS;
  }
  // Surface state comes after all flag checks, so a wrong call reports its own mistake even on a
  // lost surface.
  if (HRESULT hr = Usable(); FAILED(hr)) return hr;
  if (locked_ || dc_) return DDERR_SURFACEBUSY;

  RECT dst = dstRect ? *dstRect : RECT{0, 0, view_.width, view_.height};
  if (Empty(dst)) return DDERR_INVALIDRECT;
  std::vector<Piece> pieces;

  if (fill || ropFill) {
    const bool depthFill = (flags & DDBLT_DEPTHFILL) != 0;
    // Depth formats take only depth fills and colour formats only the others. This also refuses
    // BLACKNESS and WHITENESS on a depth surface.
    if (depthFill != Info(view_.format).depth) return DDERR_INVALIDPARAMS;
    if (HRESULT hr = ClipDestination(dst, nullptr, &pieces); FAILED(hr)) return hr;
    // Nothing visible to draw is a success, but it neither raises the change count nor shows the
    // screen.
    if (pieces.empty()) return DD_OK;
    FinishDrawing(this);
    const int bits = Info(view_.format).bytes * 8;
    const uint32_t colour = ropFill ? *ropFill : fx->dwFillColor;
    // Keeps the low bits that fit a pixel: at 16 bits 0x12345678 becomes 0x5678. 32 bits are set
    // apart because shifting a 32-bit 1 by 32 is undefined in C++.
    const uint32_t raw = bits == 32 ? colour : colour & ((1u << bits) - 1);
    for (const Piece& piece : pieces) FillRect(view_, piece.dst, raw);
    Changed();
    return DD_OK;
  }

  if (!srcSurface) return DDERR_INVALIDPARAMS;
  // The caller's pointer is looked up rather than cast, so an interface that is not one of these
  // surfaces gives an error.
  Surface* src = FindSurface(srcSurface);
  if (!src) return DDERR_INVALIDOBJECT;
  if (HRESULT hr = src->Usable(); FAILED(hr)) return hr;
  if (src->locked_ || src->dc_) return DDERR_SURFACEBUSY;
  if (Info(src->view_.format).depth != Info(view_.format).depth) return DDERR_UNSUPPORTED;
  RECT sr = srcRect ? *srcRect : RECT{0, 0, src->view_.width, src->view_.height};
  // The source is never clipped: it must lie fully inside its surface, even when the destination
  // has a clipper.
  if (Empty(sr) || !Inside(sr, src->view_.width, src->view_.height)) return DDERR_INVALIDRECT;
  uint32_t key = 0;
  // The source key belongs to the source surface, the destination key further down to this one. An
  // override flag takes the value from fx instead, and again only the low half is used.
  if (flags & DDBLT_KEYSRC) {
    if (!src->srcKey_) return DDERR_NOCOLORKEY;
    key = src->srcKey_->dwColorSpaceLowValue;
  } else if (flags & DDBLT_KEYSRCOVERRIDE) {
    key = fx->ddckSrcColorkey.dwColorSpaceLowValue;
  }
  uint32_t destKey = 0;
  if (flags & DDBLT_KEYDEST) {
    if (!dstKey_) return DDERR_NOCOLORKEY;
    destKey = dstKey_->dwColorSpaceLowValue;
  } else if (flags & DDBLT_KEYDESTOVERRIDE) {
    destKey = fx->ddckDestColorkey.dwColorSpaceLowValue;
  }
  if (HRESULT hr = ClipDestination(dst, &sr, &pieces); FAILED(hr)) return hr;
  if (pieces.empty()) return DD_OK;
  FinishDrawing(this);
  // The source is read by the processor too, so it needs the same treatment as the destination.
  FinishDrawing(src);
  // With a destination key the source key is optional and passed along, so both can apply in one
  // copy. The target is a parameter because a clipped stretch draws into a buffer first.
  const auto copy = [&](const PixelView& to, const RECT& toRect, const RECT& fromRect) {
    if (destKeyed)
      CopyRectDestKeyed(to, toRect, src->view_, fromRect, keyed ? &key : nullptr, destKey);
    else if (keyed)
      CopyRectKeyed(to, toRect, src->view_, fromRect, key);
    else
      CopyRect(to, toRect, src->view_, fromRect);
  };
  const bool stretched = dst.right - dst.left != sr.right - sr.left || dst.bottom - dst.top != sr.bottom - sr.top;
  // Unclipped means exactly one piece equal to the whole destination. Comparing bytes works
  // because RECT is four LONGs without padding.
  const bool clipped = pieces.size() != 1 || std::memcmp(&pieces[0].dst, &dst, sizeof(RECT)) != 0;
  // Cutting the source to match a piece would need fractions: with 3 source columns stretched to
  // 10, a piece starting at column 5 begins at source column 1.5. Unstretched pieces map pixel to
  // pixel and take the direct way.
  if (stretched && clipped) {
    // A clipped stretch must pick the source pixels the whole one would: it is made whole aside,
    // over a copy of what it covers, and only its pieces are copied in.
    PixelView aside;
    aside.format = view_.format;
    aside.width = dst.right - dst.left;
    aside.height = dst.bottom - dst.top;
    aside.pitch = PitchFor(aside.format, aside.width);
    std::vector<uint8_t> memory(static_cast<size_t>(aside.pitch) * aside.height);
    aside.bits = memory.data();
    // Moves a rectangle from surface coordinates to the buffer's, whose origin is the
    // destination's top left corner.
    const auto offset = [&](const RECT& r) {
      return RECT{r.left - dst.left, r.top - dst.top, r.right - dst.left, r.bottom - dst.top};
    };
    // The old pixels are needed where a key makes the copy skip some, and for the destination key
    // to compare with. Parts outside the pieces stay zero, which does no harm as they are not
    // copied back.
    for (const Piece& piece : pieces) CopyRect(aside, offset(piece.dst), view_, piece.dst);
    copy(aside, RECT{0, 0, aside.width, aside.height}, sr);
    for (const Piece& piece : pieces) CopyRect(view_, piece.dst, aside, offset(piece.dst));
  } else {
    for (const Piece& piece : pieces) copy(view_, piece.dst, piece.src);
  }
  Changed();
  return DD_OK;
}

HRESULT Surface::BltFast(DWORD x, DWORD y, LPDIRECTDRAWSURFACE7 srcSurface, LPRECT srcRect, DWORD trans) {
  if (HRESULT hr = InjectedFailure("IDirectDrawSurface7::BltFast"); FAILED(hr)) return hr;
  constexpr DWORD kKnown =
      DDBLTFAST_SRCCOLORKEY | DDBLTFAST_DESTCOLORKEY | DDBLTFAST_WAIT | DDBLTFAST_DONOTWAIT;
  if (trans & ~kKnown) return DDERR_INVALIDPARAMS;
  if ((trans & DDBLTFAST_SRCCOLORKEY) && (trans & DDBLTFAST_DESTCOLORKEY)) return DDERR_INVALIDPARAMS;
  if ((trans & DDBLTFAST_WAIT) && (trans & DDBLTFAST_DONOTWAIT)) return DDERR_INVALIDPARAMS;
  if (!srcSurface) return DDERR_INVALIDPARAMS;
  if (HRESULT hr = Usable(); FAILED(hr)) return hr;
  // BltFast has no clipping, so an attached clipper, even one that would let everything through,
  // refuses the call.
  if (clipper_) return DDERR_BLTFASTCANTCLIP;
  if (locked_ || dc_) return DDERR_SURFACEBUSY;
  Surface* src = FindSurface(srcSurface);
  if (!src) return DDERR_INVALIDOBJECT;
  if (HRESULT hr = src->Usable(); FAILED(hr)) return hr;
  if (src->locked_ || src->dc_) return DDERR_SURFACEBUSY;
  if (Info(src->view_.format).depth != Info(view_.format).depth) return DDERR_UNSUPPORTED;
  const RECT sr = srcRect ? *srcRect : RECT{0, 0, src->view_.width, src->view_.height};
  if (Empty(sr) || !Inside(sr, src->view_.width, src->view_.height)) return DDERR_INVALIDRECT;
  // Summed in 64 bits because x and y are unsigned: x = 0xFFFFFFFF with a width of 1 gives
  // 4294967296 and is refused, where 32 bits would wrap to 0 and pass. It also makes the casts to
  // LONG below fit.
  const int64_t right = static_cast<int64_t>(x) + (sr.right - sr.left);
  const int64_t bottom = static_cast<int64_t>(y) + (sr.bottom - sr.top);
  if (right > view_.width || bottom > view_.height) return DDERR_INVALIDRECT;
  // The destination takes its size from the source, so this call never stretches.
  const RECT dst{static_cast<LONG>(x), static_cast<LONG>(y), static_cast<LONG>(right),
                 static_cast<LONG>(bottom)};
  FinishDrawing(this);
  FinishDrawing(src);
  if (trans & DDBLTFAST_SRCCOLORKEY) {
    if (!src->srcKey_) return DDERR_NOCOLORKEY;
    CopyRectKeyed(view_, dst, src->view_, sr, src->srcKey_->dwColorSpaceLowValue);
  } else if (trans & DDBLTFAST_DESTCOLORKEY) {
    if (!dstKey_) return DDERR_NOCOLORKEY;
    CopyRectDestKeyed(view_, dst, src->view_, sr, nullptr, dstKey_->dwColorSpaceLowValue);
  } else {
    CopyRect(view_, dst, src->view_, sr);
  }
  Changed();
  return DD_OK;
}

HRESULT Surface::BltBatch(LPDDBLTBATCH, DWORD, DWORD) {
  return DDERR_UNSUPPORTED;
}

HRESULT Surface::GetBltStatus(DWORD flags) {
  if (flags != DDGBS_CANBLT && flags != DDGBS_ISBLTDONE) return DDERR_INVALIDPARAMS;
  // Blits finish before they return.
  return Usable();
}

// --- Colour keys -----------------------------------------------------------------------------

HRESULT Surface::SetColorKey(DWORD flags, LPDDCOLORKEY key) {
  if (HRESULT hr = InjectedFailure("IDirectDrawSurface7::SetColorKey"); FAILED(hr)) return hr;
  if (!owner_) return DDERR_INVALIDOBJECT;
  // The colour-space bit only qualifies the request. What remains must be exactly one target, so
  // asking for source and destination together is invalid.
  const DWORD which = flags & ~DDCKEY_COLORSPACE;
  if (which != DDCKEY_SRCBLT && which != DDCKEY_DESTBLT && which != DDCKEY_SRCOVERLAY &&
      which != DDCKEY_DESTOVERLAY)
    return DDERR_INVALIDPARAMS;
  if (which == DDCKEY_SRCOVERLAY || which == DDCKEY_DESTOVERLAY) return DDERR_NOTAOVERLAYSURFACE;
  std::optional<DDCOLORKEY>& slot = which == DDCKEY_SRCBLT ? srcKey_ : dstKey_;
  // A null key removes the one that was set; keyed blits relying on it then fail with
  // DDERR_NOCOLORKEY.
  if (!key) {
    slot.reset();
    return DD_OK;
  }
  // Colour-space ranges are not compared: a key is one pixel value.
  if ((flags & DDCKEY_COLORSPACE) && key->dwColorSpaceHighValue != key->dwColorSpaceLowValue)
    return DDERR_NOCOLORKEYHW;
  // Without DDCKEY_COLORSPACE a differing high value is ignored: low 5 and high 9 are stored as 5
  // and 5, while the same pair with the flag is refused above.
  slot = DDCOLORKEY{key->dwColorSpaceLowValue, key->dwColorSpaceLowValue};
  return DD_OK;
}

HRESULT Surface::GetColorKey(DWORD flags, LPDDCOLORKEY key) {
  if (!owner_) return DDERR_INVALIDOBJECT;
  if (!key) return DDERR_INVALIDPARAMS;
  if (flags == DDCKEY_SRCOVERLAY || flags == DDCKEY_DESTOVERLAY) return DDERR_NOTAOVERLAYSURFACE;
  // Unlike SetColorKey, the colour-space bit is not accepted here.
  if (flags != DDCKEY_SRCBLT && flags != DDCKEY_DESTBLT) return DDERR_INVALIDPARAMS;
  const std::optional<DDCOLORKEY>& slot = flags == DDCKEY_SRCBLT ? srcKey_ : dstKey_;
  if (!slot) return DDERR_NOCOLORKEY;
  *key = *slot;
  return DD_OK;
}

// --- Clipper ---------------------------------------------------------------------------------

HRESULT Surface::SetClipper(LPDIRECTDRAWCLIPPER clipper) {
  if (HRESULT hr = InjectedFailure("IDirectDrawSurface7::SetClipper"); FAILED(hr)) return hr;
  if (!owner_) return DDERR_INVALIDOBJECT;
  Clipper* found = nullptr;
  if (clipper) {
    found = FindClipper(clipper);
    if (!found) return DDERR_INVALIDOBJECT;
    // The new clipper is referenced before the old one is released. When both are the same object
    // and the surface holds its last reference, the other order would destroy it. Null detaches.
    found->AddRef();
  }
  if (clipper_) clipper_->Release();
  clipper_ = found;
  return DD_OK;
}

HRESULT Surface::GetClipper(LPDIRECTDRAWCLIPPER* clipper) {
  if (!owner_) return DDERR_INVALIDOBJECT;
  if (!clipper) return DDERR_INVALIDPARAMS;
  if (!clipper_) return DDERR_NOCLIPPERATTACHED;
  clipper_->AddRef();
  *clipper = clipper_;
  return DD_OK;
}

// --- Attachments (a Z buffer on a render target) ---------------------------------------------

HRESULT Surface::AddAttachedSurface(LPDIRECTDRAWSURFACE7 attached) {
  if (HRESULT hr = InjectedFailure("IDirectDrawSurface7::AddAttachedSurface"); FAILED(hr)) return hr;
  if (!attached) return DDERR_INVALIDPARAMS;
  if (HRESULT hr = Usable(); FAILED(hr)) return hr;
  Surface* z = FindSurface(attached);
  if (!z) return DDERR_INVALIDOBJECT;
  if (HRESULT hr = z->Usable(); FAILED(hr)) return hr;
  // Asked before the general refusal below, which would otherwise hide this more exact error, as
  // depth_ is set in both cases.
  if (z == depth_) return DDERR_SURFACEALREADYATTACHED;
  // A surface has at most one depth surface and a depth surface at most one parent, both made by
  // the same DirectDraw object.
  if (z == this || depth_ || z->depthParent_ || z->owner_ != owner_) return DDERR_CANNOTATTACHSURFACE;
  if (!(z->caps_.dwCaps & DDSCAPS_ZBUFFER) || (caps_.dwCaps & DDSCAPS_ZBUFFER))
    return DDERR_CANNOTATTACHSURFACE;
  if (z->view_.width != view_.width || z->view_.height != view_.height) return DDERR_CANNOTATTACHSURFACE;
  // Only the parent counts a reference; depthParent_ is a bare pointer, as counting both ways
  // would keep the pair alive forever. So whoever drops depth_ must clear depthParent_ first.
  z->AddRef();
  z->depthParent_ = this;
  depth_ = z;
  return DD_OK;
}

HRESULT Surface::DeleteAttachedSurface(DWORD flags, LPDIRECTDRAWSURFACE7 attached) {
  if (!owner_) return DDERR_INVALIDOBJECT;
  if (flags != 0) return DDERR_INVALIDPARAMS;
  // A null surface means whichever one is attached; anything else must be the attached one.
  if (!depth_ || (attached && attached != static_cast<IDirectDrawSurface7*>(depth_)))
    return DDERR_SURFACENOTATTACHED;
  depth_->depthParent_ = nullptr;
  depth_->Release();
  depth_ = nullptr;
  return DD_OK;
}

HRESULT Surface::EnumAttachedSurfaces(LPVOID context, LPDDENUMSURFACESCALLBACK7 callback) {
  if (!owner_) return DDERR_INVALIDOBJECT;
  if (!callback) return DDERR_INVALIDPARAMS;
  if (depth_) {
    DDSURFACEDESC2 desc{};
    // FillDesc refuses a description whose size is not set.
    desc.dwSize = sizeof(desc);
    depth_->FillDesc(&desc);
    // The callback receives a reference of its own and has to release it. Its return value is not
    // needed, since there is at most one surface to report.
    depth_->AddRef();
    callback(depth_, &desc, context);
  }
  return DD_OK;
}

HRESULT Surface::GetAttachedSurface(LPDDSCAPS2 caps, LPDIRECTDRAWSURFACE7* attached) {
  if (!owner_) return DDERR_INVALIDOBJECT;
  if (!caps || !attached) return DDERR_INVALIDPARAMS;
  // All capabilities asked for must be present, while extra ones do not matter; a request of zero
  // matches whatever is attached.
  if (!depth_ || (depth_->caps_.dwCaps & caps->dwCaps) != caps->dwCaps ||
      (depth_->caps_.dwCaps2 & caps->dwCaps2) != caps->dwCaps2)
    return DDERR_NOTFOUND;
  depth_->AddRef();
  *attached = depth_;
  return DD_OK;
}

// --- What this display does not have ---------------------------------------------------------

HRESULT Surface::Flip(LPDIRECTDRAWSURFACE7, DWORD) {
  // The refusals from here to FreePrivateData are fixed answers: they look at neither arguments
  // nor state, so a lost or orphaned surface gives the same ones.
  return DDERR_NOTFLIPPABLE;
}
HRESULT Surface::GetFlipStatus(DWORD) {
  return DDERR_NOTFLIPPABLE;
}
HRESULT Surface::AddOverlayDirtyRect(LPRECT) {
  return DDERR_UNSUPPORTED;
}
HRESULT Surface::EnumOverlayZOrders(DWORD, LPVOID, LPDDENUMSURFACESCALLBACK7) {
  return DDERR_NOTAOVERLAYSURFACE;
}
HRESULT Surface::GetOverlayPosition(LPLONG, LPLONG) {
  return DDERR_NOTAOVERLAYSURFACE;
}
HRESULT Surface::SetOverlayPosition(LONG, LONG) {
  return DDERR_NOTAOVERLAYSURFACE;
}
HRESULT Surface::UpdateOverlay(LPRECT, LPDIRECTDRAWSURFACE7, LPRECT, DWORD, LPDDOVERLAYFX) {
  return DDERR_NOTAOVERLAYSURFACE;
}
HRESULT Surface::UpdateOverlayDisplay(DWORD) {
  return DDERR_NOTAOVERLAYSURFACE;
}
HRESULT Surface::UpdateOverlayZOrder(DWORD, LPDIRECTDRAWSURFACE7) {
  return DDERR_NOTAOVERLAYSURFACE;
}
HRESULT Surface::GetPalette(LPDIRECTDRAWPALETTE*) {
  return DDERR_NOPALETTEATTACHED;
}
HRESULT Surface::SetPalette(LPDIRECTDRAWPALETTE) {
  return DDERR_UNSUPPORTED;
}
HRESULT Surface::Initialize(LPDIRECTDRAW, LPDDSURFACEDESC2) {
  return DDERR_ALREADYINITIALIZED;
}
HRESULT Surface::SetSurfaceDesc(LPDDSURFACEDESC2, DWORD) {
  return DDERR_UNSUPPORTED;
}
HRESULT Surface::SetPrivateData(REFGUID, LPVOID, DWORD, DWORD) {
  return DDERR_UNSUPPORTED;
}
HRESULT Surface::GetPrivateData(REFGUID, LPVOID, LPDWORD) {
  return DDERR_UNSUPPORTED;
}
HRESULT Surface::FreePrivateData(REFGUID) {
  return DDERR_UNSUPPORTED;
}
// Useful for telling whether the content may have changed, not for counting writes: a writing Lock
// with its Unlock adds two, a read-only pair nothing.
HRESULT Surface::GetUniquenessValue(LPDWORD value) {
  if (!owner_) return DDERR_INVALIDOBJECT;
  if (!value) return DDERR_INVALIDPARAMS;
  *value = changes_;
  return DD_OK;
}
HRESULT Surface::ChangeUniquenessValue() {
  if (!owner_) return DDERR_INVALIDOBJECT;
  // Raises the count alone; unlike Changed it does not show a primary surface.
  ++changes_;
  return DD_OK;
}

// Surface memory is always resident.
HRESULT Surface::PageLock(DWORD flags) {
  // Nothing has to be pinned, so only the flags and the surface's state decide the answer.
  return flags ? DDERR_INVALIDPARAMS : Usable();
}
HRESULT Surface::PageUnlock(DWORD flags) {
  return flags ? DDERR_INVALIDPARAMS : Usable();
}

// Priority and level of detail belong to managed textures only.
HRESULT Surface::SetPriority(DWORD priority) {
  // A surface that is no managed texture gets the same error as one without an owner; the four
  // methods here share this test.
  if (!owner_ || !(caps_.dwCaps2 & DDSCAPS2_TEXTUREMANAGE)) return DDERR_INVALIDOBJECT;
  priority_ = priority;
  return DD_OK;
}

HRESULT Surface::GetPriority(LPDWORD priority) {
  if (!owner_ || !(caps_.dwCaps2 & DDSCAPS2_TEXTUREMANAGE)) return DDERR_INVALIDOBJECT;
  if (!priority) return DDERR_INVALIDPARAMS;
  *priority = priority_;
  return DD_OK;
}

HRESULT Surface::SetLOD(DWORD maxLOD) {
  if (!owner_ || !(caps_.dwCaps2 & DDSCAPS2_TEXTUREMANAGE)) return DDERR_INVALIDOBJECT;
  // Stored as given and handed back by GetLOD; no range is checked and no pixel touched.
  lod_ = maxLOD;
  return DD_OK;
}

HRESULT Surface::GetLOD(LPDWORD maxLOD) {
  if (!owner_ || !(caps_.dwCaps2 & DDSCAPS2_TEXTUREMANAGE)) return DDERR_INVALIDOBJECT;
  if (!maxLOD) return DDERR_INVALIDPARAMS;
  *maxLOD = lod_;
  return DD_OK;
}

}  // namespace ddraw
