// formats.h -- the pixel formats a surface can have, and their DirectDraw and pixman descriptions.
#pragma once

#include <ddraw.h>
#include <pixman.h>

#include <cstdint>

namespace ddraw {

enum class Format { R5G6B5, X1R5G5B5, A1R5G5B5, A4R4G4B4, R8G8B8, X8R8G8B8, A8R8G8B8, Z16 };

struct FormatInfo {
  Format format;
  int bytes;  // per pixel
  DWORD rMask, gMask, bMask, aMask;
  pixman_format_code_t pixman;  // Z16 travels as a 16-bit container: only copied to itself
  bool depth;                   // a Z-buffer format
};

const FormatInfo& Info(Format format);
// The format a DDPIXELFORMAT names; false for formats surfaces cannot have.
bool FormatFromPixelFormat(const DDPIXELFORMAT& pf, Format* format);
void DescribeFormat(Format format, DDPIXELFORMAT* pf);
// The format of a display mode of `bitsPerPixel` (15, 16, 24 or 32); false for other depths.
bool FormatForDepth(DWORD bitsPerPixel, Format* format);
// Bits of a pixel that carry colour or alpha (the ones colour keys compare).
DWORD SignificantBits(const FormatInfo& info);
// A raw pixel as 0xAARRGGBB and back (alpha 0xFF for formats without it).
uint32_t ToArgb(const FormatInfo& info, uint32_t raw);
uint32_t FromArgb(const FormatInfo& info, uint32_t argb);

}  // namespace ddraw
