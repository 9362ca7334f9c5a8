// row_blits.cpp -- special copies of a sprite built on the clipped copies, row by row: waves,
// scrolling tiles, pixelated rows, stretches, scan lines, jitter and the row accordion.
#include <crt.h>
#include <cmath>

#include "draw/zo_draw.h"
#include "system/zo_system.h"

namespace zoDraw {

namespace {

float WaveRowsPhase = 0.0f;
float WaveScrollPhase = 0.0f;
float WaveTilesPhase = 0.0f;
int RowSign = 1;
float TileOffsetX = 0.0f;
float TileOffsetY = 0.0f;
float WaveScrollOffset = 0.0f;
float WaveTilesOffset = 0.0f;
float AccordionPhase = 0.0f;

// The horizontal offset of the wave for a row: amplitude times the cosine of k degrees, k the
// row divided by the period plus the phase (the row itself plus the phase when the period is 0).
int WaveOffset(float amplitude, int period, long long row, float phase) {
  long long k =
      period != 0 ? row / period + static_cast<long long>(phase) : static_cast<long long>(phase) + row;
  return ToPixels(amplitude * std::cos(static_cast<double>(k) * TwoPi / 360.0));
}

// The rows n (0 to count - 1) drawn at y + n that can reach the clip window; the others would be
// clipped away whole.
void VisibleRows(int y, long long count, long long* first, long long* last) {
  RECT clip;
  if (!ScreenClip(&clip)) {
    *first = *last = 0;
    return;
  }
  *first = clip.top - static_cast<long long>(y);
  *last = clip.bottom - static_cast<long long>(y);
  if (*first < 0) *first = 0;
  if (*last > count) *last = count;
}

void PutRow(int x, long long y, int index, int left, long long row, int right) {
  Put(x, static_cast<int>(y), index, left, static_cast<int>(row), right, static_cast<int>(row + 1));
}

// A position moved by speed * frame time and wrapped into (-size, 0].
float ScrollTile(float offset, float speed, int size) {
  float wrapped = WrapPhase(offset + speed * zoSystem::FrameTime, static_cast<float>(size));
  return wrapped == 0.0f ? 0.0f : wrapped - static_cast<float>(size);
}

void Stretch(int x, int y, int width, int height, int index, int left, int top, int right, int bottom,
             int keyed) {
  if (width <= 0 || height <= 0) return;
  if (HardwareStretch) {
    RECT to = {x, y, x + width, y + height};
    RECT from = {left, top, right, bottom};
    if (BackSurface->Blt(&to, SpriteTable[index].surface, &from,
                         keyed ? DDBLT_KEYSRC | DDBLT_WAIT : DDBLT_WAIT, nullptr) == DDERR_SURFACELOST)
      RestoreAll();
    return;
  }
  HDC source, work;
  if (SpriteTable[index].surface->GetDC(&source) != DD_OK) return;
  if (SpriteTable[0].surface->GetDC(&work) != DD_OK) {
    SpriteTable[index].surface->ReleaseDC(source);
    return;
  }
  StretchBlt(work, 0, 0, width, height, source, left, top, right - left, bottom - top, SRCCOPY);
  SpriteTable[0].surface->ReleaseDC(work);
  SpriteTable[index].surface->ReleaseDC(source);
  if (keyed)
    Put(x, y, 0, 0, 0, width, height);
  else
    PutOpaque(x, y, 0, 0, 0, width, height);
}

}  // namespace

void WaveRows(int x, int y, float amplitude, int period, float speed, int alternate, int index, int left,
              int top, int right, int bottom) {
  const long long count = static_cast<long long>(bottom) - top;
  long long first, last;
  VisibleRows(y, count, &first, &last);
  for (long long n = first; n < last; ++n) {
    int offset = WaveOffset(amplitude, period, top + n, WaveRowsPhase);
    // The sign flips on every row, drawn or clipped away.
    if (alternate && ((n & 1) ? -RowSign : RowSign) < 0) offset = -offset;
    PutRow(x + offset, y + n, index, left, top + n, right);
  }
  if (alternate && count > 0 && (count & 1)) RowSign = -RowSign;
  WaveRowsPhase = WrapPhase(WaveRowsPhase + speed * zoSystem::FrameTime, 360.0f);
}

void TileScroll(float xSpeed, float ySpeed, int index, int left, int top, int right, int bottom) {
  const int tileWidth = right - left, tileHeight = bottom - top;
  if (tileWidth <= 0 || tileHeight <= 0) return;
  const int across = ScreenWidth / tileWidth + 2, down = ScreenHeight / tileHeight + 2;
  const int ox = static_cast<int>(TileOffsetX), oy = static_cast<int>(TileOffsetY);
  for (int j = 0; j < down; ++j)
    for (int i = 0; i < across; ++i)
      Put(ox + i * tileWidth, oy + j * tileHeight, index, left, top, right, bottom);
  TileOffsetX = ScrollTile(TileOffsetX, xSpeed, tileWidth);
  TileOffsetY = ScrollTile(TileOffsetY, ySpeed, tileHeight);
}

void WaveScroll(int x, int y, float amplitude, int period, float waveSpeed, float scrollSpeed, int index,
                int left, int top, int right, int bottom) {
  const long long height = static_cast<long long>(bottom) - top;
  if (height <= 0) return;
  long long first, last;
  VisibleRows(y, height, &first, &last);
  const long long scroll = static_cast<long long>(WaveScrollOffset);
  for (long long n = first; n < last; ++n) {
    int offset = WaveOffset(amplitude, period, top + n, WaveScrollPhase);
    PutRow(x + offset, y + n, index, left, top + (n + scroll) % height, right);
  }
  WaveScrollPhase = WrapPhase(WaveScrollPhase + waveSpeed * zoSystem::FrameTime, 360.0f);
  WaveScrollOffset =
      WrapPhase(WaveScrollOffset + scrollSpeed * zoSystem::FrameTime, static_cast<float>(height));
}

// The rows firstRow to lastRow - 1 of the screen, each the scrolled source row repeated across
// in tile-wide steps, shifted left by the amplitude less the wave's offset.
void WaveTiles(int firstRow, int lastRow, float amplitude, int period, float waveSpeed, float scrollSpeed,
               int index, int left, int top, int right, int bottom) {
  const long long tileWidth = static_cast<long long>(right) - left,
                  height = static_cast<long long>(bottom) - top;
  if (tileWidth <= 0 || height <= 0) return;
  long long first, last;
  VisibleRows(firstRow, static_cast<long long>(lastRow) - firstRow, &first, &last);
  const long long scroll = static_cast<long long>(WaveTilesOffset);
  for (long long n = first; n < last; ++n) {
    const long long row = firstRow + n;
    long long shift = WaveOffset(amplitude, period, row, WaveTilesPhase) - ToPixels(amplitude);
    // Tiles wholly left of the screen are skipped.
    if (shift <= -tileWidth) shift += (-shift / tileWidth) * tileWidth;
    if (shift <= -tileWidth) shift += tileWidth;
    for (long long at = shift; at < ScreenWidth; at += tileWidth)
      PutRow(static_cast<int>(at), row, index, left, top + (n + scroll) % height, right);
  }
  WaveTilesPhase = WrapPhase(WaveTilesPhase + waveSpeed * zoSystem::FrameTime, 360.0f);
  WaveTilesOffset =
      WrapPhase(WaveTilesOffset + scrollSpeed * zoSystem::FrameTime, static_cast<float>(height));
}

void PixelateRows(int x, int y, int step, int index, int left, int top, int right, int bottom) {
  if (step < 1) return;
  long long first, last;
  VisibleRows(y, static_cast<long long>(bottom) - top, &first, &last);
  for (long long n = first; n < last; ++n) PutRow(x, y + n, index, left, top + n / step * step, right);
}

void StretchPut(int x, int y, int width, int height, int index, int left, int top, int right, int bottom) {
  Stretch(x, y, width, height, index, left, top, right, bottom, 1);
}

void StretchPutOpaque(int x, int y, int width, int height, int index, int left, int top, int right,
                      int bottom) {
  Stretch(x, y, width, height, index, left, top, right, bottom, 0);
}

// step > 0: every step-th row from top + step; step < 0: rows apart by random gaps of 1 to -step.
void Scanlines(int x, int y, int step, int index, int left, int top, int right, int bottom) {
  if (step == 0) return;
  long long first, last;
  VisibleRows(y, static_cast<long long>(bottom) - top, &first, &last);
  if (step > 0) {
    long long n = first < step ? step : first + (step - first % step) % step;
    for (; n < last; n += step) PutRow(x, y + n, index, left, top + n, right);
    return;
  }
  // The gaps are random: they may as well start where the rows become visible.
  const long long widest = -static_cast<long long>(step);
  for (long long n = first + crt::rand() % widest + 1; n < last; n += crt::rand() % widest + 1)
    PutRow(x, y + n, index, left, top + n, right);
}

void JitterRows(int x, int y, int amplitude, int index, int left, int top, int right, int bottom) {
  if (amplitude <= 0) {
    Put(x, y, index, left, top, right, bottom);
    return;
  }
  long long first, last;
  VisibleRows(y, static_cast<long long>(bottom) - top, &first, &last);
  const long long span = 2 * static_cast<long long>(amplitude);
  for (long long n = first; n < last; ++n)
    PutRow(static_cast<int>(x + crt::rand() % span - amplitude), y + n, index, left, top + n, right);
}

// Source row n fills the destination rows from the end of row n - 1 up to e, where e follows a
// cosine over the rectangle's height, so the picture folds and unfolds like an accordion.
void RowAccordion(int x, int y, int forward, float speed, int index, int left, int top, int right,
                  int bottom) {
  const int height = bottom - top;
  if (height < 2) return;
  const int half = height / 2;
  long long end = -1;
  for (int n = 0; n < height; ++n) {
    long long e = ToPixels(half + std::cos((AccordionPhase + n) * TwoPi / (height - 1)) * half);
    for (long long row = end + 1; row <= e; ++row)
      PutOpaque(x, static_cast<int>(y + row), index, left, top + n, right, top + n + 1);
    end = e;
  }
  float moved =
      forward ? AccordionPhase + speed * zoSystem::FrameTime : AccordionPhase - speed * zoSystem::FrameTime;
  AccordionPhase = WrapPhase(moved, static_cast<float>(height));
}

}  // namespace zoDraw
