// bmp.cpp -- the BMP codec. Every size and offset is checked against the bytes at hand before
// anything is read or allocated.
#include "gdi/bmp.h"

#include <cstring>

#include "gdi/objects.h"
#include "gdi/surface.h"

namespace gdi::bmp {
namespace {

constexpr size_t kFileHeaderSize = 14;

uint32_t ReadU32(const uint8_t* p) {
  return p[0] | (p[1] << 8) | (p[2] << 16) | (static_cast<uint32_t>(p[3]) << 24);
}

// The header, masks and colour table at the start of `info`; `*tableEnd` is where they stop.
bool ParseInfo(const uint8_t* info, size_t size, Dib* dib, size_t* tableEnd) {
  if (size < 4) return false;
  uint32_t headerSize = ReadU32(info);
  if (headerSize != sizeof(BITMAPINFOHEADER) && headerSize != sizeof(BITMAPV4HEADER) &&
      headerSize != sizeof(BITMAPV5HEADER))
    return false;
  if (size < headerSize) return false;
  std::memcpy(&dib->header, info, sizeof(BITMAPINFOHEADER));
  size_t offset = headerSize;
  if (dib->header.biCompression == BI_BITFIELDS) {
    // After a BITMAPINFOHEADER the three masks follow it; V4 and V5 headers hold them in place.
    const uint8_t* from = info + sizeof(BITMAPINFOHEADER);
    if (headerSize == sizeof(BITMAPINFOHEADER)) {
      if (size - offset < sizeof dib->masks) return false;
      offset += sizeof dib->masks;
    }
    for (int i = 0; i < 3; ++i) dib->masks[i] = ReadU32(from + 4 * i);
  }
  if (!DibFormatValid(dib->header, dib->masks)) return false;
  uint64_t entries = dib->header.biClrUsed;
  if (dib->header.biBitCount <= 8) {
    uint64_t most = uint64_t{1} << dib->header.biBitCount;
    if (entries == 0) entries = most;
    if (entries > most) return false;
  }
  if (entries > (size - offset) / sizeof(RGBQUAD)) return false;
  if (dib->header.biBitCount <= 8) {
    dib->colors.resize(entries);
    std::memcpy(dib->colors.data(), info + offset, entries * sizeof(RGBQUAD));
  }
  // A table beside 16, 24 or 32 bits only suggests a palette; it is skipped.
  *tableEnd = offset + entries * sizeof(RGBQUAD);
  return true;
}

// The pixel rows at `offset`, when they fit in the data and in a bitmap.
bool TakeBits(const uint8_t* data, size_t size, size_t offset, Dib* dib) {
  uint64_t height = dib->header.biHeight < 0 ? -int64_t{dib->header.biHeight} : dib->header.biHeight;
  uint64_t stride = DibStride(dib->header.biWidth, dib->header.biBitCount);
  if (stride > kMaxBitmapBytes / height) return false;
  uint64_t bytes = stride * height;
  if (offset > size || bytes > size - offset) return false;
  dib->bits = data + offset;
  dib->bitsSize = static_cast<size_t>(bytes);
  return true;
}

}  // namespace

bool ParseFile(const uint8_t* data, size_t size, Dib* dib) {
  *dib = Dib();
  if (data == nullptr || size < kFileHeaderSize || data[0] != 'B' || data[1] != 'M') return false;
  size_t tableEnd;
  if (!ParseInfo(data + kFileHeaderSize, size - kFileHeaderSize, dib, &tableEnd)) return false;
  uint32_t bitsOffset = ReadU32(data + 10);
  if (bitsOffset < kFileHeaderSize + tableEnd) return false;
  return TakeBits(data, size, bitsOffset, dib);
}

bool ParsePacked(const uint8_t* data, size_t size, Dib* dib) {
  *dib = Dib();
  if (data == nullptr) return false;
  size_t tableEnd;
  return ParseInfo(data, size, dib, &tableEnd) && TakeBits(data, size, tableEnd, dib);
}

HBITMAP CreateSection(const Dib& dib) {
  void* bits = nullptr;
  HBITMAP bitmap = NewDibSection(dib.header, dib.masks, dib.colors, &bits);
  if (bitmap != nullptr) std::memcpy(bits, dib.bits, dib.bitsSize);
  return bitmap;
}

}  // namespace gdi::bmp
