// formats.cpp -- the table of surface pixel formats and conversions of single pixels.
#include "ddraw/formats.h"

#include <bit>

namespace ddraw {

namespace {

// Describes each surface format once, and the functions below translate through that table:
// DirectDraw descriptions are matched against its masks or filled from them, and single pixels go
// to and from 8-bit ARGB channel by channel. Rows must stay in the order of the Format
// enumerators, because Info() uses the enumerator as an index.
const FormatInfo kFormats[] = {
    {Format::R5G6B5, 2, 0xF800, 0x07E0, 0x001F, 0, PIXMAN_r5g6b5, false},
    {Format::X1R5G5B5, 2, 0x7C00, 0x03E0, 0x001F, 0, PIXMAN_x1r5g5b5, false},
    {Format::A1R5G5B5, 2, 0x7C00, 0x03E0, 0x001F, 0x8000, PIXMAN_a1r5g5b5, false},
    {Format::A4R4G4B4, 2, 0x0F00, 0x00F0, 0x000F, 0xF000, PIXMAN_a4r4g4b4, false},
    {Format::R8G8B8, 3, 0xFF0000, 0x00FF00, 0x0000FF, 0, PIXMAN_r8g8b8, false},
    {Format::X8R8G8B8, 4, 0xFF0000, 0x00FF00, 0x0000FF, 0, PIXMAN_x8r8g8b8, false},
    {Format::A8R8G8B8, 4, 0xFF0000, 0x00FF00, 0x0000FF, 0xFF000000, PIXMAN_a8r8g8b8, false},
    {Format::Z16, 2, 0, 0, 0, 0, PIXMAN_r5g6b5, true},
};

// One channel's value scaled from its mask's width to 8 bits, and back.
uint32_t Expand(uint32_t raw, DWORD mask, uint32_t absent) {
  // A zero mask has to leave here: its shift would be 32 and its maximum 0, making the division
  // below fail.
  if (mask == 0) return absent;
  const int shift = std::countr_zero(mask);
  const uint32_t max = mask >> shift;
  // For mask 0xF800, raw 0x8000 becomes 16, and 16 * 255 / 31 gives 131; a full channel gives
  // exactly 255.
  return ((raw & mask) >> shift) * 255u / max;
}

uint32_t Reduce(uint32_t value8, DWORD mask) {
  if (mask == 0) return 0;
  const int shift = std::countr_zero(mask);
  const uint32_t max = mask >> shift;
  // Adding 127 rounds to the nearest step, so 131 goes back to 16 in a five-bit channel. In a
  // one-bit channel 127 becomes 0 and 128 becomes 1.
  return ((value8 * max + 127u) / 255u) << shift;
}

}  // namespace

const FormatInfo& Info(Format format) {
  return kFormats[static_cast<int>(format)];
}

bool FormatFromPixelFormat(const DDPIXELFORMAT& pf, Format* format) {
  if (pf.dwSize != sizeof(DDPIXELFORMAT)) return false;
  // The flags must equal this one exactly, so a Z-buffer combined with other flags fails the RGB
  // test below too. A zero mask is accepted as unspecified.
  if (pf.dwFlags == DDPF_ZBUFFER) {
    if (pf.dwZBufferBitDepth != 16 || (pf.dwZBitMask != 0 && pf.dwZBitMask != 0xFFFF)) return false;
    *format = Format::Z16;
    return true;
  }
  if ((pf.dwFlags & ~DDPF_ALPHAPIXELS) != DDPF_RGB) return false;
  const bool alpha = (pf.dwFlags & DDPF_ALPHAPIXELS) != 0;
  for (const FormatInfo& info : kFormats) {
    if (info.depth || static_cast<DWORD>(info.bytes * 8) != pf.dwRGBBitCount) continue;
    if (info.rMask != pf.dwRBitMask || info.gMask != pf.dwGBitMask || info.bMask != pf.dwBBitMask) continue;
    // X1R5G5B5 and A1R5G5B5 share size and colour masks, and this test alone tells them apart. The
    // alpha mask is compared only when the flag is set.
    if (alpha != (info.aMask != 0) || (alpha && info.aMask != pf.dwRGBAlphaBitMask)) continue;
    *format = info.format;
    return true;
  }
  return false;
}

void DescribeFormat(Format format, DDPIXELFORMAT* pf) {
  const FormatInfo& info = Info(format);
  *pf = DDPIXELFORMAT{};
  pf->dwSize = sizeof(DDPIXELFORMAT);
  if (info.depth) {
    pf->dwFlags = DDPF_ZBUFFER;
    pf->dwZBufferBitDepth = 16;
    pf->dwZBitMask = 0xFFFF;
    return;
  }
  pf->dwFlags = DDPF_RGB | (info.aMask ? DDPF_ALPHAPIXELS : 0);
  pf->dwRGBBitCount = info.bytes * 8;
  pf->dwRBitMask = info.rMask;
  pf->dwGBitMask = info.gMask;
  pf->dwBBitMask = info.bMask;
  pf->dwRGBAlphaBitMask = info.aMask;
}

bool FormatForDepth(DWORD bitsPerPixel, Format* format) {
  switch (bitsPerPixel) {
    case 15:
      *format = Format::X1R5G5B5;
      return true;
    case 16:
      *format = Format::R5G6B5;
      return true;
    case 24:
      *format = Format::R8G8B8;
      return true;
    case 32:
      *format = Format::X8R8G8B8;
      return true;
    default:
      return false;
  }
}

DWORD SignificantBits(const FormatInfo& info) {
  // Depth rows have zero masks, so the union below would come out as 0 for them.
  if (info.depth) return 0xFFFF;
  // Filler bits drop out: X8R8G8B8 gives 0x00FFFFFF and X1R5G5B5 gives 0x7FFF.
  return info.rMask | info.gMask | info.bMask | info.aMask;
}

uint32_t ToArgb(const FormatInfo& info, uint32_t raw) {
  return Expand(raw, info.aMask, 0xFF) << 24 | Expand(raw, info.rMask, 0) << 16 |
         Expand(raw, info.gMask, 0) << 8 | Expand(raw, info.bMask, 0);
}

uint32_t FromArgb(const FormatInfo& info, uint32_t argb) {
  // A format without alpha has a zero alpha mask, so the alpha of argb is dropped.
  return Reduce(argb >> 24, info.aMask) | Reduce((argb >> 16) & 0xFF, info.rMask) |
         Reduce((argb >> 8) & 0xFF, info.gMask) | Reduce(argb & 0xFF, info.bMask);
}

}  // namespace ddraw
