// surface.h -- what GDI draws into: rows of pixels in one of the DIB formats, and the conversions
// between colours and pixel values. Window surfaces, DIB sections and DirectDraw surfaces all
// show themselves to GDI this way.
#pragma once

#include <windows.h>

#include <cstddef>
#include <cstdint>

namespace gdi {

struct Surface {
  uint8_t* bits = nullptr;  // the top row
  ptrdiff_t pitch = 0;      // bytes from a row to the one below it (negative for bottom-up DIBs)
  int width = 0;
  int height = 0;
  int bitsPerPixel = 0;  // 1, 4, 8, 16, 24 or 32
  // 16 and 32 bits: the channels. 24 bits always holds blue, green, red bytes (as 0x00RRGGBB).
  uint32_t redMask = 0;
  uint32_t greenMask = 0;
  uint32_t blueMask = 0;
  // 1, 4 and 8 bits: the colour table. Indices past its end read as black.
  const RGBQUAD* palette = nullptr;
  int paletteSize = 0;
  // A monochrome device bitmap: blits to and from colour convert through the DCs' text and
  // background colours instead of the colour table.
  bool monochrome = false;
};

// Something outside GDI's own bitmaps that a DC draws into: a window's client area, a DirectDraw
// surface. The owner keeps the memory alive while the DC exists.
class Target {
 public:
  virtual ~Target() = default;
  // The pixels as they are now; false when there is nothing to draw into (a lost surface).
  virtual bool Pixels(Surface* surface) = 0;
};

// Bytes in a DIB row: rows are padded to whole DWORDs.
size_t DibStride(int width, int bitsPerPixel);

// All bits a pixel value of the surface can have.
uint32_t PixelMask(const Surface& s);
uint32_t ReadPixel(const Surface& s, int x, int y);
void WritePixel(const Surface& s, int x, int y, uint32_t value);

// The pixel value nearest to the colour: each channel truncated to its bits, or the closest
// colour table entry. The high byte of the COLORREF is ignored.
uint32_t ColorToPixel(const Surface& s, COLORREF color);
// The colour a pixel value shows: channels widened by shifting (a 5-bit 0x1F reads as 0xF8).
COLORREF PixelToColor(const Surface& s, uint32_t value);
// The channel masks of a 16, 24 or 32-bit surface; false for the others.
bool ChannelMasks(const Surface& s, uint32_t* red, uint32_t* green, uint32_t* blue);
// Whether two surfaces store colours the same way, so pixel values copy unchanged.
bool SameFormat(const Surface& a, const Surface& b);

}  // namespace gdi
