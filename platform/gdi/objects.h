// objects.h -- GDI's drawing objects behind their handles: brushes, pens, fonts and bitmaps.
#pragma once

#include <windows.h>

#include <cstdlib>
#include <memory>
#include <mutex>
#include <vector>

#include "gdi/surface.h"
#include "kernel/handles.h"

namespace gdi {

struct GdiObject : handles::Object {
  using handles::Object::Object;
  bool stock = false;  // DeleteObject leaves it alone
  int selections = 0;  // DCs that have it selected
};

struct Brush : GdiObject {
  Brush() : GdiObject(handles::Kind::Brush) {}
  UINT style = BS_SOLID;  // BS_SOLID, BS_NULL or BS_HATCHED
  COLORREF color = 0;
  int hatch = 0;
};

struct Pen : GdiObject {
  Pen() : GdiObject(handles::Kind::Pen) {}
  UINT style = PS_SOLID;  // PS_SOLID or PS_NULL
  int width = 0;          // 0 and 1 draw cosmetic one-pixel lines
  COLORREF color = 0;
};

}  // namespace gdi

namespace font_engine {
class Font;
}

namespace gdi {

// A logical font: what was asked for. The engine's font behind it is found on first use
// (fonts.cpp), as GDI realises a font when it is first drawn with.
struct Font : GdiObject {
  Font() : GdiObject(handles::Kind::Font) {}
  LOGFONTA logFont{};
  std::once_flag realizedOnce;
  std::shared_ptr<font_engine::Font> realized;
};

// The LOGFONT of a stock font (SYSTEM_FONT, DEFAULT_GUI_FONT, ...).
LOGFONTA StockLogFont(int index);

struct FreeDeleter {
  void operator()(uint8_t* p) const { std::free(p); }
};

struct Bitmap : GdiObject {
  Bitmap() : GdiObject(handles::Kind::Bitmap) {}
  int width = 0;
  int height = 0;
  int bitsPerPixel = 0;
  uint32_t masks[3] = {0, 0, 0};  // red, green, blue for 16 and 32 bits
  std::vector<RGBQUAD> palette;   // 1, 4 and 8 bits
  bool monochrome = false;        // a monochrome device bitmap
  bool dibSection = false;
  BITMAPINFOHEADER header{};  // DIB sections: what they were made from (biHeight < 0: top-down)
  std::unique_ptr<uint8_t, FreeDeleter> memory;  // zero-filled, DWORD-aligned rows
  size_t stride = 0;

  Surface Pixels() const;
};

// GetStockObject's objects, made on first use; null for an index that has none.
HGDIOBJ StockObject(int index);
// The 1 x 1 monochrome bitmap that every new memory DC has selected.
HBITMAP DefaultBitmap();

// The largest pixel memory a bitmap may have (a 32-bit process could not hold more).
constexpr size_t kMaxBitmapBytes = 0x7FFFFFFF;

// A new device bitmap with zeroed pixels, registered under a handle; null (with the last error
// set) when the size is refused or the memory cannot be had. Monochrome when `bitsPerPixel` is 1;
// otherwise 16, 24 or 32 bits with `masks` for 16 and 32.
HBITMAP NewDeviceBitmap(int width, int height, int bitsPerPixel, const uint32_t masks[3]);

// What CreateDIBSection accepts: a positive width, a non-zero height, one plane, 1, 4, 8, 16, 24
// or 32 bits, BI_RGB, or BI_BITFIELDS at 16 and 32 bits with contiguous, disjoint masks that fit
// the pixel.
bool DibFormatValid(const BITMAPINFOHEADER& header, const uint32_t masks[3]);
// A new DIB section with zeroed pixels for a header that DibFormatValid accepts. `masks` count
// for BI_BITFIELDS; `colors` is the colour table (missing entries are black).
HBITMAP NewDibSection(const BITMAPINFOHEADER& header, const uint32_t masks[3],
                      const std::vector<RGBQUAD>& colors, void** bits);

}  // namespace gdi
