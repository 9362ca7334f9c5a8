// objects.cpp -- stock objects, brushes and pens, GetObjectA and DeleteObject.
#include "gdi/objects.h"

#include <windows.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <mutex>

namespace gdi {
namespace {

// Sets the flag before the object gets its handle, so a stock object is never reachable through a
// handle while DeleteObject would still remove it.
template <typename T>
HGDIOBJ AddStock(std::shared_ptr<T> object) {
  object->stock = true;
  return handles::Add(std::move(object));
}

// Keeps only the low three bytes of the colour: 0x02FF8000 is stored as 0x00FF8000. Style and
// hatch are stored unchecked, so callers must pass valid ones. The brush has no handle until the
// caller registers it.
std::shared_ptr<Brush> MakeBrush(UINT style, COLORREF color, int hatch) {
  auto brush = std::make_shared<Brush>();
  brush->style = style;
  brush->color = color & 0x00FFFFFF;
  brush->hatch = hatch;
  return brush;
}

// A negative width becomes 0, which Stroke draws as a one-pixel line.
std::shared_ptr<Pen> MakePen(UINT style, int width, COLORREF color) {
  auto pen = std::make_shared<Pen>();
  pen->style = style;
  pen->width = width < 0 ? 0 : width;
  pen->color = color & 0x00FFFFFF;
  return pen;
}

// Indexes 0 to 19. Slots that Stock() does not fill stay null, and StockObject passes that null on
// to its caller.
struct StockTable {
  std::array<HGDIOBJ, 20> objects{};
  HBITMAP defaultBitmap = nullptr;
};

// Builds the table once. Threads arriving during the first call wait in call_once, and nothing
// here writes to the table afterwards, so it is read without a lock. Code run inside the lambda
// must not call Stock(), StockObject or DefaultBitmap, because re-entering the same once_flag
// deadlocks.
StockTable& Stock() {
  static StockTable table;
  static std::once_flag once;
  std::call_once(once, [] {
    auto& o = table.objects;
    o[WHITE_BRUSH] = AddStock(MakeBrush(BS_SOLID, RGB(255, 255, 255), 0));
    o[LTGRAY_BRUSH] = AddStock(MakeBrush(BS_SOLID, RGB(192, 192, 192), 0));
    o[GRAY_BRUSH] = AddStock(MakeBrush(BS_SOLID, RGB(128, 128, 128), 0));
    o[DKGRAY_BRUSH] = AddStock(MakeBrush(BS_SOLID, RGB(64, 64, 64), 0));
    o[BLACK_BRUSH] = AddStock(MakeBrush(BS_SOLID, RGB(0, 0, 0), 0));
    o[NULL_BRUSH] = AddStock(MakeBrush(BS_NULL, 0, 0));
    o[WHITE_PEN] = AddStock(MakePen(PS_SOLID, 0, RGB(255, 255, 255)));
    o[BLACK_PEN] = AddStock(MakePen(PS_SOLID, 0, RGB(0, 0, 0)));
    o[NULL_PEN] = AddStock(MakePen(PS_NULL, 0, 0));
    for (int index : {OEM_FIXED_FONT, ANSI_FIXED_FONT, ANSI_VAR_FONT, SYSTEM_FONT, DEVICE_DEFAULT_FONT,
                      SYSTEM_FIXED_FONT, DEFAULT_GUI_FONT}) {
      auto font = std::make_shared<Font>();
      font->logFont = StockLogFont(index);
      o[index] = AddStock(font);
    }
    const uint32_t noMasks[3] = {0, 0, 0};
    table.defaultBitmap = NewDeviceBitmap(1, 1, 1, noMasks);
    // NewDeviceBitmap has already registered the bitmap, so AddStock would give it a second
    // handle; the flag is set through the existing one instead.
    handles::Get<Bitmap>(table.defaultBitmap, handles::Kind::Bitmap)->stock = true;
  });
  return table;
}

// The GDI object behind a handle, whatever its kind.
std::shared_ptr<GdiObject> FindObject(HANDLE h) {
  // The kind is not known from the handle, so each drawing-object kind is tried in turn. A handle
  // of some other kind ends as null, which DeleteObject reports as an invalid handle.
  for (handles::Kind kind :
       {handles::Kind::Bitmap, handles::Kind::Brush, handles::Kind::Pen, handles::Kind::Font})
    if (auto object = handles::Get<GdiObject>(h, kind)) return object;
  return nullptr;
}

// Follows GetObject's convention: a null buffer asks for the size, a buffer that is too small (or
// a negative c) gets nothing and 0, and a larger one gets exactly `size` bytes.
int CopyOut(const void* record, int size, int c, LPVOID pv) {
  if (pv == nullptr) return size;
  if (c < size) return 0;
  std::memcpy(pv, record, size);
  return size;
}

int BitmapObject(const Bitmap& b, int c, LPVOID pv) {
  BITMAP bm{};
  bm.bmType = 0;
  bm.bmWidth = b.width;
  bm.bmHeight = b.height;
  bm.bmPlanes = 1;
  bm.bmBitsPixel = static_cast<WORD>(b.bitsPerPixel);
  if (b.dibSection) {
    bm.bmWidthBytes = static_cast<LONG>(b.stride);
    bm.bmBits = b.memory.get();
  } else {
    // This is the reported row size, not the stride of the memory, whose rows are DWORD-aligned.
    // Three pixels at 24 bits give (72 + 15) / 16 = 5 words, so 10 bytes, while the stored row
    // takes 12. bmBits stays null here.
    bm.bmWidthBytes = ((b.width * b.bitsPerPixel + 15) / 16) * 2;  // device bitmaps: WORD-aligned rows
  }
  // A DIB section gives its full record only to a buffer that can hold it. With 32-bit pointers
  // BITMAP is 24 bytes and DIBSECTION 84: c = 84 gets everything, c = 40 gets the BITMAP alone, c
  // = 20 gets 0. A size query answers with BITMAP's size even for a section.
  if (pv == nullptr || !b.dibSection || c < static_cast<int>(sizeof(DIBSECTION)))
    return CopyOut(&bm, sizeof bm, c, pv);
  DIBSECTION ds{};
  ds.dsBm = bm;
  ds.dsBmih = b.header;
  if (b.header.biCompression == BI_BITFIELDS) {
    ds.dsBitfields[0] = b.masks[0];
    ds.dsBitfields[1] = b.masks[1];
    ds.dsBitfields[2] = b.masks[2];
  }
  return CopyOut(&ds, sizeof ds, c, pv);
}

}  // namespace

// The range check must come first, since the array's operator[] checks nothing. Neither kind of
// null result sets the last error.
HGDIOBJ StockObject(int index) {
  if (index < 0 || index >= static_cast<int>(Stock().objects.size())) return nullptr;
  return Stock().objects[index];
}

HBITMAP DefaultBitmap() {
  return Stock().defaultBitmap;
}

}  // namespace gdi

using namespace gdi;

HGDIOBJ WINAPI GetStockObject(int i) {
  return StockObject(i);
}

BOOL WINAPI DeleteObject(HGDIOBJ ho) {
  auto object = FindObject(ho);
  if (object == nullptr) {
    SetLastError(ERROR_INVALID_HANDLE);
    return FALSE;
  }
  // Tested before the selection count, so deleting a stock object reports success even while a DC
  // has it selected.
  if (object->stock) return TRUE;
  // As documented: an object selected into a DC is not deleted and the call fails.
  if (object->selections > 0) return FALSE;
  // Takes away the handle; the memory lives until the last shared_ptr to the object goes, and
  // `object` here is one of them.
  handles::Remove(ho);
  return TRUE;
}

HBRUSH WINAPI CreateSolidBrush(COLORREF color) {
  return static_cast<HBRUSH>(handles::Add(MakeBrush(BS_SOLID, color, 0)));
}

HBRUSH WINAPI CreateHatchBrush(int iHatch, COLORREF color) {
  // HatchLine draws a diagonal cross for any value it does not list, so an index out of range has
  // to be stopped here.
  if (iHatch < HS_HORIZONTAL || iHatch > HS_DIAGCROSS) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  return static_cast<HBRUSH>(handles::Add(MakeBrush(BS_HATCHED, color, iHatch)));
}

HBRUSH WINAPI CreateBrushIndirect(const LOGBRUSH* plbrush) {
  if (plbrush == nullptr) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  switch (plbrush->lbStyle) {
    case BS_SOLID:
      return CreateSolidBrush(plbrush->lbColor);
    case BS_NULL:
      // The caller's colour and hatch are dropped, so GetObjectA later reports both as 0 for a
      // null brush.
      return static_cast<HBRUSH>(handles::Add(MakeBrush(BS_NULL, 0, 0)));
    case BS_HATCHED:
      return CreateHatchBrush(static_cast<int>(plbrush->lbHatch), plbrush->lbColor);
    default:  // pattern brushes are not provided
      SetLastError(ERROR_INVALID_PARAMETER);
      return nullptr;
  }
}

HPEN WINAPI CreatePen(int iStyle, int cWidth, COLORREF color) {
  if (iStyle != PS_SOLID && iStyle != PS_NULL) {  // styled and inside-frame pens are not provided
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  return static_cast<HPEN>(handles::Add(MakePen(iStyle, cWidth, color)));
}

HPEN WINAPI CreatePenIndirect(const LOGPEN* plpen) {
  if (plpen == nullptr) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  // LOGPEN holds the width in a POINT, of which only x counts; y is ignored, and GetObjectA
  // reports it as 0.
  return CreatePen(static_cast<int>(plpen->lopnStyle), plpen->lopnWidth.x, plpen->lopnColor);
}

// Tries the kinds in turn until one matches. Bitmaps, brushes and pens go through CopyOut, which
// refuses a short buffer; fonts do their own copying because they allow one.
int WINAPI GetObjectA(HANDLE h, int c, LPVOID pv) {
  if (auto bitmap = handles::Get<Bitmap>(h, handles::Kind::Bitmap)) return BitmapObject(*bitmap, c, pv);
  if (auto brush = handles::Get<Brush>(h, handles::Kind::Brush)) {
    LOGBRUSH lb{brush->style, brush->color, static_cast<ULONG_PTR>(brush->hatch)};
    return CopyOut(&lb, sizeof lb, c, pv);
  }
  if (auto pen = handles::Get<Pen>(h, handles::Kind::Pen)) {
    LOGPEN lp{pen->style, {pen->width, 0}, pen->color};
    return CopyOut(&lp, sizeof lp, c, pv);
  }
  if (auto font = handles::Get<Font>(h, handles::Kind::Font)) {
    // A short buffer gets the front of the LOGFONT, as on Windows.
    const int size = sizeof font->logFont;
    if (pv == nullptr) return size;
    // Limits the copy to 0..size: with a 60-byte LOGFONTA, c = 28 copies 28 bytes, c = 100 copies
    // 60 and a negative c copies none.
    const int n = std::min(std::max(c, 0), size);
    std::memcpy(pv, &font->logFont, n);
    return n;
  }
  SetLastError(ERROR_INVALID_HANDLE);
  return 0;
}
