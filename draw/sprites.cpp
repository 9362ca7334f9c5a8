// sprites.cpp -- the sprite table: named surfaces loaded from bitmap files and resources,
// blank surfaces, swaps, releases and colour keys.
#include <cstring>

#include "d3d/zo_4d.h"
#include "draw/zo_draw.h"
#include "system/zo_system.h"

// Keeps the table of sprites, which callers address by index, and fills its entries with
// DirectDraw surfaces. Loading claims a free entry by writing its name, sizes a surface for the
// wanted type, stretches the bitmap onto it and applies the current colour key; a failure frees
// the entry again. A non-empty name marks an entry as taken, and the entry owns its surface until
// it is released. The DirectDraw object must exist before anything is loaded or created.
SpriteObject zoDraw::SpriteTable[zoDraw::SpriteCount];
// Nonzero lets LoadObject give a texture the alpha pixel format, but only when the picture comes
// from a bitmap resource; SwapObject does not ask for it.
int zoDraw::AlphaTextureRequest = 0;

namespace {

// Texture adjustment flags, from the 3D device's properties.
enum {
  AdjustHardware = 1,
  AdjustPowerOfTwo = 2,
  AdjustSquare = 4,
  AdjustManaged = 8,
};

// LoadObject and SwapObject refuse longer names before they touch the table.
constexpr size_t MaxNameLength = 30;

// The key given to sprites as they are created. While KeyFromPixel is set it takes precedence over
// KeyColour, until SetKeyColor clears it.
COLORREF KeyColour = 0;
int KeyFromPixel = 0;

// Read anew for each texture, so the 3D layer must have stored its device properties before
// textures are made.
DWORD TextureAdjustments() {
  DWORD flags = 0;
  if (zo4D::DeviceCaps & 2) flags |= AdjustHardware;
  if (zo4D::TextureCaps & 1) flags |= AdjustPowerOfTwo;
  if (zo4D::TextureCaps & 2) flags |= AdjustSquare;
  if (zo4D::TextureManagement) flags |= AdjustManaged;
  return flags;
}

// Smallest power of two not below n: 100 gives 128, 64 stays 64 and 0 gives 1. n must not exceed
// 2^31, or p would shift out to 0 and never reach it.
DWORD NextPowerOfTwo(DWORD n) {
  DWORD p = 1;
  while (p < n) p <<= 1;
  return p;
}

// Fills the caps and size of a surface of the given SpriteType.
void DescribeSurface(DDSURFACEDESC2& desc, DWORD width, DWORD height, int type, DWORD adjustments) {
  std::memset(&desc, 0, sizeof desc);
  desc.dwSize = sizeof desc;
  desc.dwFlags = DDSD_CAPS | DDSD_HEIGHT | DDSD_WIDTH;
  if (type == SpriteVideo) {
    desc.ddsCaps.dwCaps = DDSCAPS_OFFSCREENPLAIN;
  } else if (type == SpriteTexture) {
    desc.dwFlags |= DDSD_TEXTURESTAGE;
    desc.dwTextureStage = 0;
    desc.ddsCaps.dwCaps = DDSCAPS_TEXTURE;
    // Driver texture management is requested only for hardware textures; without hardware the
    // texture goes to system memory.
    if (adjustments & AdjustHardware) {
      if (adjustments & AdjustManaged) desc.ddsCaps.dwCaps2 |= DDSCAPS2_TEXTUREMANAGE;
    } else {
      desc.ddsCaps.dwCaps |= DDSCAPS_SYSTEMMEMORY;
    }
    // The order matters: round up, then clamp to the device limits, then square by the larger
    // side. A 100 x 40 picture becomes 128 x 64 and then 128 x 128 if the limits allow it.
    if (adjustments & AdjustPowerOfTwo) {
      width = NextPowerOfTwo(width);
      height = NextPowerOfTwo(height);
    }
    if (width < zo4D::MinTextureWidth) width = zo4D::MinTextureWidth;
    if (width > zo4D::MaxTextureWidth) width = zo4D::MaxTextureWidth;
    if (height < zo4D::MinTextureHeight) height = zo4D::MinTextureHeight;
    if (height > zo4D::MaxTextureHeight) height = zo4D::MaxTextureHeight;
    if (adjustments & AdjustSquare) width = height = width > height ? width : height;
  } else {
    desc.ddsCaps.dwCaps = DDSCAPS_OFFSCREENPLAIN | DDSCAPS_SYSTEMMEMORY;
  }
  desc.dwWidth = width;
  desc.dwHeight = height;
}

// The caller owns the bitmap and must delete it.
HBITMAP LoadBitmapResource(const char* name) {
  return static_cast<HBITMAP>(LoadImageA(AppInstance, name, IMAGE_BITMAP, 0, 0, LR_CREATEDIBSECTION));
}

// Steps shared by LoadObject and SwapObject once the entry holds its name: the file beside
// the program first, then the bitmap resource. 1 when the entry has its picture.
int FillSprite(SpriteObject& sprite, const char* name, int type, int useAlphaFormat) {
  char path[256];
  DWORD adjustments = type == SpriteTexture ? TextureAdjustments() : 0;
  // A path that does not fit names no file (a cut one would be another file).
  sprite.surface = zoSystem::BuildPath(path, sizeof path, 0, name)
                       ? LoadBitmapSurface(path, &sprite.width, &sprite.height, type, adjustments)
                       : nullptr;
  if (sprite.surface != nullptr) {
    zoDraw::ApplyKeySetting(sprite);
    return 1;
  }
  // Reached when no surface came from the path. Here the bare name is looked up among the
  // program's resources.
  HBITMAP bitmap = LoadBitmapResource(name);
  if (bitmap == nullptr) return 0;
  BITMAP info;
  GetObjectA(bitmap, sizeof info, &info);
  DDSURFACEDESC2 desc;
  DescribeSurface(desc, info.bmWidth, info.bmHeight, type, adjustments);
  if (type == SpriteTexture && useAlphaFormat && zoDraw::AlphaTextureRequest &&
      zo4D::AlphaTextureFormat >= 0) {
    desc.dwFlags |= DDSD_PIXELFORMAT;
    desc.ddpfPixelFormat = zo4D::TextureFormatList[zo4D::AlphaTextureFormat];
  }
  // The size recorded is the surface's, which for a texture can be larger than the bitmap's.
  sprite.width = static_cast<WORD>(desc.dwWidth);
  sprite.height = static_cast<WORD>(desc.dwHeight);
  if (FAILED(zoDraw::DirectDraw->CreateSurface(&desc, &sprite.surface, nullptr))) {
    sprite.surface = nullptr;
    DeleteObject(bitmap);
    return 0;
  }
  CopyBitmapToSurface(sprite.surface, bitmap, 0, 0, 0, 0);
  zoDraw::ApplyKeySetting(sprite);
  DeleteObject(bitmap);
  return 1;
}

// The first free entry from 4 upward, or 0.
int ClaimEntry(const char* name, int type) {
  // Entry 0 is an internal sprite and is never claimed, so 0 can stand for a full table. The name
  // is written before the picture is loaded, so a caller whose load fails must call FreeEntry.
  for (int i = 4; i < zoDraw::SpriteCount; ++i) {
    SpriteObject& sprite = zoDraw::SpriteTable[i];
    if (sprite.name[0] != '\0') continue;
    zoSystem::CopyText(sprite.name, sizeof sprite.name, name);
    sprite.fromPack = 0;
    sprite.reloadType = zoDraw::ReloadTypeFor(type);
    return i;
  }
  return 0;
}

// Drops the pointer without releasing it, so it is only for entries whose surface was not created.
void FreeEntry(SpriteObject& sprite) {
  sprite.name[0] = '\0';
  sprite.surface = nullptr;
}

}  // namespace

// Stretches an area of the bitmap over the whole surface, so a texture with rounded-up sides is
// filled to its edges. A width or height of 0 means that of the bitmap. The result is that of
// GetDC, or E_FAIL for a null argument.
HRESULT CopyBitmapToSurface(IDirectDrawSurface7* surface, HBITMAP bitmap, int x, int y, int width,
                            int height) {
  if (surface == nullptr || bitmap == nullptr) return E_FAIL;
  // Brings back the surface's memory if it was lost, for instance through a mode change.
  surface->Restore();
  HDC memory = CreateCompatibleDC(nullptr);
  SelectObject(memory, bitmap);
  BITMAP info;
  GetObjectA(bitmap, sizeof info, &info);
  if (width == 0) width = info.bmWidth;
  if (height == 0) height = info.bmHeight;
  DDSURFACEDESC2 desc;
  std::memset(&desc, 0, sizeof desc);
  desc.dwSize = sizeof desc;
  desc.dwFlags = DDSD_HEIGHT | DDSD_WIDTH;
  surface->GetSurfaceDesc(&desc);
  HDC dc;
  HRESULT hr = surface->GetDC(&dc);
  if (hr == DD_OK) {
    StretchBlt(dc, 0, 0, desc.dwWidth, desc.dwHeight, memory, x, y, width, height, SRCCOPY);
    surface->ReleaseDC(dc);
  }
  // Must happen before the caller deletes the bitmap, because GDI does not delete one that is
  // still selected into a DC.
  DeleteDC(memory);
  return hr;
}

// Finds the raw pixel value of a colour by letting GDI convert it: the colour is drawn at (0, 0),
// read back through a lock, and the old pixel restored. With CLR_INVALID nothing is drawn and the
// value of the pixel already there is returned.
DWORD MatchColor(IDirectDrawSurface7* surface, COLORREF colour) {
  COLORREF saved = CLR_INVALID;
  HDC dc;
  if (colour != CLR_INVALID && surface->GetDC(&dc) == DD_OK) {
    saved = GetPixel(dc, 0, 0);
    ::SetPixel(dc, 0, 0, colour);
    surface->ReleaseDC(dc);
  }
  DWORD value = CLR_INVALID;
  DDSURFACEDESC2 desc;
  std::memset(&desc, 0, sizeof desc);
  desc.dwSize = sizeof desc;
  HRESULT hr;
  // Waits while a blit is still using the surface; any other error ends the loop and leaves the
  // result as CLR_INVALID.
  while ((hr = surface->Lock(nullptr, &desc, 0, nullptr)) == DDERR_WASSTILLDRAWING) {
  }
  if (hr == DD_OK) {
    value = *static_cast<DWORD*>(desc.lpSurface);
    DWORD bits = desc.ddpfPixelFormat.dwRGBBitCount;
    // The read takes four bytes, so at 16 bits it includes the next pixel; the mask 0xFFFF removes
    // it. At 32 bits the shift would be undefined, hence the test.
    if (bits < 32) value &= (1u << bits) - 1;
    surface->Unlock(nullptr);
  }
  if (colour != CLR_INVALID && surface->GetDC(&dc) == DD_OK) {
    ::SetPixel(dc, 0, 0, saved);
    surface->ReleaseDC(dc);
  }
  return value;
}

HRESULT SetSurfaceColorKey(IDirectDrawSurface7* surface, COLORREF colour) {
  DDCOLORKEY key;
  // Equal low and high values make the key one exact colour, not a range.
  key.dwColorSpaceLowValue = key.dwColorSpaceHighValue = MatchColor(surface, colour);
  return surface->SetColorKey(DDCKEY_SRCBLT, &key);
}

IDirectDrawSurface7* LoadBitmapSurface(const char* path, WORD* width, WORD* height, int type,
                                       DWORD adjustments) {
  HBITMAP bitmap =
      static_cast<HBITMAP>(LoadImageA(AppInstance, path, IMAGE_BITMAP, 0, 0, LR_CREATEDIBSECTION));
  // The path is tried as a resource name first and as a file second. The surface returned belongs
  // to the caller and has no colour key yet.
  if (bitmap == nullptr)
    bitmap = static_cast<HBITMAP>(
        LoadImageA(nullptr, path, IMAGE_BITMAP, 0, 0, LR_CREATEDIBSECTION | LR_LOADFROMFILE));
  if (bitmap == nullptr) return nullptr;
  BITMAP info;
  GetObjectA(bitmap, sizeof info, &info);
  DDSURFACEDESC2 desc;
  DescribeSurface(desc, info.bmWidth, info.bmHeight, type, adjustments);
  *width = static_cast<WORD>(desc.dwWidth);
  *height = static_cast<WORD>(desc.dwHeight);
  IDirectDrawSurface7* surface = nullptr;
  if (FAILED(zoDraw::DirectDraw->CreateSurface(&desc, &surface, nullptr))) {
    DeleteObject(bitmap);
    return nullptr;
  }
  CopyBitmapToSurface(surface, bitmap, 0, 0, 0, 0);
  DeleteObject(bitmap);
  return surface;
}

namespace zoDraw {

// Only resets the fields. A surface still held must be released first, as zoDraw::Release does.
void EmptySprite(SpriteObject& sprite) {
  sprite.surface = nullptr;
  sprite.name[0] = '\0';
  sprite.fromPack = 0;
  sprite.reloadType = 2;
  sprite.colorKey = 0;
  sprite.width = 0;
  sprite.height = 0;
}

// Returns the index of the new entry, 4 or higher.
int LoadObject(const char* name, int type) {
  if (std::strlen(name) > MaxNameLength)
    return ReportError("zoDraw::LoadObject", "ファイル名またはリソース名が長すぎます");
  int index = ClaimEntry(name, type);
  if (index == 0) return ReportError("zoDraw::LoadObject", "オブジェクト数が多過ぎます");
  SpriteObject& sprite = SpriteTable[index];
  if (FillSprite(sprite, name, type, 1)) return index;
  FreeEntry(sprite);
  return ReportError("zoDraw::LoadObject", "BMPファイルを読み込めません");
}

int CreateObject(int width, int height, int type) {
  // The "*" is a placeholder that marks the entry as taken, since a blank surface has no file
  // name.
  int index = ClaimEntry("*", type);
  if (index == 0) return ReportError("zoDraw::CreateObject", "オブジェクト数が多過ぎます");
  if (CreateBlank(index, width, height, type)) return index;
  FreeEntry(SpriteTable[index]);
  return ReportError("zoDraw::CreateObject", "スプライトを作成できません");
}

// A texture must come back as a texture for the 3D device to take it; every other picture as a
// surface DirectDraw places.
int ReloadTypeFor(int type) {
  return type == SpriteTexture ? SpriteTexture : SpriteVideo;
}

// Overwrites the entry's surface pointer, so the entry must not hold a surface. On failure the
// name stays set; CreateObject then frees the entry.
int CreateBlank(int index, int width, int height, int type) {
  SpriteObject& sprite = SpriteTable[index];
  DDSURFACEDESC2 desc;
  DescribeSurface(desc, width, height, type, type == SpriteTexture ? TextureAdjustments() : 0);
  zoSystem::CopyText(sprite.name, sizeof sprite.name, "*");
  sprite.width = static_cast<WORD>(desc.dwWidth);
  sprite.height = static_cast<WORD>(desc.dwHeight);
  if (FAILED(DirectDraw->CreateSurface(&desc, &sprite.surface, nullptr))) {
    sprite.surface = nullptr;
    return 0;
  }
  ApplyKeySetting(sprite);
  return 1;
}

int SwapObject(const char* name, int index, int type) {
  if (std::strlen(name) > MaxNameLength)
    return ReportError("zoDraw::SwapObject", "ファイル名またはリソース名が長すぎます");
  SpriteObject& sprite = SpriteTable[index];
  // The old picture goes only after the name check, so a name that is too long leaves it intact.
  // If the load itself fails, the old picture is gone and the entry keeps the new name.
  if (sprite.surface != nullptr) {
    sprite.surface->Release();
    sprite.surface = nullptr;
  }
  zoSystem::CopyText(sprite.name, sizeof sprite.name, name);
  sprite.fromPack = 0;
  sprite.reloadType = ReloadTypeFor(type);
  if (FillSprite(sprite, name, type, 0)) return 1;
  sprite.surface = nullptr;
  return ReportError("zoDraw::SwapObject", "BMPファイルを読み込めません");
}

// An entry without a surface is left untouched. Clearing the name is what makes the entry
// available to ClaimEntry again.
void ReleaseObject(int index) {
  SpriteObject& sprite = SpriteTable[index];
  if (sprite.surface == nullptr) return;
  sprite.surface->Release();
  sprite.surface = nullptr;
  sprite.name[0] = '\0';
  sprite.colorKey = 0;
  sprite.width = 0;
  sprite.height = 0;
}

void ApplyKeySetting(SpriteObject& sprite) {
  if (KeyFromPixel) {
    // -1 equals CLR_INVALID, which makes MatchColor take the key from the top-left pixel. The
    // picture must therefore be on the surface before this call.
    SetSurfaceColorKey(sprite.surface, static_cast<COLORREF>(-1));
    sprite.colorKey = -1;
  } else {
    SetSurfaceColorKey(sprite.surface, KeyColour);
    sprite.colorKey = static_cast<int>(KeyColour);
  }
}

// Affects sprites loaded or created from now on; existing ones keep their key.
void SetKeyColor(COLORREF colour) {
  KeyColour = colour;
  KeyFromPixel = 0;
}

void SetKeyFromPixel() {
  KeyFromPixel = 1;
}

// The entry must hold a surface. The colour is recorded even if DirectDraw then refuses the key.
HRESULT SetObjectKey(int index, COLORREF colour) {
  SpriteTable[index].colorKey = static_cast<int>(colour);
  return SetSurfaceColorKey(SpriteTable[index].surface, colour);
}

HRESULT SetObjectKeyFromPixel(int index) {
  return SetObjectKey(index, static_cast<COLORREF>(-1));
}

// Copies the raw key value without converting it, so it means the same colour only if both
// surfaces share a pixel format. The colorKey field of the destination is not changed.
HRESULT CopyColorKey(int destination, int source) {
  DDCOLORKEY key;
  HRESULT hr = SpriteTable[source].surface->GetColorKey(DDCKEY_SRCBLT, &key);
  if (FAILED(hr)) return hr;
  return SpriteTable[destination].surface->SetColorKey(DDCKEY_SRCBLT, &key);
}

}  // namespace zoDraw
