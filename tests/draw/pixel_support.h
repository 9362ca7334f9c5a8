// A 5-6-5 full-screen display with pictures of raw pixels for the software pixel operations'
// tests, and the 5-6-5 arithmetic their expected pictures are computed with.
#pragma once

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "draw_support.h"

namespace pixels {

constexpr int W = 640, H = 480;

// Raw 16-bit pixels, row by row.
struct Image {
  int width = 0, height = 0;
  std::vector<uint16_t> p;
  Image() = default;
  Image(int w, int h, uint16_t fill = 0) : width(w), height(h), p(static_cast<size_t>(w) * h, fill) {}
  uint16_t& at(int x, int y) { return p[static_cast<size_t>(y) * width + x]; }
  uint16_t at(int x, int y) const { return p[static_cast<size_t>(y) * width + x]; }
  bool inside(long long x, long long y) const { return x >= 0 && y >= 0 && x < width && y < height; }
};

// 5-6-5 components: 5-bit values (green halved), and each channel in its own width.
inline int R5(uint16_t p) {
  return p >> 11;
}
inline int G5(uint16_t p) {
  return (p >> 6) & 31;
}
inline int B5(uint16_t p) {
  return p & 31;
}
inline uint16_t Join5(int r, int g, int b) {
  return static_cast<uint16_t>(r << 11 | g << 6 | b);
}
inline int Own(uint16_t p, int c) {
  return c == 0 ? p >> 11 : c == 1 ? (p >> 5) & 63 : p & 31;
}
inline uint16_t JoinOwn(const int (&v)[3]) {
  return static_cast<uint16_t>(v[0] << 11 | v[1] << 5 | v[2]);
}
inline int Five(uint16_t p, int c) {
  return c == 0 ? R5(p) : c == 1 ? G5(p) : B5(p);
}

// A picture of random pixels, about one in `zeros` of them 0.
inline Image RandomImage(int w, int h, unsigned seed, int zeros = 5) {
  std::mt19937 random(seed);
  Image image(w, h);
  for (uint16_t& v : image.p) {
    v = static_cast<uint16_t>(random());
    if (zeros > 0 && random() % zeros == 0) v = 0;
  }
  return image;
}

class PixelTest : public DisplayTest {
 protected:
  void SetUp() override {
    DisplayTest::SetUp();
    ASSERT_EQ(StartFullScreen(), 1);
    ASSERT_EQ(zoDraw::PixelInfo.GreenMax, 63u);
  }
  static void Write(IDirectDrawSurface7* surface, const Image& image) {
    DDSURFACEDESC2 desc = {};
    desc.dwSize = sizeof desc;
    ASSERT_EQ(surface->Lock(nullptr, &desc, DDLOCK_WAIT, nullptr), DD_OK);
    for (int y = 0; y < image.height; ++y)
      std::memcpy(static_cast<BYTE*>(desc.lpSurface) + y * desc.lPitch,
                  &image.p[static_cast<size_t>(y) * image.width], image.width * 2);
    surface->Unlock(nullptr);
  }
  static Image Read(IDirectDrawSurface7* surface) {
    DDSURFACEDESC2 desc = {};
    desc.dwSize = sizeof desc;
    EXPECT_EQ(surface->Lock(nullptr, &desc, DDLOCK_WAIT | DDLOCK_READONLY, nullptr), DD_OK);
    Image image(desc.dwWidth, desc.dwHeight);
    for (int y = 0; y < image.height; ++y)
      std::memcpy(&image.p[static_cast<size_t>(y) * image.width],
                  static_cast<BYTE*>(desc.lpSurface) + y * desc.lPitch, image.width * 2);
    surface->Unlock(nullptr);
    return image;
  }
  // A system-memory sprite holding the picture.
  int Sprite(const Image& image) {
    int index = zoDraw::CreateObject(image.width, image.height, 1);
    EXPECT_GE(index, 4);
    Write(zoDraw::SpriteTable[index].surface, image);
    return index;
  }
  void SetBack(const Image& image) { Write(zoDraw::BackSurface, image); }
  Image Back() { return Read(zoDraw::BackSurface); }
  // The first pixel where two pictures differ, as text, or "" when they are the same.
  static std::string FirstDifference(const Image& got, const Image& want) {
    if (got.width != want.width || got.height != want.height) return "sizes differ";
    for (int y = 0; y < got.height; ++y)
      for (int x = 0; x < got.width; ++x)
        if (got.at(x, y) != want.at(x, y)) {
          char text[96];
          std::snprintf(text, sizeof text, "(%d, %d): got %04X, want %04X", x, y, got.at(x, y),
                        want.at(x, y));
          return text;
        }
    return "";
  }
};

// The screen pixels a blit of the source rectangle to (x, y) may draw, and where each one's source
// pixel is: inside the clip window on the screen, inside the rectangle and on the source (a source
// width of -1: wherever the source is).
struct Area {
  int x = 0, y = 0, left = 0, top = 0, width = 0, height = 0;
  bool empty() const { return width <= 0 || height <= 0; }
};
inline Area Clipped(const int (&clip)[4], int x, int y, int left, int top, int right, int bottom,
                    int sourceWidth, int sourceHeight) {
  long long l = std::max(clip[0], 0), t = std::max(clip[1], 0), r = std::min(clip[2], W),
            b = std::min(clip[3], H);
  // Every drawn pixel: the intersection of the destination window and the rectangle moved to (x, y),
  // and of the source surface moved likewise.
  long long dl = std::max(l, static_cast<long long>(x)), dt = std::max(t, static_cast<long long>(y));
  long long dr = std::min(r, static_cast<long long>(x) + right - left);
  long long db = std::min(b, static_cast<long long>(y) + bottom - top);
  if (sourceWidth >= 0) {
    dl = std::max(dl, static_cast<long long>(x) - left);
    dt = std::max(dt, static_cast<long long>(y) - top);
    dr = std::min(dr, static_cast<long long>(x) - left + sourceWidth);
    db = std::min(db, static_cast<long long>(y) - top + sourceHeight);
  }
  Area a;
  if (dr <= dl || db <= dt) return a;
  a.x = static_cast<int>(dl);
  a.y = static_cast<int>(dt);
  a.left = static_cast<int>(left + dl - x);
  a.top = static_cast<int>(top + dt - y);
  a.width = static_cast<int>(dr - dl);
  a.height = static_cast<int>(db - dt);
  return a;
}

// Rectangles at and past every edge of the screen and of a 40 x 30 source, and clip windows
// inside the screen and past it.
struct Placement {
  const char* name;
  int clip[4];
  int x, y, left, top, right, bottom;
};
inline const std::vector<Placement>& Placements() {
  static const std::vector<Placement> all = {
      {"inside", {0, 0, W, H}, 100, 80, 0, 0, 40, 30},
      {"part of the source", {0, 0, W, H}, 300, 200, 5, 7, 33, 21},
      {"past the left edge", {0, 0, W, H}, -17, 100, 0, 0, 40, 30},
      {"past the top edge", {0, 0, W, H}, 100, -11, 0, 0, 40, 30},
      {"past the right edge", {0, 0, W, H}, W - 13, 100, 0, 0, 40, 30},
      {"past the bottom edge", {0, 0, W, H}, 100, H - 9, 0, 0, 40, 30},
      {"at the bottom-right corner", {0, 0, W, H}, W - 40, H - 30, 0, 0, 40, 30},
      {"wholly off the screen", {0, 0, W, H}, W + 5, H + 5, 0, 0, 40, 30},
      {"source past its left and top", {0, 0, W, H}, 50, 50, -6, -4, 30, 20},
      {"source past its right and bottom", {0, 0, W, H}, 50, 50, 10, 8, 52, 45},
      {"source wholly off its surface", {0, 0, W, H}, 50, 50, 41, 0, 60, 30},
      {"a clip window", {90, 70, 120, 95}, 80, 60, 0, 0, 40, 30},
      {"a clip window past the screen", {-50, -40, W + 60, H + 70}, -10, H - 20, 0, 0, 40, 30},
      {"a clip window off the screen", {W + 10, 0, W + 100, H}, 100, 100, 0, 0, 40, 30},
  };
  return all;
}

inline void SetClip(const int (&clip)[4]) {
  zoDraw::SetClip(clip[0], clip[1], clip[2], clip[3]);
}

}  // namespace pixels
