// Rotations, zooms, the ripple, the tunnel map and the glow: exact pictures where a turn or zoom
// maps pixels one to one, properties elsewhere, and every edge of the screen and the source.
#include <cmath>
#include <functional>
#include <limits>

#include "pixel_support.h"

namespace {

using namespace pixels;

// Expands to the four edge arguments of the drawing calls. The argument is evaluated four times,
// so pass a plain variable.
#define RECT_OF(p) (p).left, (p).top, (p).right, (p).bottom

// Keeps the source and the background as plain images beside the sprite made from the source, so
// that a test can work out the expected picture pixel by pixel and compare it with the back
// buffer.
class GeometricBlits : public PixelTest {
 protected:
  void SetUp() override {
    PixelTest::SetUp();
    source = RandomImage(40, 30, 21);
    back = RandomImage(W, H, 22, 0);
    index = Sprite(source);
  }
  // The back buffer after drawing into the w x h area at (x, y): each pixel there, inside the
  // clip window on the screen, takes the source pixel `map` names (column and row in the
  // rectangle), when that lies in the rectangle and on the source and is not 0.
  Image Mapped(const Placement& p, int w, int h,
               const std::function<void(int i, int j, long long* u, long long* v)>& map,
               const std::function<uint16_t(uint16_t s, uint16_t d)>& mix = nullptr) const {
    // Starting from the background means that a pixel skipped below is expected to stay untouched.
    // A test must therefore call SetBack(back) before each drawing it compares with this result.
    Image out = back;
    Area a = Clipped(p.clip, p.x, p.y, 0, 0, w, h, -1, -1);
    for (int j = 0; j < a.height; ++j)
      for (int i = 0; i < a.width; ++i) {
        long long u, v;
        // The map is asked with coordinates in the unclipped area. When clipping cuts 5 columns
        // off the left, a.left is 5 and the first visible column asks for column 5, so clipping
        // hides pixels without shifting the picture.
        map(a.left + i, a.top + j, &u, &v);
        if (u < 0 || v < 0 || u >= p.right - p.left || v >= p.bottom - p.top) continue;
        long long sx = p.left + u, sy = p.top + v;
        // The rectangle may reach past the source, so being inside the rectangle is not enough:
        // the point must also lie on the source, or at() would read outside the image.
        if (!source.inside(sx, sy) || source.at(sx, sy) == 0) continue;
        uint16_t& d = out.at(a.x + i, a.y + j);
        // The mix needs the background value, which d still holds here because the assignment
        // comes after the call.
        d = mix ? mix(source.at(sx, sy), d) : source.at(sx, sy);
      }
    return out;
  }
  Image source, back;
  int index = 0;
};

// Angles turn clockwise. For a 40 x 30 rectangle turned by 90 the area is 30 x 40, and its pixel
// (0, 0) shows u = 0, v = 29, the bottom-left pixel of the rectangle. The angles -90 and 450 have
// the maps of 270 and 90, so whole turns drop out.
TEST_F(GeometricBlits, QuarterTurnsMoveEveryPixelExactlyAtEveryPlacement) {
  struct Turn {
    int angle;
    bool across;  // the area is the rectangle turned on its side
    std::function<void(int sw, int sh, int i, int j, long long* u, long long* v)> map;
  } turns[] = {
      {0, false, [](int, int, int i, int j, long long* u, long long* v) { *u = i, *v = j; }},
      {90, true, [](int, int sh, int i, int j, long long* u, long long* v) { *u = j, *v = sh - 1 - i; }},
      {180, false,
       [](int sw, int sh, int i, int j, long long* u, long long* v) { *u = sw - 1 - i, *v = sh - 1 - j; }},
      {270, true, [](int sw, int, int i, int j, long long* u, long long* v) { *u = sw - 1 - j, *v = i; }},
      {-90, true, [](int sw, int, int i, int j, long long* u, long long* v) { *u = sw - 1 - j, *v = i; }},
      {450, true, [](int, int sh, int i, int j, long long* u, long long* v) { *u = j, *v = sh - 1 - i; }},
  };
  for (const Turn& t : turns)
    for (const Placement& p : Placements()) {
      const int sw = p.right - p.left, sh = p.bottom - p.top;
      // A quarter turn swaps the sides, so the area has to be as wide as the rectangle is high.
      // Only then does each area pixel match exactly one source pixel.
      const int w = t.across ? sh : sw, h = t.across ? sw : sh;
      SetBack(back);
      SetClip(p.clip);
      ASSERT_EQ(zoDraw::Rotate(p.x, p.y, w, h, t.angle, index, RECT_OF(p)), 1);
      Image want =
          Mapped(p, w, h, [&](int i, int j, long long* u, long long* v) { t.map(sw, sh, i, j, u, v); });
      ASSERT_EQ(FirstDifference(Back(), want), "") << t.angle << ", " << p.name;
      // The blend reads what is already on the back buffer, so the plain rotation has to be wiped
      // first.
      SetBack(back);
      ASSERT_EQ(zoDraw::RotateZoomBlend(p.x, p.y, w, h, t.angle, 1.0f, 0.5f, 0.25f, 1.0f, index, RECT_OF(p)),
                1);
      Image blended = Mapped(
          p, w, h, [&](int i, int j, long long* u, long long* v) { t.map(sw, sh, i, j, u, v); },
          [](uint16_t s, uint16_t d) {
            int v[3];
            const double a[3] = {0.5, 0.25, 1.0};
            // Each channel has its own weight, in the order of the call's arguments, and the sum
            // is cut off, not rounded. With weight 0.25, source 20 and background 10 the sum is 5
            // + 7.5 = 12.5, which gives 12.
            for (int c = 0; c < 3; ++c) v[c] = static_cast<int>(a[c] * Own(s, c) + (1 - a[c]) * Own(d, c));
            return JoinOwn(v);
          });
      ASSERT_EQ(FirstDifference(Back(), blended), "") << "blended " << t.angle << ", " << p.name;
    }
}

TEST_F(GeometricBlits, ZoomsAndTilesRepeatPixelsExactly) {
  const int clip[4] = {0, 0, W, H};
  SetClip(clip);
  // Mapped clips by p.clip while the drawing uses the window set above, so both must admit the
  // same pixels. The sizes 40 and 30 written out in the cases also need this placement's rectangle
  // to be 0, 0, 40, 30.
  Placement p = Placements()[0];
  struct Case {
    const char* name;
    int w, h;
    std::function<int()> draw;
    // The maps sample at pixel centres measured from the middle of the area. Halved, pixel i reads
    // 2i + 1, the second of each pair. Tiled over 150 columns, i = 0 gives (1 - 150 + 40) / 2 =
    // -54.5, floored to -55, made positive and taken modulo 40: column 15. The doubled tiles
    // divide by 4 instead of 2, so each source pixel lasts two screen pixels.
    std::function<void(int i, int j, long long* u, long long* v)> map;
  } cases[] = {
      {"doubled", 80, 60, [&] { return zoDraw::RotateZoom(p.x, p.y, 80, 60, 0, 2.0f, index, RECT_OF(p)); },
       [](int i, int j, long long* u, long long* v) { *u = i / 2, *v = j / 2; }},
      {"halved", 20, 15, [&] { return zoDraw::RotateZoom(p.x, p.y, 20, 15, 360, 0.5f, index, 0, 0, 40, 30); },
       [](int i, int j, long long* u, long long* v) { *u = 2 * i + 1, *v = 2 * j + 1; }},
      // Outside the rectangle the coordinates repeat, negative ones mirrored to positive.
      {"tiled", 150, 100, [&] { return zoDraw::RotateTiled(p.x, p.y, 150, 100, 0, index, RECT_OF(p)); },
       [](int i, int j, long long* u, long long* v) {
         *u = std::llabs(static_cast<long long>(std::floor((2 * i + 1 - 150 + 40) / 2.0))) % 40;
         *v = std::llabs(static_cast<long long>(std::floor((2 * j + 1 - 100 + 30) / 2.0))) % 30;
       }},
      {"tiled and doubled", 200, 150,
       [&] { return zoDraw::RotateZoomTiled(p.x, p.y, 200, 150, 0, 2.0f, index, RECT_OF(p)); },
       [](int i, int j, long long* u, long long* v) {
         *u = std::llabs(static_cast<long long>(std::floor((2 * i + 1 - 200 + 80) / 4.0))) % 40;
         *v = std::llabs(static_cast<long long>(std::floor((2 * j + 1 - 150 + 60) / 4.0))) % 30;
       }},
  };
  for (const Case& c : cases) {
    SetBack(back);
    ASSERT_EQ(c.draw(), 1) << c.name;
    ASSERT_EQ(FirstDifference(Back(), Mapped(p, c.w, c.h, c.map)), "") << c.name;
  }
}

TEST_F(GeometricBlits, AnyTurnStaysInsideItsAreaAndAnyZoomIsSafe) {
  // A single colour makes the source point of a drawn pixel irrelevant: whatever the turn samples
  // must be 0x1234, and any other value but 0 is an error.
  Image uniform(40, 30, 0x1234);
  int flat = Sprite(uniform);
  const int clip[4] = {0, 0, W, H};
  SetClip(clip);
  SetBack(Image(W, H, 0));
  // The diagonal of a 40 x 30 rectangle is 50, so it fits into the 60 x 60 area at any angle and
  // no part is cut off. That is why the drawn count can be compared with 40 * 30 = 1200, give or
  // take the pixels along the edges.
  ASSERT_EQ(zoDraw::Rotate(200, 100, 60, 60, 37, flat, 0, 0, 40, 30), 1);
  Image once = Back();
  int drawn = 0;
  for (int y = 0; y < H; ++y)
    for (int x = 0; x < W; ++x) {
      uint16_t v = once.at(x, y);
      if (v == 0) continue;
      ASSERT_EQ(v, 0x1234);
      ASSERT_TRUE(x >= 200 && x < 260 && y >= 100 && y < 160) << x << ", " << y;
      ++drawn;
    }
  EXPECT_EQ(once.at(230, 130), 0x1234);  // the centre
  EXPECT_EQ(once.at(200, 100), 0);       // a corner the turned rectangle does not reach
  EXPECT_NEAR(drawn, 1200, 60);          // the rectangle's own area
  // 397 is 37 + 360 and -323 is 37 - 360, so both must give the same picture as 37.
  for (int angle : {397, -323}) {
    SetBack(Image(W, H, 0));
    zoDraw::Rotate(200, 100, 60, 60, angle, flat, 0, 0, 40, 30);
    EXPECT_EQ(FirstDifference(Back(), once), "") << angle;
  }
  // A zoom of zero, below zero or not a number still returns 1 but draws nothing.
  const float zooms[] = {0.0f, -2.0f, std::numeric_limits<float>::quiet_NaN()};
  for (float zoom : zooms) {
    SetBack(back);
    EXPECT_EQ(zoDraw::RotateZoom(0, 0, W, H, 10, zoom, index, 0, 0, 40, 30), 1);
    EXPECT_EQ(FirstDifference(Back(), back), "") << zoom;
  }
  // Only the result is checked for these zooms. The areas hang over every screen edge and the
  // tiled rectangle reaches far beyond the source, so the coordinates become extreme on both
  // sides.
  const float extremes[] = {1e-30f, 1e30f, std::numeric_limits<float>::infinity()};
  for (float zoom : extremes) {
    EXPECT_EQ(zoDraw::RotateZoomTiled(-5, -5, W + 10, H + 10, 123, zoom, index, -100, -100, 500, 500), 1);
    EXPECT_EQ(
        zoDraw::RotateZoomBlend(-5, -5, W + 10, H + 10, 77, zoom, 0.5f, 0.5f, 0.5f, index, 0, 0, 40, 30), 1);
  }
  SetBack(back);
  // The picture sits in the middle of the area, near column 524288, far to the right of the
  // screen. The call succeeds and leaves the back buffer as it was.
  EXPECT_EQ(zoDraw::Rotate(0, 0, 1 << 20, 10, 45, index, 0, 0, 40, 30), 1);
  EXPECT_EQ(FirstDifference(Back(), back), "");
}

TEST_F(GeometricBlits, RipplesMoveEachPixelByTheirParameters) {
  struct Case {
    const char* name;
    // With amplitude 0 the frequency has no effect, as the still case shows. With frequency 0 the
    // whole amplitude applies to every column, so 3 moves the picture down three rows.
    float amplitude, frequency;
    // A step of 2 draws only the pixels in even columns and rows. The sparse case sends the others
    // to column -1000000, where the screen test drops them.
    int step;
    // A slant of 1 moves each row sideways by its distance from the middle: at height 30, row 0
    // goes 15 pixels left and row 29 goes 14 right.
    float slant;
    // Where the pixel (k, r) of a rectangle of height sh goes, from (x, y).
    std::function<void(int k, int r, int sh, long long* px, long long* py)> move;
  } cases[] = {
      {"still", 0.0f, 5.0f, 1, 0.0f,
       [](int k, int r, int, long long* px, long long* py) { *px = k, *py = r; }},
      {"lifted", 3.0f, 0.0f, 1, 0.0f,
       [](int k, int r, int, long long* px, long long* py) { *px = k, *py = r + 3; }},
      {"sparse", 0.0f, 0.0f, 2, 0.0f,
       [](int k, int r, int, long long* px, long long* py) {
         *px = k % 2 == 0 && r % 2 == 0 ? k : -1000000;
         *py = r;
       }},
      {"slanted", 0.0f, 0.0f, 1, 1.0f,
       [](int k, int r, int sh, long long* px, long long* py) {
         *px = static_cast<long long>(k + r - sh / 2.0);
         *py = r;
       }},
  };
  for (const Case& c : cases)
    for (const Placement& p : Placements()) {
      SetBack(back);
      SetClip(p.clip);
      ASSERT_EQ(zoDraw::Ripple(p.x, p.y, c.amplitude, c.frequency, c.step, 1.0f, c.slant, index, RECT_OF(p)),
                1);
      Image want = back;
      // Clipping the whole screen by the window gives the drawable region itself, against which
      // each moved pixel is tested.
      Area screen = Clipped(p.clip, 0, 0, 0, 0, W, H, -1, -1);
      const int sw = p.right - p.left, sh = p.bottom - p.top;
      for (int r = 0; r < sh; ++r)
        for (int k = 0; k < sw; ++k) {
          if (!source.inside(p.left + k, p.top + r) || source.at(p.left + k, p.top + r) == 0) continue;
          long long px, py;
          c.move(k, r, sh, &px, &py);
          // The move has already been cut to whole pixels, towards zero, before the position is
          // added. Adding the position first would round differently where the move is negative:
          // -0.5 becomes 0, not -1.
          px += p.x;
          py += p.y;
          if (px < screen.x || py < screen.y || px >= screen.x + screen.width ||
              py >= screen.y + screen.height)
            continue;
          // Two pixels can land on one spot: in row 0 of an odd height 5, k = 2 and k = 3 give
          // -0.5 and 0.5, both cut to 0. The later one stays, so the loop order is part of the
          // expectation.
          want.at(static_cast<int>(px), static_cast<int>(py)) = source.at(p.left + k, p.top + r);
        }
      ASSERT_EQ(FirstDifference(Back(), want), "") << c.name << ", " << p.name;
    }
}

class Tunnel : public GeometricBlits {
 protected:
  void SetUp() override {
    GeometricBlits::SetUp();
    Image texture(32, 32);
    // Each texel holds its own number, from 1 to 1024, so none is 0 and a drawn pixel tells which
    // texel it came from. Pixel 70 decodes to x = 69 % 32 = 5 and y = 69 / 32 = 2.
    for (int y = 0; y < 32; ++y)
      for (int x = 0; x < 32; ++x) texture.at(x, y) = static_cast<uint16_t>(1 + x + 32 * y);
    tex = Sprite(texture);
  }
  // The texture point each map pixel showed, by decoding the texture's numbering.
  static void Decode(uint16_t pixel, int* x, int* y) {
    *x = (pixel - 1) % 32;
    *y = (pixel - 1) / 32;
  }
  int tex = 0;
};

TEST_F(Tunnel, OffsetsWrapAtTheTextureSizeAndTheMapIsHeldToTheBackBuffer) {
  ASSERT_EQ(zoDraw::BuildTunnelMap(32, 64, 48, -1, -1, -1, 0, 0), 1);
  // The clip window does not hold the tunnel.
  const int clip[4] = {0, 0, 10, 10};
  SetClip(clip);
  SetBack(Image(W, H, 0));
  // With both offsets 0 the picture shows the bare map. Decoding it gives the offsets from which
  // the moved pictures below are predicted.
  ASSERT_EQ(zoDraw::TunnelMap(100, 100, 0, 0, tex), 1);
  Image plain = Back();
  int ox[48][64], oy[48][64];
  for (int j = 0; j < 48; ++j)
    for (int i = 0; i < 64; ++i) {
      ASSERT_NE(plain.at(100 + i, 100 + j), 0) << i << ", " << j;
      Decode(plain.at(100 + i, 100 + j), &ox[j][i], &oy[j][i]);
    }
  // The same distance from the centre (32, 24) gives the same depth offset.
  EXPECT_EQ(oy[24][32 + 7], oy[24][32 - 7]);
  EXPECT_EQ(oy[24][32 + 7], oy[24 + 7][32]);
  EXPECT_EQ(oy[24][32 + 7], oy[24 - 7][32]);
  // Without this check a map of one constant depth would pass the comparisons above.
  EXPECT_NE(oy[24][32 + 2], oy[24][32 + 12]);

  struct Move {
    int x, y, u, v;
  } moves[] = {{100, 100, 5, -3}, {100, 100, 32 * 9 + 1, -32 * 4},
               {-20, -10, 0, 0},  {W - 30, H - 20, 7, 7},
               {-64, 0, 0, 0},    {W, H, 0, 0}};
  // Offsets of 289 and -128 are 1 and 0 modulo 32, so they test several wraps at once. The
  // positions cover partial overlap at two corners and two maps that miss the back buffer
  // altogether.
  for (const Move& m : moves) {
    SetBack(back);
    ASSERT_EQ(zoDraw::TunnelMap(m.x, m.y, m.u, m.v, tex), 1);
    Image want = back;
    for (int j = 0; j < 48; ++j)
      for (int i = 0; i < 64; ++i) {
        if (!want.inside(m.x + i, m.y + j)) continue;
        // The remainder of a negative number is negative in C++, so 32 is added before a second
        // remainder: 1 - 3 = -2 becomes 30.
        int tx = ((ox[j][i] + m.u) % 32 + 32) % 32, ty = ((oy[j][i] + m.v) % 32 + 32) % 32;
        want.at(m.x + i, m.y + j) = static_cast<uint16_t>(1 + tx + 32 * ty);
      }
    ASSERT_EQ(FirstDifference(Back(), want), "") << m.x << ", " << m.y << " moved " << m.u << ", " << m.v;
  }
  // A texture smaller than the map's texture size shows only the points it has.
  Image small(16, 16);
  // The numbering keeps 32 per row although the texture is 16 wide, so a texel has the same value
  // in both textures and the plain picture can serve as the expectation.
  for (int y = 0; y < 16; ++y)
    for (int x = 0; x < 16; ++x) small.at(x, y) = static_cast<uint16_t>(1 + x + 32 * y);
  int smallTex = Sprite(small);
  SetBack(back);
  ASSERT_EQ(zoDraw::TunnelMap(100, 100, 0, 0, smallTex), 1);
  Image got = Back();
  for (int j = 0; j < 48; ++j)
    for (int i = 0; i < 64; ++i) {
      bool onTexture = ox[j][i] < 16 && oy[j][i] < 16;
      ASSERT_EQ(got.at(100 + i, 100 + j), onTexture ? plain.at(100 + i, 100 + j) : back.at(100 + i, 100 + j));
    }
}

TEST_F(Tunnel, MetricsShapeTheRingsAndBadMapsAreRefused) {
  struct Case {
    int metric;
    // Each pair agrees under its own metric alone: the larger of the two distances is 5 for metric
    // 1, their sum is 6 for metric 2 and the smaller is 2 for metric 3.
    int a[2], b[2];  // two offsets from the centre at the same distance
  } cases[] = {{1, {5, 3}, {-2, -5}}, {2, {4, 2}, {3, 3}}, {3, {2, 9}, {-7, -2}}};
  for (const Case& c : cases) {
    ASSERT_EQ(zoDraw::BuildTunnelMap(32, 64, 48, 30, 20, 4, 0, c.metric), 1);
    SetBack(Image(W, H, 0));
    zoDraw::TunnelMap(0, 0, 0, 0, tex);
    Image got = Back();
    int ax, ay, bx, by;
    // The map was built with its centre at (30, 20) instead of the default, so the offsets count
    // from there.
    Decode(got.at(30 + c.a[0], 20 + c.a[1]), &ax, &ay);
    Decode(got.at(30 + c.b[0], 20 + c.b[1]), &bx, &by);
    EXPECT_EQ(ay, by) << c.metric;
  }
  // A texture size of 0, an area of 4096 x 4096 and a negative width each return 0.
  EXPECT_EQ(zoDraw::BuildTunnelMap(0, 64, 48, -1, -1, -1, 0, 0), 0);
  EXPECT_EQ(zoDraw::BuildTunnelMap(32, 4096, 4096, -1, -1, -1, 0, 0), 0);
  EXPECT_EQ(zoDraw::BuildTunnelMap(32, -1, 48, -1, -1, -1, 0, 0), 0);
  // The texture size 65535 is accepted with a small map. The offsets used with it exceed that size
  // in both directions.
  ASSERT_EQ(zoDraw::BuildTunnelMap(65535, 8, 8, -1, -1, -1, 1, 0), 1);
  SetBack(back);
  EXPECT_EQ(zoDraw::TunnelMap(0, 0, -70000, 70000, tex), 1);
}

TEST_F(GeometricBlits, GlowsSpreadFromEachPixelLessByNoiseAndStep) {
  Image dots(40, 30, 0);
  dots.at(10, 10) = 0xFFFF;            // white
  dots.at(30, 20) = Join5(31, 16, 0);  // orange
  dots.at(0, 0) = Join5(20, 20, 20);   // at the source's corner
  int glow = Sprite(dots);
  struct Case {
    const char* name;
    // The bits of directions are 1 up, 2 down, 4 left and 8 right, so 5 is up and left and 10 is
    // down and right. Each shift divides one channel's glow by a power of two, and copy draws the
    // source itself first.
    int x, y, shifts[3], directions, copy;
    int clip[4];
  } cases[] = {
      {"right", 100, 100, {0, 0, 0}, 8, 1, {0, 0, W, H}},
      {"every way", 100, 100, {0, 1, 2}, 15, 0, {0, 0, W, H}},
      {"up and left at the screen's corner", -5, -3, {0, 0, 0}, 5, 1, {0, 0, W, H}},
      {"down and right at the far corner", W - 35, H - 22, {1, 0, 0}, 10, 1, {0, 0, W, H}},
      {"a clip window", 100, 100, {0, 0, 0}, 15, 1, {105, 105, 125, 115}},
      {"shifted to nothing", 100, 100, {5, 5, 5}, 15, 1, {0, 0, W, H}},
  };
  // The position in the noise table runs on from one Glow call to the next, so it is set once,
  // outside the loop. Resetting it per case would predict the wrong noise from the second case on.
  int cursor = 0;
  for (const Case& c : cases) {
    Image start = RandomImage(W, H, 3, 0);
    SetBack(start);
    SetClip(c.clip);
    ASSERT_EQ(zoDraw::Glow(c.x, c.y, c.shifts[0], c.shifts[1], c.shifts[2], c.directions, c.copy, glow, 0, 0,
                           40, 30),
              1);
    Image want = start;
    Area inside = Clipped(c.clip, 0, 0, 0, 0, W, H, -1, -1);
    auto drawable = [&](long long x, long long y) {
      return x >= inside.x && y >= inside.y && x < inside.x + inside.width && y < inside.y + inside.height;
    };
    // The copy is finished before any glow is added, so the glow brightens copied pixels too.
    // Mixing the two passes would let a later copy overwrite glow.
    if (c.copy)
      for (int r = 0; r < 30; ++r)
        for (int k = 0; k < 40; ++k)
          if (dots.at(k, r) != 0 && drawable(c.x + k, c.y + r)) want.at(c.x + k, c.y + r) = dots.at(k, r);
    const int dx[4] = {0, 0, -1, 1}, dy[4] = {-1, 1, 0, 0};
    for (int r = 0; r < 30; ++r)
      for (int k = 0; k < 40; ++k) {
        uint16_t s = dots.at(k, r);
        if (s == 0) continue;
        // Each source pixel that is not 0 takes one noise entry, row by row, even when it lies off
        // the screen or its shifts leave nothing to spread.
        int noise = zoDraw::NoiseTable[cursor++];
        for (int n = 1; n <= 31; ++n) {
          int amount[3];
          for (int ch = 0; ch < 3; ++ch) amount[ch] = (Five(s, ch) >> c.shifts[ch]) - noise - (n - 1);
          // The glow loses the noise once and one more for each step. A channel of 31 with noise 2
          // adds 29 at step 1 and 1 at step 29; at step 30 it is used up. The loop goes on while
          // at least one channel has something left.
          if (amount[0] <= 0 && amount[1] <= 0 && amount[2] <= 0) break;
          for (int d = 0; d < 4; ++d) {
            if (!(c.directions & (1 << d))) continue;
            long long px = c.x + k + dx[d] * n, py = c.y + r + dy[d] * n;
            // Skips this pixel only: the other directions and later steps may still fall inside
            // the window.
            if (!drawable(px, py)) continue;
            uint16_t& p = want.at(static_cast<int>(px), static_cast<int>(py));
            int v[3];
            // A channel that is used up adds 0 instead of darkening the pixel, and the sum stops
            // at 31 so that it cannot spill into the next channel.
            for (int ch = 0; ch < 3; ++ch) v[ch] = std::min(31, Five(p, ch) + std::max(0, amount[ch]));
            p = Join5(v[0], v[1], v[2]);
          }
        }
      }
    ASSERT_EQ(FirstDifference(Back(), want), "") << c.name;
  }
}

}  // namespace
