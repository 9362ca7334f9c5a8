// screen_effects.cpp -- effects on a rectangle of the back buffer itself, after the frame is
// drawn: fire and blur filters with their fades, the pixel zooms, the mosaic and the grain.
#include <crt.h>

#include "draw/zo_draw.h"

namespace zoDraw {

namespace {

// The noise cursors of the fire and of the grain, and the fire's spark counter.
int FireNoise = 0;
int FireCount = 0;
int GrainNoise = 0;

// The next noise value under a cursor, which then moves on (to rand() % 1000 after the last).
int NextNoise(int* cursor) {
  int value = NoiseTable[*cursor];
  if (++*cursor >= 10000) *cursor = crt::rand() % 1000;
  return value;
}

// The rectangle (x, y, width, height) cut to the locked back buffer; false when nothing is left.
bool CutToBack(const PixelLock& back, int* x, int* y, int* width, int* height) {
  long long l = *x, t = *y, r = static_cast<long long>(*x) + *width, b = static_cast<long long>(*y) + *height;
  if (l < 0) l = 0;
  if (t < 0) t = 0;
  if (r > back.width) r = back.width;
  if (b > back.height) b = back.height;
  if (l >= r || t >= b) return false;
  *x = static_cast<int>(l);
  *y = static_cast<int>(t);
  *width = static_cast<int>(r - l);
  *height = static_cast<int>(b - t);
  return true;
}

// The average of the four neighbours of (k, r), lowered by 1 in the flagged channels.
WORD Average(const PixelLock& back, int px, int py, const int (&fade)[3]) {
  const BYTE* l = PixelSplitTable[back.bits[py * back.pitch + px - 1]];
  const BYTE* r = PixelSplitTable[back.bits[py * back.pitch + px + 1]];
  const BYTE* u = PixelSplitTable[back.bits[(py - 1) * back.pitch + px]];
  const BYTE* d = PixelSplitTable[back.bits[(py + 1) * back.pitch + px]];
  int v[3];
  for (int c = 0; c < 3; ++c) {
    v[c] = (l[c] + r[c] + u[c] + d[c]) >> 2;
    if (fade[c] && v[c] > 0) --v[c];
  }
  return JoinComponents(v[0], v[1], v[2]);
}

// The inner pixels of the rectangle: for the fire each pixel's average rises one row (or, as a
// spark, the pixel itself does); for the blur the average replaces the pixel in place.
int Filter(bool fire, const int (&fade)[3], int x, int y, int width, int height) {
  PixelLock back;
  if (!LockPixels(BackSurface, &back)) return 0;
  if (CutToBack(back, &x, &y, &width, &height)) {
    for (int r = 1; r < height - 1; ++r)
      for (int k = 1; k < width - 1; ++k) {
        const int px = x + k, py = y + r;
        WORD& target = back.bits[(fire ? py - 1 : py) * back.pitch + px];
        if (fire && ++FireCount >= NoiseTable[FireNoise]) {
          target = back.bits[py * back.pitch + px];
          FireCount = 0;
          NextNoise(&FireNoise);
        } else {
          target = Average(back, px, py, fade);
        }
      }
  }
  UnlockPixels(back);
  return 1;
}

// The rectangle enlarged `factor` times into internal sprite 0 and copied back to (x, y). Sparse
// zooms write only every other column of each block; the columns between keep what sprite 0 held.
int Zoom(int factor, int x, int y, int width, int height, int sparse) {
  PixelLock back, work;
  if (!LockPixels(BackSurface, &back)) return 0;
  if (!LockPixels(SpriteTable[0].surface, &work)) {
    UnlockPixels(back);
    return 0;
  }
  bool drawn = CutToBack(back, &x, &y, &width, &height);
  // What fits in the work buffer once enlarged.
  if (width > work.width / factor) width = work.width / factor;
  if (height > work.height / factor) height = work.height / factor;
  drawn = drawn && width > 0 && height > 0;
  if (drawn)
    for (int r = 0; r < height; ++r)
      for (int k = 0; k < width; ++k) {
        const WORD p = back.bits[(y + r) * back.pitch + x + k];
        for (int by = 0; by < factor; ++by) {
          WORD* block = work.bits + (factor * r + by) * work.pitch + factor * k;
          for (int bx = 0; bx < factor; bx += sparse ? 2 : 1) block[bx] = p;
        }
      }
  UnlockPixels(work);
  UnlockPixels(back);
  if (drawn) PutOpaque(x, y, 0, 0, 0, factor * width, factor * height);
  return 1;
}

int Speckle(const int (&channels)[3], int shift, int x, int y, int width, int height) {
  PixelLock back;
  if (!LockPixels(BackSurface, &back)) return 0;
  if (shift < 0) shift = 0;
  if (shift > 5) shift = 5;
  if (CutToBack(back, &x, &y, &width, &height)) {
    for (int r = 0; r < height; ++r) {
      WORD* row = back.bits + (y + r) * back.pitch + x;
      for (int k = 0; k < width; ++k) {
        const BYTE* p = PixelSplitTable[row[k]];
        int v[3] = {p[0], p[1], p[2]};
        for (int c = 0; c < 3; ++c) {
          if (!channels[c]) continue;
          v[c] += NextNoise(&GrainNoise) << shift;
          if (v[c] > 31) v[c] = 31;
        }
        row[k] = JoinComponents(v[0], v[1], v[2]);
      }
    }
  }
  UnlockPixels(back);
  return 1;
}

}  // namespace

int Fire(int x, int y, int width, int height) {
  return FireFade(0, 0, 0, x, y, width, height);
}

int FireFade(int red, int green, int blue, int x, int y, int width, int height) {
  const int fade[3] = {red != 0, green != 0, blue != 0};
  return Filter(true, fade, x, y, width, height);
}

int Blur(int x, int y, int width, int height) {
  return BlurFade(0, 0, 0, x, y, width, height);
}

int BlurFade(int red, int green, int blue, int x, int y, int width, int height) {
  const int fade[3] = {red != 0, green != 0, blue != 0};
  return Filter(false, fade, x, y, width, height);
}

int Zoom2(int x, int y, int width, int height, int sparse) {
  return Zoom(2, x, y, width, height, sparse);
}

int Zoom4(int x, int y, int width, int height, int sparse) {
  return Zoom(4, x, y, width, height, sparse);
}

// Blocks are counted from the top-left corner of the square as the screen's edges cut it.
int Mosaic(int centreX, int centreY, int radius, int blockSize) {
  if (blockSize < 1 || radius <= 0) return 1;
  PixelLock back;
  if (!LockPixels(BackSurface, &back)) return 0;
  long long l = static_cast<long long>(centreX) - radius, t = static_cast<long long>(centreY) - radius;
  long long r = static_cast<long long>(centreX) + radius, b = static_cast<long long>(centreY) + radius;
  if (l < 0) l = 0;
  if (t < 0) t = 0;
  if (r > back.width) r = back.width;
  if (b > back.height) b = back.height;
  for (long long by = t; by < b; by += blockSize)
    for (long long bx = l; bx < r; bx += blockSize) {
      const WORD colour = back.bits[by * back.pitch + bx];
      for (long long py = by; py < by + blockSize && py < b; ++py)
        for (long long px = bx; px < bx + blockSize && px < r; ++px) back.bits[py * back.pitch + px] = colour;
    }
  UnlockPixels(back);
  return 1;
}

int Grain(int shift, int x, int y, int width, int height) {
  return GrainRGB(1, 1, 1, shift, x, y, width, height);
}

int GrainRGB(int red, int green, int blue, int shift, int x, int y, int width, int height) {
  const int channels[3] = {red != 0, green != 0, blue != 0};
  return Speckle(channels, shift, x, y, width, height);
}

}  // namespace zoDraw
