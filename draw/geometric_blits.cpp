// geometric_blits.cpp -- software copies of a sprite that move its pixels: rotations and zooms,
// the ripple, the tunnel map and the glow.
#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "draw/zo_draw.h"
#include "system/zo_system.h"

namespace zoDraw {

namespace {

// The tunnel map: two offsets into the texture for every pixel of the map area.
constexpr int TunnelCapacity = 1024 * 768;
WORD TunnelOffsets[TunnelCapacity][2];
int TunnelWidth = 0;
int TunnelHeight = 0;
int TunnelTextureSize = 0;

int GlowNoise = 0;

constexpr int MaxTurnSize = 65536;

long long FloorDiv(long long a, long long b) {
  long long q = a / b;
  return (a % b != 0 && (a < 0) != (b < 0)) ? q - 1 : q;
}

// An angle in degrees as an index of SineTable's first 360 entries.
int Degrees(long long angle) {
  long long a = angle % 360;
  return static_cast<int>(a < 0 ? a + 360 : a);
}

// The part of a w x h area at (x, y) that may be drawn: ClipRect on the screen, and the back
// buffer as it is locked.
bool DestinationBounds(int x, int y, int width, int height, const PixelLock& back, RECT* bounds) {
  RECT clip;
  if (!ScreenClip(&clip)) return false;
  long long l = x, t = y, r = static_cast<long long>(x) + width, b = static_cast<long long>(y) + height;
  if (l < clip.left) l = clip.left;
  if (t < clip.top) t = clip.top;
  if (r > clip.right) r = clip.right;
  if (b > clip.bottom) b = clip.bottom;
  if (r > back.width) r = back.width;
  if (b > back.height) b = back.height;
  if (l >= r || t >= b) return false;
  *bounds = {static_cast<LONG>(l), static_cast<LONG>(t), static_cast<LONG>(r), static_cast<LONG>(b)};
  return true;
}

// Fills the width x height area at (x, y) with the source rectangle turned by `angle` degrees
// about its centre and zoomed, each destination point mapped back into the source (pixel centres
// in doubled coordinates, SineTable's fixed point of 360). Points that fall outside the rectangle
// are left alone unless `tiled` repeats it; `mix` makes the new pixel from source and back buffer.
template <typename Mix>
int Turn(int x, int y, int width, int height, int angle, float zoom, bool tiled, int index, int left, int top,
         int right, int bottom, Mix mix) {
  const long long sw = static_cast<long long>(right) - left, sh = static_cast<long long>(bottom) - top;
  // Areas larger than any screen are not drawn: their fixed-point products would not fit.
  if (sw <= 0 || sh <= 0 || width <= 0 || height <= 0 || width > MaxTurnSize || height > MaxTurnSize ||
      !(zoom > 0.0f))
    return 1;
  // The inverse zoom in 16.16 fixed point, kept where the products cannot overflow.
  double inverse = 65536.0 / zoom;
  long long unzoom = inverse > 4294967296.0 ? 4294967296LL
                     : inverse < 1.0        ? 1
                                            : static_cast<long long>(inverse);
  const int a = Degrees(angle);
  const long long cosine = SineTable[a + 90], sine = SineTable[a];
  PixelLock source, back;
  if (!LockBlit(index, &source, &back)) return 0;
  RECT bounds;
  if (DestinationBounds(x, y, width, height, back, &bounds)) {
    for (long long j = bounds.top; j < bounds.bottom; ++j) {
      const long long dy = 2 * (j - y) + 1 - height;
      WORD* d = back.bits + j * back.pitch;
      for (long long i = bounds.left; i < bounds.right; ++i) {
        const long long dx = 2 * (i - x) + 1 - width;
        long long u = ((dx * cosine + dy * sine) * unzoom) >> 16;
        long long v = ((dy * cosine - dx * sine) * unzoom) >> 16;
        long long su = FloorDiv(u + sw * 360, 720), sv = FloorDiv(v + sh * 360, 720);
        if (tiled) {
          su = std::llabs(su) % sw;
          sv = std::llabs(sv) % sh;
        } else if (su < 0 || su >= sw || sv < 0 || sv >= sh) {
          continue;
        }
        const long long sx = left + su, sy = top + sv;
        if (sx < 0 || sx >= source.width || sy < 0 || sy >= source.height) continue;
        const WORD s = source.bits[sy * source.pitch + sx];
        if (s != 0) d[i] = mix(s, d[i]);
      }
    }
  }
  UnlockBlit(source, back);
  return 1;
}

WORD Copy(WORD s, WORD) {
  return s;
}

// Adds 5-bit amounts to the back-buffer pixel at (px, py) when it may be drawn, capping each at 31.
void AddGlow(const PixelLock& back, const RECT& bounds, long long px, long long py, const int (&amount)[3]) {
  if (px < bounds.left || px >= bounds.right || py < bounds.top || py >= bounds.bottom) return;
  WORD& d = back.bits[py * back.pitch + px];
  const BYTE* p = PixelSplitTable[d];
  int v[3];
  for (int c = 0; c < 3; ++c) {
    v[c] = p[c] + (amount[c] > 0 ? amount[c] : 0);
    if (v[c] > 31) v[c] = 31;
  }
  d = JoinComponents(v[0], v[1], v[2]);
}

}  // namespace

int Rotate(int x, int y, int width, int height, int angle, int index, int left, int top, int right,
           int bottom) {
  return Turn(x, y, width, height, angle, 1.0f, false, index, left, top, right, bottom, Copy);
}

int RotateTiled(int x, int y, int width, int height, int angle, int index, int left, int top, int right,
                int bottom) {
  return Turn(x, y, width, height, angle, 1.0f, true, index, left, top, right, bottom, Copy);
}

int RotateZoom(int x, int y, int width, int height, int angle, float zoom, int index, int left, int top,
               int right, int bottom) {
  return Turn(x, y, width, height, angle, zoom, false, index, left, top, right, bottom, Copy);
}

int RotateZoomTiled(int x, int y, int width, int height, int angle, float zoom, int index, int left, int top,
                    int right, int bottom) {
  return Turn(x, y, width, height, angle, zoom, true, index, left, top, right, bottom, Copy);
}

// The blend factors are the source's weight in each channel, as in AlphaBlendRGB.
int RotateZoomBlend(int x, int y, int width, int height, int angle, float zoom, float red, float green,
                    float blue, int index, int left, int top, int right, int bottom) {
  const float alpha[3] = {red, green, blue};
  return Turn(x, y, width, height, angle, zoom, false, index, left, top, right, bottom,
              [&](WORD s, WORD d) { return AlphaMix(s, d, alpha); });
}

// Every step-th source pixel across and down is moved about the rectangle's centre: scaled by
// zoom, shifted across by slant times its row's distance from the centre, and lifted or lowered
// by amplitude times the cosine of (its distance from the centre times frequency) degrees.
int Ripple(int x, int y, float amplitude, float frequency, int step, float zoom, float slant, int index,
           int left, int top, int right, int bottom) {
  if (step < 1) return 1;
  PixelLock source, back;
  if (!LockBlit(index, &source, &back)) return 0;
  RECT bounds;
  if (DestinationBounds(0, 0, back.width, back.height, back, &bounds)) {
    const double cx = (static_cast<double>(right) - left) / 2, cy = (static_cast<double>(bottom) - top) / 2;
    // Only the rows and columns of the rectangle that lie on the source surface are walked.
    const long long firstRow = top < 0 ? -static_cast<long long>(top) : 0;
    const long long firstColumn = left < 0 ? -static_cast<long long>(left) : 0;
    const long long rows = std::min<long long>(static_cast<long long>(bottom) - top,
                                               static_cast<long long>(source.height) - top);
    const long long columns = std::min<long long>(static_cast<long long>(right) - left,
                                                  static_cast<long long>(source.width) - left);
    for (long long r = firstRow + (step - firstRow % step) % step; r < rows; r += step) {
      for (long long k = firstColumn + (step - firstColumn % step) % step; k < columns; k += step) {
        const WORD s = source.bits[(top + r) * source.pitch + left + k];
        if (s == 0) continue;
        const double distance = std::sqrt((k - cx) * (k - cx) + (r - cy) * (r - cy));
        const int a = Degrees(ToPixels(distance * frequency));
        const int lift = ToPixels(amplitude * SineTable[a + 90] / 360.0);
        const long long px = x + static_cast<long long>(ToPixels(cx + (k - cx) * zoom + slant * (r - cy)));
        const long long py = y + static_cast<long long>(ToPixels(cy + (r - cy) * zoom)) + lift;
        if (px < bounds.left || px >= bounds.right || py < bounds.top || py >= bounds.bottom) continue;
        back.bits[py * back.pitch + px] = s;
      }
    }
  }
  UnlockBlit(source, back);
  return 1;
}

// Metrics of the distance from the centre: 0 Euclidean, 1 the larger axis distance, 2 the mean of
// the two, 3 the smaller one (a cross). Movement 1 twists the tunnel (the depth is added to the
// direction); any other keeps it straight.
int BuildTunnelMap(int textureSize, int mapWidth, int mapHeight, int centreX, int centreY, int depth,
                   int movement, int metric) {
  if (textureSize < 1 || textureSize > 65535 || mapWidth < 1 || mapHeight < 1 ||
      static_cast<long long>(mapWidth) * mapHeight > TunnelCapacity)
    return 0;
  const double cx = centreX == -1 ? mapWidth / 2 : centreX, cy = centreY == -1 ? mapHeight / 2 : centreY;
  const double deep = depth == -1 ? 8 : depth;
  for (int j = 0; j < mapHeight; ++j)
    for (int i = 0; i < mapWidth; ++i) {
      const double dx = i - cx, dy = j - cy, ax = std::fabs(dx), ay = std::fabs(dy);
      double distance;
      switch (metric) {
        case 1:
          distance = ax > ay ? ax : ay;
          break;
        case 2:
          distance = (ax + ay) / 2;
          break;
        case 3:
          distance = ax < ay ? ax : ay;
          break;
        default:
          distance = std::sqrt(dx * dx + dy * dy);
          break;
      }
      if (distance < 1) distance = 1;
      long long u = ToPixels(textureSize * (std::atan2(dy, dx) / TwoPi + 0.5));
      long long v = ToPixels(deep * textureSize / distance);
      if (movement == 1) u += v;
      u %= textureSize;
      v %= textureSize;
      WORD* entry = TunnelOffsets[static_cast<size_t>(j) * mapWidth + i];
      entry[0] = static_cast<WORD>(u < 0 ? u + textureSize : u);
      entry[1] = static_cast<WORD>(v < 0 ? v + textureSize : v);
    }
  TunnelWidth = mapWidth;
  TunnelHeight = mapHeight;
  TunnelTextureSize = textureSize;
  return 1;
}

// Not held to ClipRect, but to the back buffer; texture points off the entry's surface are not
// drawn.
int TunnelMap(int x, int y, int u, int v, int index) {
  if (TunnelWidth == 0) return 1;
  PixelLock source, back;
  if (!LockBlit(index, &source, &back)) return 0;
  const long long size = TunnelTextureSize;
  const long long du = ((u % size) + size) % size, dv = ((v % size) + size) % size;
  for (long long j = 0; j < TunnelHeight; ++j) {
    const long long py = y + j;
    if (py < 0 || py >= back.height) continue;
    WORD* d = back.bits + py * back.pitch;
    for (long long i = 0; i < TunnelWidth; ++i) {
      const long long px = x + i;
      if (px < 0 || px >= back.width) continue;
      const WORD* entry = TunnelOffsets[j * TunnelWidth + i];
      const long long sx = (du + entry[0]) % size, sy = (dv + entry[1]) % size;
      if (sx >= source.width || sy >= source.height) continue;
      const WORD s = source.bits[sy * source.pitch + sx];
      if (s != 0) d[px] = s;
    }
  }
  UnlockBlit(source, back);
  return 1;
}

// Directions: 1 up, 2 down, 4 left, 8 right. With `copy` the sprite is first copied (keyed);
// then each of its pixels adds its components, shifted right and lowered by one noise value,
// to the pixels beside it, one less at every further step.
int Glow(int x, int y, int redShift, int greenShift, int blueShift, int directions, int copy, int index,
         int left, int top, int right, int bottom) {
  PixelLock source, back;
  if (!LockBlit(index, &source, &back)) return 0;
  RECT bounds;
  if (DestinationBounds(0, 0, back.width, back.height, back, &bounds)) {
    const int shifts[3] = {redShift < 0   ? 0
                           : redShift > 5 ? 5
                                          : redShift,
                           greenShift < 0   ? 0
                           : greenShift > 5 ? 5
                                            : greenShift,
                           blueShift < 0   ? 0
                           : blueShift > 5 ? 5
                                           : blueShift};
    const int stepX[4] = {0, 0, -1, 1}, stepY[4] = {-1, 1, 0, 0};
    const long long firstRow = top < 0 ? 0 : top, firstColumn = left < 0 ? 0 : left;
    const long long lastRow = bottom < source.height ? bottom : source.height;
    const long long lastColumn = right < source.width ? right : source.width;
    for (int pass = copy ? 0 : 1; pass < 2; ++pass)
      for (long long sy = firstRow; sy < lastRow; ++sy)
        for (long long sx = firstColumn; sx < lastColumn; ++sx) {
          const WORD s = source.bits[sy * source.pitch + sx];
          if (s == 0) continue;
          const long long px = x + (sx - left), py = y + (sy - top);
          if (pass == 0) {
            if (px >= bounds.left && px < bounds.right && py >= bounds.top && py < bounds.bottom)
              back.bits[py * back.pitch + px] = s;
            continue;
          }
          const BYTE* p = PixelSplitTable[s];
          const int noise = NoiseTable[GlowNoise];
          GlowNoise = (GlowNoise + 1) % 10000;
          for (int n = 1; n <= 31; ++n) {
            int amount[3];
            for (int c = 0; c < 3; ++c) amount[c] = (p[c] >> shifts[c]) - noise - (n - 1);
            if (amount[0] <= 0 && amount[1] <= 0 && amount[2] <= 0) break;
            for (int dir = 0; dir < 4; ++dir)
              if (directions & (1 << dir))
                AddGlow(back, bounds, px + stepX[dir] * n, py + stepY[dir] * n, amount);
          }
        }
  }
  UnlockBlit(source, back);
  return 1;
}

}  // namespace zoDraw
