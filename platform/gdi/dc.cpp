// dc.cpp -- device contexts: memory DCs, DCs on outside targets, object selection, colours, modes
// and device capabilities.
#include "gdi/dc.h"

#include <windows.h>

namespace gdi {
namespace {

// One Device for the whole process. DCs copy it when they are made, so a later SetScreenDevice
// does not reach those that already exist.
Device& Screen() {
  static Device screen{1024, 768, 32, 0xFF0000, 0x00FF00, 0x0000FF};
  return screen;
}

// Puts an object into a slot and returns the handle that was there, keeping the selection counts
// of both in step. `object` must not be null. Counting the new one up before the old one down
// leaves the count unchanged when both are the same object.
template <typename T>
HGDIOBJ Swap(Selected<T>& slot, HGDIOBJ handle, std::shared_ptr<T> object) {
  ++object->selections;
  Selected<T> old = std::move(slot);
  slot.handle = handle;
  slot.object = std::move(object);
  if (old.object) --old.object->selections;
  return old.handle;
}

// Undoes a selection without putting another in its place. The slot may be empty, as the bitmap
// slot of a target DC is.
template <typename T>
void Release(Selected<T>& slot) {
  if (slot.object) --slot.object->selections;
  slot = Selected<T>();
}

// The handle must name a live object of the given kind, because Swap uses the object without a
// test.
template <typename T>
void SelectStock(Selected<T>& slot, HGDIOBJ handle, handles::Kind kind) {
  Swap(slot, handle, handles::Get<T>(handle, kind));
}

// Only memory DCs get a bitmap here. A DC made with memory false has nothing to draw into until
// its target is set.
std::shared_ptr<DC> NewDC(bool memory, const Device& device) {
  auto dc = std::make_shared<DC>();
  dc->memory = memory;
  dc->device = device;
  SelectStock(dc->brush, StockObject(WHITE_BRUSH), handles::Kind::Brush);
  SelectStock(dc->pen, StockObject(BLACK_PEN), handles::Kind::Pen);
  SelectStock(dc->font, StockObject(SYSTEM_FONT), handles::Kind::Font);
  if (memory) SelectStock(dc->bitmap, DefaultBitmap(), handles::Kind::Bitmap);
  return dc;
}

}  // namespace

Device ScreenDevice() {
  return Screen();
}

void SetScreenDevice(const Device& device) {
  Screen() = device;
}

// Lowers the selection counts, so a bitmap held by this DC can be selected into another. It runs
// when the last shared pointer goes, which may be after the handle is removed.
DC::~DC() {
  Release(bitmap);
  Release(brush);
  Release(pen);
  Release(font);
}

// For a memory DC the bitmap is there from NewDC on, and SelectObject only replaces it, so it is
// used without a null test.
bool DC::Pixels(Surface* surface) const {
  if (memory) {
    *surface = bitmap.object->Pixels();
    return true;
  }
  return target != nullptr && target->Pixels(surface);
}

std::shared_ptr<DC> FindDC(HDC hdc) {
  auto dc = handles::Get<DC>(hdc, handles::Kind::DC);
  if (dc == nullptr) SetLastError(ERROR_INVALID_HANDLE);
  return dc;
}

HDC CreateTargetDC(std::shared_ptr<Target> target, const Device& device) {
  auto dc = NewDC(false, device);
  dc->target = std::move(target);
  return static_cast<HDC>(handles::Add(dc));
}

BOOL ReleaseTargetDC(HDC hdc) {
  auto dc = FindDC(hdc);
  // Memory DCs are refused here just as DeleteDC refuses target DCs: each kind has one way out.
  if (dc == nullptr || dc->memory) return FALSE;
  return handles::Remove(hdc) ? TRUE : FALSE;
}

}  // namespace gdi

using namespace gdi;

// A null handle means the screen. Only the device description is taken from the other DC; colours,
// position and selected objects start from their defaults.
HDC WINAPI CreateCompatibleDC(HDC hdc) {
  Device device = ScreenDevice();
  if (hdc != nullptr) {
    auto other = FindDC(hdc);
    if (other == nullptr) return nullptr;
    device = other->device;
  }
  return static_cast<HDC>(handles::Add(NewDC(true, device)));
}

BOOL WINAPI DeleteDC(HDC hdc) {
  auto dc = FindDC(hdc);
  // DCs on windows and surfaces go back through their own release calls.
  if (dc == nullptr || !dc->memory) return FALSE;
  // The local pointer keeps the DC alive until the return, even though its handle is already gone.
  handles::Remove(hdc);
  return TRUE;
}

// Tries the handle as each kind in turn and swaps it into the matching slot. The previous handle
// is returned so that the caller can select it back later.
HGDIOBJ WINAPI SelectObject(HDC hdc, HGDIOBJ h) {
  auto dc = FindDC(hdc);
  if (dc == nullptr) return nullptr;
  if (auto brush = handles::Get<Brush>(h, handles::Kind::Brush)) return Swap(dc->brush, h, brush);
  if (auto pen = handles::Get<Pen>(h, handles::Kind::Pen)) return Swap(dc->pen, h, pen);
  if (auto font = handles::Get<Font>(h, handles::Kind::Font)) return Swap(dc->font, h, font);
  if (auto bitmap = handles::Get<Bitmap>(h, handles::Kind::Bitmap)) {
    // Bitmaps go into memory DCs only, and into one DC at a time (the stock one excepted).
    if (!dc->memory) return nullptr;
    // Has to come before the next test: a bitmap already in this DC has a selection count of at
    // least 1 and would otherwise be refused.
    if (h == dc->bitmap.handle) return h;
    if (!bitmap->stock && bitmap->selections > 0) return nullptr;
    return Swap(dc->bitmap, h, bitmap);
  }
  SetLastError(ERROR_INVALID_HANDLE);
  return nullptr;
}

DWORD WINAPI GetObjectType(HGDIOBJ h) {
  // DCs are asked first because their type depends on the object itself; the other kinds map
  // straight to one constant.
  if (auto dc = handles::Get<DC>(h, handles::Kind::DC)) return dc->memory ? OBJ_MEMDC : OBJ_DC;
  const struct {
    handles::Kind kind;
    DWORD type;
  } kinds[] = {{handles::Kind::Pen, OBJ_PEN},
               {handles::Kind::Brush, OBJ_BRUSH},
               {handles::Kind::Font, OBJ_FONT},
               {handles::Kind::Bitmap, OBJ_BITMAP}};
  for (const auto& k : kinds)
    if (handles::Find(h, k.kind) != nullptr) return k.type;
  SetLastError(ERROR_INVALID_HANDLE);
  return 0;
}

// A DC that draws into a window or a surface has no bitmap of its own selected: it answers the
// stock one that memory DCs start with. There are no palettes.
HGDIOBJ WINAPI GetCurrentObject(HDC hdc, UINT type) {
  auto dc = FindDC(hdc);
  if (dc == nullptr) return nullptr;
  switch (type) {
    case OBJ_PEN:
      return dc->pen.handle;
    case OBJ_BRUSH:
      return dc->brush.handle;
    case OBJ_FONT:
      return dc->font.handle;
    case OBJ_BITMAP:
      return dc->memory ? dc->bitmap.handle : DefaultBitmap();
    default:
      SetLastError(ERROR_INVALID_PARAMETER);
      return nullptr;
  }
}

// GDI draws before each call returns: there is nothing to flush.
BOOL WINAPI GdiFlush() {
  return TRUE;
}

// Besides text, this colour is what 0 bits become when a blit turns a monochrome source into
// colour. It is stored as given and matched to a pixel format only on use.
COLORREF WINAPI SetTextColor(HDC hdc, COLORREF color) {
  auto dc = FindDC(hdc);
  if (dc == nullptr) return CLR_INVALID;
  COLORREF old = dc->textColor;
  dc->textColor = color;
  return old;
}

COLORREF WINAPI GetTextColor(HDC hdc) {
  auto dc = FindDC(hdc);
  return dc == nullptr ? CLR_INVALID : dc->textColor;
}

// Blits use it both ways: 1 bits of a monochrome source take the destination DC's background
// colour, and source pixels of the source DC's background colour become 1 in a monochrome
// destination.
COLORREF WINAPI SetBkColor(HDC hdc, COLORREF color) {
  auto dc = FindDC(hdc);
  if (dc == nullptr) return CLR_INVALID;
  COLORREF old = dc->bkColor;
  dc->bkColor = color;
  return old;
}

COLORREF WINAPI GetBkColor(HDC hdc) {
  auto dc = FindDC(hdc);
  return dc == nullptr ? CLR_INVALID : dc->bkColor;
}

int WINAPI SetBkMode(HDC hdc, int mode) {
  auto dc = FindDC(hdc);
  if (dc == nullptr) return 0;
  // Checked before anything is stored, so a bad mode leaves the old one in force. 0 can mean
  // failure because neither valid mode is 0.
  if (mode != OPAQUE && mode != TRANSPARENT) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  int old = dc->bkMode;
  dc->bkMode = mode;
  return old;
}

int WINAPI GetBkMode(HDC hdc) {
  auto dc = FindDC(hdc);
  return dc == nullptr ? 0 : dc->bkMode;
}

BOOL WINAPI MoveToEx(HDC hdc, int x, int y, LPPOINT lppt) {
  auto dc = FindDC(hdc);
  if (dc == nullptr) return FALSE;
  // The old position is handed out before it is replaced; a null pointer just means the caller
  // does not want it.
  if (lppt != nullptr) *lppt = dc->position;
  dc->position = {x, y};
  return TRUE;
}

BOOL WINAPI GetCurrentPositionEx(HDC hdc, LPPOINT lppt) {
  auto dc = FindDC(hdc);
  if (dc == nullptr || lppt == nullptr) return FALSE;
  *lppt = dc->position;
  return TRUE;
}

int WINAPI GetDeviceCaps(HDC hdc, int index) {
  auto dc = FindDC(hdc);
  if (dc == nullptr) return 0;
  // A memory DC answers for the device it is compatible with, not for its bitmap.
  // Devices hold 16, 24 or 32 bits per pixel: none has a palette.
  const Device& d = dc->device;
  switch (index) {
    case TECHNOLOGY:
      return DT_RASDISPLAY;
    case HORZSIZE:
      // 25.4 / 96 written in whole numbers: 1024 pixels give 270 mm and 768 give 203, fractions
      // dropped.
      return d.width * 254 / 960;  // millimetres at 96 pixels per inch
    case VERTSIZE:
      return d.height * 254 / 960;
    case HORZRES:
      return d.width;
    case VERTRES:
      return d.height;
    case BITSPIXEL:
      return d.reportedBitsPerPixel != 0 ? d.reportedBitsPerPixel : d.bitsPerPixel;
    case PLANES:
      return 1;
    case NUMBRUSHES:
    case NUMPENS:
    case NUMCOLORS:
      return -1;
    case ASPECTX:
    case ASPECTY:
      return 36;
    case ASPECTXY:
      // The diagonal of a 36 by 36 pixel: 36 times the square root of 2 is about 50.9.
      return 51;
    case LOGPIXELSX:
    case LOGPIXELSY:
      return 96;
    case RASTERCAPS:
      return RC_BITBLT | RC_BITMAP64 | RC_GDI20_OUTPUT | RC_DI_BITMAP | RC_DIBTODEV | RC_BIGFONT |
             RC_STRETCHBLT | RC_STRETCHDIB;
    default:
      // An unknown index answers 0 and sets no error.
      return 0;
  }
}
