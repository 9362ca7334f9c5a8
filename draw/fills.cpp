// fills.cpp -- colour fills on the back buffer, GDI drawing through its device context,
// capture into a sprite, the text shortcuts and the frame-rate meter.
#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "draw/zo_draw.h"
#include "system/zo_system.h"
#include "text/zo_text.h"

namespace zoDraw {

// Fills go to the surface as colour blits through one helper and take raw display pixels, while
// lines, shapes and single pixels go through GDI on the back buffer's device context and take
// COLORREF values. The GDI functions that draw share one order: get the context, select, draw,
// restore, delete, release. The frame meter keeps its count and rates in the globals below, and
// drawing it also counts the frame, so it belongs once in each frame.
int FrameCount = 0;
float FrameRate = 0.0f;
float FrameRateMax = 0.0f;
// Starts above the highest rate CountFrame can compute, 999 / 2 = 499.5, so the first non-zero
// rate replaces it.
float FrameRateMin = 999.9f;
DWORD FrameRateNextUpdate = timeGetTime();

namespace {

char MeterText[256];

// The right and bottom edges are exclusive, as in any RECT. DDBLT_WAIT makes the call wait while
// the blitter is busy instead of returning at once.
HRESULT Fill(IDirectDrawSurface7* surface, int left, int top, int right, int bottom, DWORD pixel) {
  DDBLTFX fx;
  std::memset(&fx, 0, sizeof fx);
  fx.dwSize = sizeof fx;
  fx.dwFillColor = pixel;
  RECT area = {left, top, right, bottom};
  return surface->Blt(&area, nullptr, nullptr, DDBLT_COLORFILL | DDBLT_WAIT, &fx);
}

HPEN MakePen(COLORREF colour, int width) {
  return CreatePen(PS_SOLID, width, colour);
}

}  // namespace

HRESULT Clear() {
  return Fill(BackSurface, 0, 0, ScreenWidth, ScreenHeight, 0);
}

// Zero is the value the software blits skip in a source, so a cleared sprite draws nothing through
// them.
HRESULT ClearObject(int index) {
  const SpriteObject& sprite = SpriteTable[index];
  return Fill(sprite.surface, 0, 0, sprite.width, sprite.height, 0);
}

HRESULT ClearRect(int left, int top, int right, int bottom) {
  return Fill(BackSurface, left, top, right, bottom, 0);
}

// Draws four strips one pixel thick inside the exclusive right and bottom: with left 10 and right
// 20 the side strips are columns 10 and 19. The result is that of the right strip.
HRESULT FrameRect(int left, int top, int right, int bottom) {
  Fill(BackSurface, left, top, right, top + 1, 0);
  Fill(BackSurface, left, bottom - 1, right, bottom, 0);
  Fill(BackSurface, left, top, left + 1, bottom, 0);
  return Fill(BackSurface, right - 1, top, right, bottom, 0);
}

HRESULT White() {
  return Fill(BackSurface, 0, 0, ScreenWidth, ScreenHeight, PixelInfo.White);
}

HRESULT WhiteRect(int left, int top, int right, int bottom) {
  return Fill(BackSurface, left, top, right, bottom, PixelInfo.White);
}

HRESULT FillRect(int left, int top, int right, int bottom, DWORD pixel) {
  return Fill(BackSurface, left, top, right, bottom, pixel & 0xFFFF);
}

HRESULT Line(int x1, int y1, int x2, int y2, COLORREF colour, int width) {
  HDC dc;
  // The surface stays locked until ReleaseDC, so no blit to it may come between the two calls.
  HRESULT hr = BackSurface->GetDC(&dc);
  if (FAILED(hr)) return hr;
  HPEN pen = MakePen(colour, width);
  HGDIOBJ oldPen = SelectObject(dc, pen);
  MoveToEx(dc, x1, y1, nullptr);
  LineTo(dc, x2, y2);
  // GDI does not delete a pen that is still selected, so the old one goes back first.
  SelectObject(dc, oldPen);
  DeleteObject(pen);
  return BackSurface->ReleaseDC(dc);
}

HRESULT Box(int left, int top, int right, int bottom, COLORREF fill, COLORREF penColour, int width) {
  HDC dc;
  HRESULT hr = BackSurface->GetDC(&dc);
  if (FAILED(hr)) return hr;
  LOGBRUSH style = {BS_SOLID, fill, 0};
  HBRUSH brush = CreateBrushIndirect(&style);
  HPEN pen = MakePen(penColour, width);
  HGDIOBJ oldBrush = SelectObject(dc, brush);
  HGDIOBJ oldPen = SelectObject(dc, pen);
  ::Rectangle(dc, left, top, right, bottom);
  SelectObject(dc, oldPen);
  SelectObject(dc, oldBrush);
  DeleteObject(pen);
  DeleteObject(brush);
  return BackSurface->ReleaseDC(dc);
}

HRESULT Polygon(const POINT* points, int count, COLORREF colour, COLORREF background, int width, int mode) {
  HDC dc;
  HRESULT hr = BackSurface->GetDC(&dc);
  if (FAILED(hr)) return hr;
  LOGBRUSH style;
  // Mode 0 draws the outline alone; the others hatch the inside in the pen's colour. Mode 2 lets
  // the picture show between the hatch lines, and other values fill the gaps with `background`.
  if (mode == 0) {
    style = {BS_HOLLOW, 0, 0};
  } else {
    style = {BS_HATCHED, colour, HS_DIAGCROSS};
    if (mode == 2)
      SetBkMode(dc, TRANSPARENT);
    else
      SetBkColor(dc, background);
  }
  HBRUSH brush = CreateBrushIndirect(&style);
  HPEN pen = MakePen(colour, width);
  HGDIOBJ oldBrush = SelectObject(dc, brush);
  HGDIOBJ oldPen = SelectObject(dc, pen);
  ::Polygon(dc, points, count);
  SelectObject(dc, oldPen);
  SelectObject(dc, oldBrush);
  DeleteObject(pen);
  DeleteObject(brush);
  return BackSurface->ReleaseDC(dc);
}

// PolyBezier needs a start point plus three for each curve, so `count` is 4 for one curve and 7
// for two.
HRESULT Bezier(const POINT* points, int count, COLORREF colour, int width) {
  HDC dc;
  HRESULT hr = BackSurface->GetDC(&dc);
  if (FAILED(hr)) return hr;
  HPEN pen = MakePen(colour, width);
  HGDIOBJ oldPen = SelectObject(dc, pen);
  PolyBezier(dc, points, count);
  SelectObject(dc, oldPen);
  DeleteObject(pen);
  return BackSurface->ReleaseDC(dc);
}

HRESULT SetPixel(int x, int y, COLORREF colour) {
  HDC dc;
  HRESULT hr = BackSurface->GetDC(&dc);
  if (FAILED(hr)) return hr;
  ::SetPixel(dc, x, y, colour);
  return BackSurface->ReleaseDC(dc);
}

// Inverting the same area a second time restores it.
HRESULT Invert(int left, int top, int right, int bottom) {
  HDC dc;
  HRESULT hr = BackSurface->GetDC(&dc);
  if (FAILED(hr)) return hr;
  RECT area = {left, top, right, bottom};
  InvertRect(dc, &area);
  return BackSurface->ReleaseDC(dc);
}

void GetPixel(int x, int y, int* red, int* green, int* blue) {
  HDC dc;
  // Stays black when no device context can be had, so the outputs are set either way. A point
  // outside the context gives CLR_INVALID, which splits into 255, 255, 255.
  COLORREF colour = 0;
  if (SUCCEEDED(BackSurface->GetDC(&dc))) {
    colour = ::GetPixel(dc, x, y);
    BackSurface->ReleaseDC(dc);
  }
  *red = GetRValue(colour);
  *green = GetGValue(colour);
  *blue = GetBValue(colour);
}

void Capture(int index, int left, int top, int right, int bottom) {
  RECT area = {left, top, right, bottom};
  // The area lands at the sprite's top left corner unscaled, zero pixels included. After a lost
  // surface the copy is not repeated in this call.
  if (SpriteTable[index].surface->BltFast(0, 0, BackSurface, &area, DDBLTFAST_NOCOLORKEY | DDBLTFAST_WAIT) ==
      DDERR_SURFACELOST)
    RestoreAll();
}

void Print(int x, int y, const char* text) {
  zoText::SetFont(1, 12, 0, 0, 0, 0);
  zoText::SetColor(RGB(255, 255, 255), RGB(0, 0, 128), 0);
  zoText::Print(x, y, text);
  zoText::EndFont();
}

void PrintF(int x, int y, const char* format, ...) {
  char text[256];
  va_list args;
  va_start(args, format);
  // Longer output is cut to 255 characters and still ends in a NUL.
  std::vsnprintf(text, sizeof text, format, args);
  va_end(args);
  zoSystem::CutText(text, sizeof text - 1);
  Print(x, y, text);
}

void CountFrame() {
  if (timeGetTime() >= FrameRateNextUpdate) {
    // The interval is two seconds, so 120 counted frames give 60.0.
    FrameRate = FrameCount / 2.0f;
    if (FrameRate > FrameRateMax) FrameRateMax = FrameRate;
    // The first call normally finds the interval already over with no frames counted; that zero
    // must not become the minimum.
    if (FrameRate > 0.0f && FrameRate < FrameRateMin) FrameRateMin = FrameRate;
    FrameRateNextUpdate = timeGetTime() + 2000;
    FrameCount = 0;
  }
  // Comes after the reset, so the frame that closes an interval counts towards the next one.
  FrameCount += 1;
  if (FrameCount > 999) FrameCount = 999;
}

void ShowFrameRate() {
  CountFrame();
  std::snprintf(MeterText, sizeof MeterText, "%3.1f fps ( max %3.1f / min %3.1f )", FrameRate, FrameRateMax,
                FrameRateMin);
  Print(0, 0, MeterText);
}

}  // namespace zoDraw
