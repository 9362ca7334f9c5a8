// bitmaps.cpp -- device bitmaps and DIB sections: CreateCompatibleBitmap and CreateDIBSection.
#include <windows.h>

#include <algorithm>
#include <cstring>

#include "gdi/dc.h"
#include "gdi/objects.h"

namespace gdi {
namespace {

// Shifts the mask's low zeros away and tests whether the rest is one unbroken run of ones: 0x07E0
// becomes 0x3F, and 0x3F & 0x40 is 0, while 0x5 & 0x6 leaves 4 and fails. The mask must not be 0,
// for which __builtin_ctz is undefined.
bool Contiguous(uint32_t mask) {
  uint32_t run = mask >> __builtin_ctz(mask);
  return (run & (run + 1)) == 0;
}

std::shared_ptr<Bitmap> Allocate(int width, int height, int bitsPerPixel) {
  size_t stride = DibStride(width, bitsPerPixel);
  // Dividing the limit by the height keeps stride * height from overflowing. The tests before it
  // must come first, since they rule out a height of zero.
  if (width <= 0 || height <= 0 || stride > kMaxBitmapBytes / static_cast<size_t>(height)) {
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return nullptr;
  }
  auto bitmap = std::make_shared<Bitmap>();
  // calloc makes every pixel start as zero.
  bitmap->memory.reset(static_cast<uint8_t*>(std::calloc(stride * height, 1)));
  if (bitmap->memory == nullptr) {
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return nullptr;
  }
  bitmap->width = width;
  bitmap->height = height;
  bitmap->bitsPerPixel = bitsPerPixel;
  bitmap->stride = stride;
  return bitmap;
}

const RGBQUAD kMonochrome[2] = {{0, 0, 0, 0}, {255, 255, 255, 0}};

}  // namespace

// Describes the pixels top row first, whatever their order in memory. For a bottom-up section of 3
// rows with a stride of 8, bits points 16 bytes in and pitch is -8, so row 2 lands at the start of
// the memory. The surface only borrows the memory and palette, so the bitmap must outlive it.
Surface Bitmap::Pixels() const {
  Surface s;
  bool bottomUp = dibSection && header.biHeight > 0;
  s.bits = memory.get() + (bottomUp ? (height - 1) * stride : 0);
  s.pitch = bottomUp ? -static_cast<ptrdiff_t>(stride) : static_cast<ptrdiff_t>(stride);
  s.width = width;
  s.height = height;
  s.bitsPerPixel = bitsPerPixel;
  s.redMask = masks[0];
  s.greenMask = masks[1];
  s.blueMask = masks[2];
  s.monochrome = monochrome;
  if (monochrome) {
    s.palette = kMonochrome;
    s.paletteSize = 2;
  } else if (!palette.empty()) {
    s.palette = palette.data();
    s.paletteSize = static_cast<int>(palette.size());
  }
  return s;
}

HBITMAP NewDeviceBitmap(int width, int height, int bitsPerPixel, const uint32_t masks[3]) {
  auto bitmap = Allocate(width, height, bitsPerPixel);
  if (bitmap == nullptr) return nullptr;
  bitmap->monochrome = bitsPerPixel == 1;
  // The caller's masks count only at 16 and 32 bits: 24-bit pixels have a fixed layout, and at 8
  // bits or fewer no masks are stored.
  if (bitsPerPixel == 24) {
    const uint32_t rgb[3] = {0xFF0000, 0x00FF00, 0x0000FF};
    std::memcpy(bitmap->masks, rgb, sizeof rgb);
  } else if (bitsPerPixel > 8) {
    std::memcpy(bitmap->masks, masks, sizeof bitmap->masks);
  }
  return static_cast<HBITMAP>(handles::Add(bitmap));
}

bool DibFormatValid(const BITMAPINFOHEADER& h, const uint32_t masks[3]) {
  // INT32_MIN is refused because NewDibSection negates a negative height, and that value has no
  // positive counterpart.
  if (h.biWidth <= 0 || h.biHeight == 0 || h.biHeight == INT32_MIN || h.biPlanes != 1) return false;
  switch (h.biBitCount) {
    case 1:
    case 4:
    case 8:
    case 24:
      return h.biCompression == BI_RGB;
    case 16:
    case 32:
      break;
    default:
      return false;
  }
  if (h.biCompression == BI_RGB) return true;
  if (h.biCompression != BI_BITFIELDS) return false;
  // Computed in 64 bits because shifting a 32-bit 1 by 32 would be undefined; 16 bits give 0xFFFF.
  uint64_t pixel = (uint64_t{1} << h.biBitCount) - 1;
  uint32_t seen = 0;
  for (int i = 0; i < 3; ++i) {
    // The zero test has to precede Contiguous. `seen` gathers the masks accepted so far, so an
    // overlapping one fails; 0xF800, 0x07E0 and 0x001F pass together at 16 bits.
    if (masks[i] == 0 || !Contiguous(masks[i]) || (masks[i] & seen) != 0 || (masks[i] & ~pixel) != 0)
      return false;
    seen |= masks[i];
  }
  return true;
}

// Expects a header that DibFormatValid would accept. `masks` is read only for BI_BITFIELDS and
// `colors` only up to 8 bits.
HBITMAP NewDibSection(const BITMAPINFOHEADER& header, const uint32_t masks[3],
                      const std::vector<RGBQUAD>& colors, void** bits) {
  int height = header.biHeight < 0 ? -header.biHeight : header.biHeight;
  auto bitmap = Allocate(header.biWidth, height, header.biBitCount);
  if (bitmap == nullptr) return nullptr;
  bitmap->dibSection = true;
  bitmap->header = header;
  // The caller's header may be a larger version, but only the BITMAPINFOHEADER part is kept, so
  // the size must say so.
  bitmap->header.biSize = sizeof(BITMAPINFOHEADER);
  bitmap->header.biSizeImage = static_cast<DWORD>(bitmap->stride * height);
  if (header.biBitCount <= 8) {
    // The palette always gets its full size, so every pixel value has an entry: with 16 colours
    // given at 8 bits, the other 240 stay black.
    bitmap->palette.assign(size_t{1} << header.biBitCount, RGBQUAD{0, 0, 0, 0});
    std::memcpy(bitmap->palette.data(), colors.data(),
                std::min(colors.size(), bitmap->palette.size()) * sizeof(RGBQUAD));
  } else if (header.biCompression == BI_BITFIELDS) {
    std::memcpy(bitmap->masks, masks, sizeof bitmap->masks);
  } else if (header.biBitCount == 16) {
    const uint32_t x555[3] = {0x7C00, 0x03E0, 0x001F};
    std::memcpy(bitmap->masks, x555, sizeof x555);
  } else {
    const uint32_t rgb[3] = {0xFF0000, 0x00FF00, 0x0000FF};
    std::memcpy(bitmap->masks, rgb, sizeof rgb);
  }
  // This is the start of the memory, hence the bottom row when the height is positive, unlike the
  // `bits` of Pixels(). The bitmap keeps ownership.
  if (bits != nullptr) *bits = bitmap->memory.get();
  return static_cast<HBITMAP>(handles::Add(bitmap));
}

}  // namespace gdi

using namespace gdi;

HBITMAP WINAPI CreateCompatibleBitmap(HDC hdc, int cx, int cy) {
  auto dc = FindDC(hdc);
  if (dc == nullptr) return nullptr;
  if (cx < 0 || cy < 0) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  const uint32_t noMasks[3] = {0, 0, 0};
  // An empty size still yields a bitmap, a single monochrome pixel.
  if (cx == 0 || cy == 0) return NewDeviceBitmap(1, 1, 1, noMasks);
  if (dc->memory) {
    // Like the bitmap the memory DC holds: a fresh memory DC makes monochrome bitmaps.
    const Bitmap& b = *dc->bitmap.object;
    if (b.dibSection) {
      BITMAPINFOHEADER h = b.header;
      h.biWidth = cx;
      // Keeps the row order of the selected section; NewDibSection works out biSizeImage anew.
      h.biHeight = h.biHeight < 0 ? -cy : cy;
      return NewDibSection(h, b.masks, b.palette, nullptr);
    }
    return NewDeviceBitmap(cx, cy, b.bitsPerPixel, b.masks);
  }
  const uint32_t masks[3] = {dc->device.redMask, dc->device.greenMask, dc->device.blueMask};
  return NewDeviceBitmap(cx, cy, dc->device.bitsPerPixel, masks);
}

HBITMAP WINAPI CreateDIBSection(HDC hdc, const BITMAPINFO* pbmi, UINT usage, VOID** ppvBits, HANDLE hSection,
                                DWORD offset) {
  // Cleared first, so that every failure below leaves the caller a null pointer.
  if (ppvBits != nullptr) *ppvBits = nullptr;
  // Colour tables of palette indices and sections of file mappings are not provided.
  if (pbmi == nullptr || usage != DIB_RGB_COLORS || hSection != nullptr) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  const BITMAPINFOHEADER& h = pbmi->bmiHeader;
  if (h.biSize != sizeof(BITMAPINFOHEADER) && h.biSize != sizeof(BITMAPV4HEADER) &&
      h.biSize != sizeof(BITMAPV5HEADER)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  const uint8_t* after = reinterpret_cast<const uint8_t*>(pbmi) + h.biSize;
  uint32_t masks[3] = {0, 0, 0};
  if (h.biCompression == BI_BITFIELDS) {
    // The masks follow a BITMAPINFOHEADER; the larger headers hold them in place.
    const uint8_t* from =
        h.biSize == sizeof(BITMAPINFOHEADER) ? after : reinterpret_cast<const uint8_t*>(&h) + 40;
    std::memcpy(masks, from, sizeof masks);
    if (h.biSize == sizeof(BITMAPINFOHEADER)) after += sizeof masks;
  }
  if (!DibFormatValid(h, masks)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  std::vector<RGBQUAD> colors;
  if (h.biBitCount <= 8) {
    size_t entries = size_t{1} << h.biBitCount;
    // A biClrUsed of zero means a full table, and a larger count is cut to what the depth can
    // index: at 4 bits, 0 and 300 both read 16 entries, 10 reads 10.
    if (h.biClrUsed != 0 && h.biClrUsed < entries) entries = h.biClrUsed;
    colors.resize(entries);
    std::memcpy(colors.data(), after, entries * sizeof(RGBQUAD));
  }
  return NewDibSection(h, masks, colors, ppvBits);
}
