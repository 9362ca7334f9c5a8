// dc.h -- device contexts: what a DC draws into and the drawing state it keeps.
#pragma once

#include <windows.h>

#include <memory>

#include "gdi/objects.h"
#include "gdi/surface.h"
#include "kernel/handles.h"

namespace gdi {

// The device behind a DC: what GetDeviceCaps reports and the format CreateCompatibleBitmap gives.
// 16, 24 or 32 bits per pixel; the masks describe 16 and 32 bits.
struct Device {
  int width = 0;
  int height = 0;
  int bitsPerPixel = 32;
  uint32_t redMask = 0xFF0000;
  uint32_t greenMask = 0x00FF00;
  uint32_t blueMask = 0x0000FF;
  // What BITSPIXEL answers when it is not bitsPerPixel (a desktop of a depth GDI draws in 32 bits);
  // 0 when it is.
  int reportedBitsPerPixel = 0;
};

// The screen as GDI sees it; the display keeps it current (desktop start-up, display mode
// changes). Until it is told, GDI assumes a 1024 x 768 screen of 32 bits per pixel.
Device ScreenDevice();
void SetScreenDevice(const Device& device);

template <typename T>
struct Selected {
  HGDIOBJ handle = nullptr;
  std::shared_ptr<T> object;
};

struct DC : handles::Object {
  DC() : handles::Object(handles::Kind::DC) {}
  ~DC() override;

  // A memory DC draws into its selected bitmap; any other DC into its target.
  bool memory = false;
  Device device;
  std::shared_ptr<Target> target;

  Selected<Bitmap> bitmap;
  Selected<Brush> brush;
  Selected<Pen> pen;
  Selected<Font> font;

  COLORREF textColor = RGB(0, 0, 0);
  COLORREF bkColor = RGB(255, 255, 255);
  int bkMode = OPAQUE;
  POINT position{0, 0};

  // The pixels to draw into; false when there are none.
  bool Pixels(Surface* surface) const;
};

// The DC behind a handle, or null (with ERROR_INVALID_HANDLE set).
std::shared_ptr<DC> FindDC(HDC hdc);

// A DC on a target that GDI does not own (window surfaces, DirectDraw surfaces), with the stock
// objects selected. Released with ReleaseTargetDC, never DeleteDC.
HDC CreateTargetDC(std::shared_ptr<Target> target, const Device& device);
BOOL ReleaseTargetDC(HDC hdc);

}  // namespace gdi
