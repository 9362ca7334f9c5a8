// pixels.cpp -- what the software pixel operations share: 16-bit surfaces locked for them, the
// clipping of their rectangles, and the splitting and joining of 5-bit components.
#include <cmath>
#include <cstring>

#include "draw/zo_draw.h"

namespace zoDraw {

// Locks surfaces for direct 16-bit pixel access, trims rectangles until every pixel in them
// exists, and packs or unpacks colours using the shifts and maxima in PixelInfo. A blit takes its
// pair of locks from LockBlit and gives them back through UnlockBlit. Its rectangle goes through
// ClipToScreen first, then ClipToSource and ClipToBack, which narrow the same BlitArea. A result
// of 0 from a lock or a clip means there is nothing to draw, and after a failed lock nothing is
// left locked.
int LockPixels(IDirectDrawSurface7* surface, PixelLock* lock) {
  DDSURFACEDESC2 desc;
  std::memset(&desc, 0, sizeof desc);
  desc.dwSize = sizeof desc;
  if (surface == nullptr || surface->Lock(nullptr, &desc, DDLOCK_WAIT, nullptr) != DD_OK) return 0;
  // The operations read and write 16-bit pixels only; another depth is not theirs to touch.
  if (desc.ddpfPixelFormat.dwRGBBitCount != 16) {
    surface->Unlock(nullptr);
    return 0;
  }
  lock->surface = surface;
  lock->bits = static_cast<WORD*>(desc.lpSurface);
  // lPitch counts bytes, so half of it is the step between rows in 16-bit pixels: 1280 bytes give
  // 640. It can exceed the width, so rows must be stepped by pitch.
  lock->pitch = static_cast<int>(desc.lPitch / 2);
  lock->width = static_cast<int>(desc.dwWidth);
  lock->height = static_cast<int>(desc.dwHeight);
  return 1;
}

void UnlockPixels(const PixelLock& lock) {
  lock.surface->Unlock(nullptr);
}

// Both locks or neither: when the back surface cannot be locked, the source is released before
// returning 0, so the caller unlocks only after a 1.
int LockBlit(int index, PixelLock* source, PixelLock* back) {
  if (!LockPixels(SpriteTable[index].surface, source)) return 0;
  if (!LockPixels(BackSurface, back)) {
    UnlockPixels(*source);
    return 0;
  }
  return 1;
}

void UnlockBlit(const PixelLock& source, const PixelLock& back) {
  UnlockPixels(source);
  UnlockPixels(back);
}

int ClipToScreen(int x, int y, int left, int top, int right, int bottom, BlitArea* area) {
  RECT clip;
  if (!ScreenClip(&clip)) return 0;
  // The sums are done in 64 bits, so extreme coordinates cannot overflow before they are clipped.
  const long long l = clip.left, t = clip.top, r = clip.right, b = clip.bottom;
  long long w = static_cast<long long>(right) - left, h = static_cast<long long>(bottom) - top;
  if (r < x + w) w = r - x;
  if (b < y + h) h = b - y;
  long long sx = left, sy = top, dx = x, dy = y;
  // What is cut off the left also moves the source start. With x = -10, a source of 0 to 64 and a
  // clip from 0, the width becomes 54, read from column 10 and drawn at 0.
  if (dx < l) {
    w -= l - dx;
    sx += l - dx;
    dx = l;
  }
  if (dy < t) {
    h -= t - dy;
    sy += t - dy;
    dy = t;
  }
  if (w <= 0 || h <= 0) return 0;
  area->x = static_cast<int>(dx);
  area->y = static_cast<int>(dy);
  area->left = static_cast<int>(sx);
  area->top = static_cast<int>(sy);
  area->width = static_cast<int>(w);
  area->height = static_cast<int>(h);
  return 1;
}

int ClipToSource(const PixelLock& source, BlitArea* area) {
  // A negative left shrinks the width and moves the destination right: left -5 and width 20 become
  // left 0, width 15 and x + 5.
  if (area->left < 0) {
    area->width += area->left;
    area->x -= area->left;
    area->left = 0;
  }
  if (area->top < 0) {
    area->height += area->top;
    area->y -= area->top;
    area->top = 0;
  }
  if (area->left + area->width > source.width) area->width = source.width - area->left;
  if (area->top + area->height > source.height) area->height = source.height - area->top;
  return area->width > 0 && area->height > 0;
}

// Only the right and bottom edges are tested; x and y are already at least 0 after ClipToScreen.
int ClipToBack(const PixelLock& back, BlitArea* area) {
  if (area->x + area->width > back.width) area->width = back.width - area->x;
  if (area->y + area->height > back.height) area->height = back.height - area->y;
  return area->width > 0 && area->height > 0;
}

int ScreenClip(RECT* bounds) {
  bounds->left = ClipRect[0] > 0 ? ClipRect[0] : 0;
  bounds->top = ClipRect[1] > 0 ? ClipRect[1] : 0;
  bounds->right = ClipRect[2] < ScreenWidth ? ClipRect[2] : ScreenWidth;
  bounds->bottom = ClipRect[3] < ScreenHeight ? ClipRect[3] : ScreenHeight;
  return bounds->left < bounds->right && bounds->top < bounds->bottom;
}

// Nothing is masked here, so each component must already lie in 0 to 31, the range ClampLevel
// enforces.
WORD JoinComponents(int red, int green, int blue) {
  return static_cast<WORD>(red << PixelInfo.RedShift5 | green << PixelInfo.GreenShift5 |
                           blue << PixelInfo.BlueShift5);
}

// The channels of a pixel in their own width (shift and max of the format).
DWORD ChannelOf(WORD pixel, int c) {
  switch (c) {
    case 0:
      return (pixel >> PixelInfo.RedShift) & PixelInfo.RedMax;
    case 1:
      return (pixel >> PixelInfo.GreenShift) & PixelInfo.GreenMax;
    default:
      return (pixel >> PixelInfo.BlueShift) & PixelInfo.BlueMax;
  }
}

WORD FromChannels(const int (&v)[3]) {
  const DWORD max[3] = {PixelInfo.RedMax, PixelInfo.GreenMax, PixelInfo.BlueMax};
  const WORD shift[3] = {PixelInfo.RedShift, PixelInfo.GreenShift, PixelInfo.BlueShift};
  DWORD pixel = 0;
  for (int c = 0; c < 3; ++c) {
    // The negative test comes before the cast, because a negative number turned into a DWORD would
    // be huge and clamp to the maximum instead of 0.
    DWORD value = v[c] < 0 ? 0 : static_cast<DWORD>(v[c]) > max[c] ? max[c] : static_cast<DWORD>(v[c]);
    pixel |= value << shift[c];
  }
  return static_cast<WORD>(pixel);
}

// Each channel has its own weight: 1 gives s, 0 gives d. The fraction is dropped, so 0.25 of 31
// over 0 gives 7.
WORD AlphaMix(WORD s, WORD d, const float (&alpha)[3]) {
  int v[3];
  for (int c = 0; c < 3; ++c)
    v[c] = ToPixels(alpha[c] * static_cast<float>(ChannelOf(s, c)) +
                    (1.0f - alpha[c]) * static_cast<float>(ChannelOf(d, c)));
  return FromChannels(v);
}

int ClampLevel(int level) {
  return level < 0 ? 0 : level > 31 ? 31 : level;
}

int ToPixels(double value) {
  // A float parameter of any size (or none at all) stays a number of pixels the loops can use.
  if (!(value > -1e7)) return value != value ? 0 : -10000000;
  if (value > 1e7) return 10000000;
  return static_cast<int>(value);
}

// fmod keeps the sign of the phase, so a negative remainder is lifted by limit: -10 with 360 gives
// 350. An infinite or NaN phase, or a limit not above 0, gives 0.
float WrapPhase(float phase, float limit) {
  if (!(limit > 0.0f)) return 0.0f;
  float wrapped = std::fmod(phase, limit);
  if (wrapped != wrapped) return 0.0f;
  return wrapped < 0.0f ? wrapped + limit : wrapped;
}

}  // namespace zoDraw
