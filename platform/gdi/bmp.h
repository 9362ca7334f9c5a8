// bmp.h -- the BMP codec: bitmap files and packed DIBs (bitmap resources) read from memory and
// checked against the bytes they came in.
#pragma once

#include <windows.h>

#include <cstddef>
#include <cstdint>
#include <vector>

namespace gdi::bmp {

// A picture as stored: 1, 4, 8, 16, 24 or 32 bits, BI_RGB or BI_BITFIELDS, bottom-up or top-down.
struct Dib {
  BITMAPINFOHEADER header{};      // the first 40 bytes of whatever header version the data had
  uint32_t masks[3] = {0, 0, 0};  // BI_BITFIELDS only
  std::vector<RGBQUAD> colors;    // the colour table (1, 4 and 8 bits)
  const uint8_t* bits = nullptr;  // DWORD-padded rows in the header's order
  size_t bitsSize = 0;
};

// A whole .bmp file (BITMAPFILEHEADER first). False for anything damaged, truncated or not provided
// (RLE and embedded JPEG/PNG pictures, core headers).
bool ParseFile(const uint8_t* data, size_t size, Dib* dib);
// A packed DIB: header, masks, colour table and bits one after another, as a bitmap resource is.
bool ParsePacked(const uint8_t* data, size_t size, Dib* dib);

// A DIB section of the picture's own format holding its pixels; null when memory runs out.
HBITMAP CreateSection(const Dib& dib);

}  // namespace gdi::bmp
