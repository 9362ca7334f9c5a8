// The screen-area effects against pictures computed here from their definitions: fire with its
// sparks and noise cursor, blur, their fades, the zooms, the mosaic and the grain, with
// rectangles at and past every edge of the back buffer.
#include <crt.h>

#include <functional>

#include "pixel_support.h"

namespace {

using namespace pixels;

// What the effects keep between calls, followed here as the library does.
struct Noise {
  // Fire keeps a table cursor and a count of pixels since its last spark, while grain has a cursor
  // of its own. All start at zero for each test, and the comparisons rely on the library starting
  // there too.
  int fire = 0, count = 0, grain = 0;
  static int Next(int* cursor) {
    int value = zoDraw::NoiseTable[*cursor];
    // Past entry 9999 the cursor restarts at a random place in 0 to 999. This uses up one
    // crt::rand value, so the tests seed the generator alike before the library call and before
    // the reference.
    if (++*cursor >= 10000) *cursor = crt::rand() % 1000;
    return value;
  }
};

struct Rect {
  int x, y, w, h;
};

// The rectangle cut to the screen; false when nothing is left.
bool Cut(Rect* r) {
  int l = std::max(r->x, 0), t = std::max(r->y, 0);
  // The sums are made in 64 bits so that a large x + w cannot overflow. For example {-30, 200, 40,
  // 10} becomes {0, 200, 10, 10}.
  int right = static_cast<int>(std::min(static_cast<long long>(r->x) + r->w, static_cast<long long>(W)));
  int bottom = static_cast<int>(std::min(static_cast<long long>(r->y) + r->h, static_cast<long long>(H)));
  if (l >= right || t >= bottom) return false;
  *r = {l, t, right - l, bottom - t};
  return true;
}

// The mean of the four direct neighbours, without the pixel itself, rounded down per channel. Sums
// of 45 give 11, and a fade flag then takes one more off, giving 10, but never goes below 0. The
// caller must keep x and y off the image's border.
uint16_t Average(const Image& img, int x, int y, const int (&fade)[3]) {
  int v[3];
  for (int c = 0; c < 3; ++c) {
    v[c] = (Five(img.at(x - 1, y), c) + Five(img.at(x + 1, y), c) + Five(img.at(x, y - 1), c) +
            Five(img.at(x, y + 1), c)) >>
           2;
    if (fade[c] && v[c] > 0) --v[c];
  }
  return Join5(v[0], v[1], v[2]);
}

void FireRef(Image& img, Rect r, const int (&fade)[3], Noise& n) {
  if (!Cut(&r)) return;
  // Only inner pixels are visited, so every neighbour lies within the cut rectangle. One less than
  // 3 pixels wide or high changes nothing and leaves the noise state alone.
  for (int j = 1; j < r.h - 1; ++j)
    for (int i = 1; i < r.w - 1; ++i) {
      int x = r.x + i, y = r.y + j;
      // The count rises before the test, so a table value of 3 makes the third pixel a spark. A
      // spark copies its pixel up unaveraged, clears the count and moves the cursor on. The count
      // runs on across rows and calls.
      if (++n.count >= zoDraw::NoiseTable[n.fire]) {
        img.at(x, y - 1) = img.at(x, y);
        n.count = 0;
        Noise::Next(&n.fire);
      } else {
        // The result goes one row up, which makes the fire rise. Row y is overwritten only while
        // row y + 1 is handled, so the averages read pixels this pass has not yet changed.
        img.at(x, y - 1) = Average(img, x, y, fade);
      }
    }
}

void BlurRef(Image& img, Rect r, const int (&fade)[3]) {
  if (!Cut(&r)) return;
  // Blur writes in place, so the left and upper neighbours are already blurred when read. Scanning
  // in another order would give another picture.
  for (int j = 1; j < r.h - 1; ++j)
    for (int i = 1; i < r.w - 1; ++i) img.at(r.x + i, r.y + j) = Average(img, r.x + i, r.y + j, fade);
}

// In turn: well inside, past all four edges, past the lower right corner, past the left edge, too
// narrow for an inner pixel, empty, and wholly off the screen.
const Rect Rects[] = {
    {100, 80, 60, 40}, {-10, -10, W + 20, H + 20}, {W - 5, H - 5, 50, 50}, {-30, 200, 40, 10},
    {300, 300, 2, 50}, {300, 300, 0, 0},           {W + 3, 0, 10, 10},
};

class Effects : public PixelTest {
 protected:
  void SetUp() override {
    PixelTest::SetUp();
    back = RandomImage(W, H, 41, 0);
  }
  Image back;
  Noise noise;
};

TEST_F(Effects, FireRisesAndSparksAsDefinedAndItsStateCarriesOver) {
  const int none[3] = {0, 0, 0}, redBlue[3] = {1, 0, 1};
  Image want = back;
  SetBack(back);
  for (int round = 0; round < 2; ++round)
    for (const Rect& r : Rects) {
      // Both sides get the same seed, so a cursor that wraps restarts at the same entry in each.
      // The picture and the noise state are not reset between rectangles, so a difference in the
      // carried state shows up later.
      crt::srand(77 + round);
      ASSERT_EQ(round ? zoDraw::FireFade(1, 0, 1, r.x, r.y, r.w, r.h) : zoDraw::Fire(r.x, r.y, r.w, r.h), 1);
      crt::srand(77 + round);
      FireRef(want, r, round ? redBlue : none, noise);
      ASSERT_EQ(FirstDifference(Back(), want), "") << "round " << round << " at " << r.x << ", " << r.y;
    }
  // FireFade without a flag is the fire itself.
  SetBack(back);
  // The picture starts afresh but noise does not, as the library's cursor and count also outlive
  // the change of picture.
  want = back;
  crt::srand(3);
  ASSERT_EQ(zoDraw::FireFade(0, 0, 0, 50, 50, 200, 100), 1);
  crt::srand(3);
  FireRef(want, {50, 50, 200, 100}, none, noise);
  EXPECT_EQ(FirstDifference(Back(), want), "");
}

TEST_F(Effects, BlurReplacesEachInnerPixelInPlace) {
  const int none[3] = {0, 0, 0}, green[3] = {0, 1, 0};
  Image want = back;
  SetBack(back);
  for (const Rect& r : Rects) {
    ASSERT_EQ(zoDraw::Blur(r.x, r.y, r.w, r.h), 1);
    BlurRef(want, r, none);
    ASSERT_EQ(FirstDifference(Back(), want), "") << r.x << ", " << r.y;
    ASSERT_EQ(zoDraw::BlurFade(0, 1, 0, r.x, r.y, r.w, r.h), 1);
    BlurRef(want, r, green);
    ASSERT_EQ(FirstDifference(Back(), want), "") << "faded, " << r.x << ", " << r.y;
  }
}

TEST_F(Effects, AUniformRectangleStaysUniformUnderFireAndBlur) {
  const uint16_t colour = Join5(20, 9, 27);
  // Four equal neighbours average to themselves (4 x 20 >> 2 is 20) and a spark copies the same
  // colour, so neither effect may alter the patch. The random surroundings would show a read from
  // outside the rectangle.
  Image flat = back;
  for (int y = 100; y < 140; ++y)
    for (int x = 100; x < 160; ++x) flat.at(x, y) = colour;
  for (int effect = 0; effect < 2; ++effect) {
    SetBack(flat);
    if (effect == 0)
      zoDraw::Fire(100, 100, 60, 40);
    else
      zoDraw::Blur(100, 100, 60, 40);
    EXPECT_EQ(FirstDifference(Back(), flat), "") << effect;
  }
}

TEST_F(Effects, ZoomsEnlargeThroughTheWorkBufferAndStayOnTheScreen) {
  struct Case {
    int factor, sparse;
    Rect r;
    int clip[4];
  } cases[] = {
      {2, 0, {100, 100, 50, 30}, {0, 0, W, H}},
      {2, 1, {100, 100, 50, 30}, {0, 0, W, H}},
      {4, 0, {10, 20, 30, 20}, {0, 0, W, H}},
      {4, 1, {10, 20, 30, 20}, {50, 30, 90, 70}},
      {2, 0, {W - 30, H - 20, 60, 50}, {0, 0, W, H}},
      {2, 0, {-20, -10, 60, 50}, {0, 0, W, H}},
      {2, 1, {0, 0, W, H}, {0, 0, W, H}},
      {4, 0, {-100, -100, 5000, 5000}, {0, 0, W, H}},
  };
  // What the work buffer held before: a sparse zoom leaves it between the pixels it writes.
  const Image work = RandomImage(W, H, 43, 0);
  for (const Case& c : cases) {
    SetBack(back);
    Write(zoDraw::SpriteTable[0].surface, work);
    pixels::SetClip(c.clip);
    ASSERT_EQ(c.factor == 2 ? zoDraw::Zoom2(c.r.x, c.r.y, c.r.w, c.r.h, c.sparse)
                            : zoDraw::Zoom4(c.r.x, c.r.y, c.r.w, c.r.h, c.sparse),
              1);
    Image want = back;
    Rect r = c.r;
    if (Cut(&r)) {
      // The source is cut so that its enlargement fits a buffer of screen size: at factor 4 at
      // most W / 4 by H / 4 pixels are taken, from the upper left of the cut rectangle.
      r.w = std::min(r.w, W / c.factor);
      r.h = std::min(r.h, H / c.factor);
      Area a = Clipped(c.clip, r.x, r.y, 0, 0, c.factor * r.w, c.factor * r.h, -1, -1);
      for (int j = 0; j < a.height; ++j)
        for (int i = 0; i < a.width; ++i) {
          int zx = a.left + i, zy = a.top + j;
          // A sparse zoom skips the odd columns within each enlarged pixel: column 1 at factor 2,
          // columns 1 and 3 at factor 4. Rows are not thinned.
          bool skipped = c.sparse && (zx % c.factor) % 2 == 1;
          // The source is the untouched back, not want, because the enlarged area can overlap the
          // pixels it is made from.
          want.at(a.x + i, a.y + j) = skipped ? work.at(zx, zy) : back.at(r.x + zx / c.factor, r.y + zy / c.factor);
        }
    }
    ASSERT_EQ(FirstDifference(Back(), want), "") << c.factor << " at " << c.r.x << ", " << c.r.y;
  }
}

TEST_F(Effects, MosaicBlocksTakeTheirFirstPixelAndBlockSizeOneChangesNothing) {
  struct Case {
    int cx, cy, radius, block;
  } cases[] = {{100, 100, 10, 4}, {3, 2, 10, 3},     {W - 2, H - 1, 30, 7}, {320, 240, 50, 1},
               {320, 240, 0, 4},  {320, 240, 20, 0}, {-100, -100, 20, 5},   {320, 240, 2000, 64}};
  for (const Case& c : cases) {
    SetBack(back);
    ASSERT_EQ(zoDraw::Mosaic(c.cx, c.cy, c.radius, c.block), 1);
    Image want = back;
    // A block size or radius of 0 must leave the picture as it was, and the test also keeps the
    // divisions below from dividing by zero.
    if (c.block >= 1 && c.radius > 0) {
      // The block grid starts at the corner after cutting, not at cx - radius. With centre x 3,
      // radius 10 and block 3, l is 0 and column 5 takes its colour from column 3.
      int l = std::max(c.cx - c.radius, 0), t = std::max(c.cy - c.radius, 0);
      int r = std::min(c.cx + c.radius, W), b = std::min(c.cy + c.radius, H);
      for (int y = t; y < b; ++y)
        for (int x = l; x < r; ++x)
          want.at(x, y) = back.at(l + (x - l) / c.block * c.block, t + (y - t) / c.block * c.block);
    }
    ASSERT_EQ(FirstDifference(Back(), want), "") << c.cx << ", " << c.cy << " radius " << c.radius;
  }
}

TEST_F(Effects, GrainAddsTheNextNoiseValuesAndStopsAtWhite) {
  struct Case {
    int channels[3], shift;
    Rect r;
  } cases[] = {
      {{1, 1, 1}, 0, {10, 10, 30, 20}},
      {{1, 1, 1}, 2, {-5, -5, 30, 20}},
      {{1, 0, 1}, 1, {W - 10, H - 10, 30, 20}},
      {{0, 1, 0}, 9, {100, 100, 10, 10}},
      {{1, 1, 1}, -4, {0, 0, W, H}},
  };
  for (uint16_t start : {uint16_t{0}, Join5(31, 31, 31), Join5(30, 1, 29)})
    for (const Case& c : cases) {
      Image flat(W, H, start);
      SetBack(flat);
      crt::srand(5);
      ASSERT_EQ(
          zoDraw::GrainRGB(c.channels[0], c.channels[1], c.channels[2], c.shift, c.r.x, c.r.y, c.r.w, c.r.h),
          1);
      crt::srand(5);
      Image want = flat;
      Rect r = c.r;
      // Shifts outside 0 to 5 act as the nearest end: 9 counts as 5 and -4 as 0.
      const int shift = std::clamp(c.shift, 0, 5);
      if (Cut(&r))
        for (int y = r.y; y < r.y + r.h; ++y)
          for (int x = r.x; x < r.x + r.w; ++x) {
            int v[3];
            for (int ch = 0; ch < 3; ++ch) {
              v[ch] = Five(start, ch);
              // Only a selected channel uses up a noise value, so the cursor moves one to three
              // entries per pixel, in channel order. The sum stops at 31: 30 plus a noise value of
              // 1 shifted by 1 would be 32 and becomes 31.
              if (c.channels[ch]) v[ch] = std::min(31, v[ch] + (Noise::Next(&noise.grain) << shift));
            }
            want.at(x, y) = Join5(v[0], v[1], v[2]);
          }
      ASSERT_EQ(FirstDifference(Back(), want), "") << std::hex << start << " shift " << c.shift;
    }
  // Grain is GrainRGB in every channel.
  SetBack(Image(W, H, 0));
  crt::srand(9);
  zoDraw::Grain(0, 0, 0, 4, 1);
  crt::srand(9);
  Image got = Back();
  // On black with shift 0 each channel holds the noise value itself, so four pixels show the next
  // twelve entries, continuing from where the cases above left the cursor.
  for (int x = 0; x < 4; ++x)
    for (int ch = 0; ch < 3; ++ch) EXPECT_EQ(Five(got.at(x, 0), ch), Noise::Next(&noise.grain));
}

}  // namespace
