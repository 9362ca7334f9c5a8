// The software pixel blits against pictures computed here from their formulas, at and past every
// edge of the screen and of the source, and the ranges of their parameters.
#include <cmath>
#include <functional>

#include "pixel_support.h"

namespace {

using namespace pixels;

using Call = std::function<int(const Placement&, int index)>;
// The new back-buffer pixel for a non-zero source pixel, given its column and row in the rectangle.
using Mix = std::function<uint16_t(uint16_t s, uint16_t d, int column, int row)>;

// Pairs a blit, called with fixed parameters, with the formula for its result. The constants in
// mix must repeat those in call, so change both together. A new entry in the table is run at every
// placement without further code.
struct PixelOp {
  const char* name;
  Call call;
  Mix mix;
};

// Works on 5 bits a channel, so the low green bit of the result is always 0. The values from f are
// joined without a mask: each must lie in 0..31, or it spills into the next channel.
uint16_t PerChannel5(uint16_t s, uint16_t d, const std::function<int(int c, int s5, int d5)>& f) {
  return Join5(f(0, R5(s), R5(d)), f(1, G5(s), G5(d)), f(2, B5(s), B5(d)));
}

// Channel 1 is green, the only one 6 bits wide in 5-6-5.
int Cap(int v, int c) {
  return std::clamp(v, 0, c == 1 ? 63 : 31);
}

// Keeps green at its full 6 bits. The result of f is cut toward zero and then capped, so a formula
// may leave the range: 62 in red becomes 31, and -5 becomes 0.
uint16_t PerChannelOwn(uint16_t s, uint16_t d, const std::function<double(int c, int s, int d)>& f) {
  int v[3];
  for (int c = 0; c < 3; ++c) v[c] = Cap(static_cast<int>(f(c, Own(s, c), Own(d, c))), c);
  return JoinOwn(v);
}

// max(0, s - t) + max(0, d - (31 - t)), the fade of level 31 - t.
int FadeOf(int level, int s, int d) {
  // Level 20 gives t = 11: s = 31 and d = 31 make 20 + 11 = 31. The source part is at most 31 - t
  // and the other at most t, so the sum fits 5 bits without a cap.
  int t = 31 - std::clamp(level, 0, 31);
  return std::max(0, s - t) + std::max(0, d - (31 - t));
}

// Whole steps gone past start, never negative. With start 3 and step 2, positions up to 4 give 0,
// 5 and 6 give 1, and 7 gives 2. The step must not be 0.
int Past(int position, int start, int step) {
  return position < start ? 0 : (position - start) / step;
}

// Expands to four arguments, the last ones of each blit call. It evaluates p four times, so pass a
// plain name.
#define RECT_OF(p) (p).left, (p).top, (p).right, (p).bottom

// The table is built on the first call and shared afterwards. Its formulas see only non-zero
// source pixels, as Expected skips the others.
const std::vector<PixelOp>& PixelOps() {
  static const std::vector<PixelOp> ops = {
      {"HalfBlend", [](const Placement& p, int i) { return zoDraw::HalfBlend(p.x, p.y, i, RECT_OF(p)); },
       [](uint16_t s, uint16_t d, int, int) {
         // The shift drops the low bit of red into the top of green, and that of green into the
         // top of blue; the mask clears those bits. Two white pixels give 0x7BEF + 0x7BEF =
         // 0xF7DE.
         return static_cast<uint16_t>(((s >> 1) & 0x7BEF) + ((d >> 1) & 0x7BEF));
       }},
      {"AlphaBlend",
       [](const Placement& p, int i) { return zoDraw::AlphaBlend(p.x, p.y, 0.25f, i, RECT_OF(p)); },
       [](uint16_t s, uint16_t d, int, int) {
         // The sum is truncated, not each product: s = 31 and d = 10 give 7.75 + 7.5 = 15.25, so
         // 15, where separate truncation would give 14.
         return PerChannelOwn(s, d, [](int, int s, int d) { return std::trunc(0.25 * s + 0.75 * d); });
       }},
      {"AlphaBlend above 1",
       [](const Placement& p, int i) { return zoDraw::AlphaBlend(p.x, p.y, 2.0f, i, RECT_OF(p)); },
       [](uint16_t s, uint16_t d, int, int) {
         // A level of 2 is not limited to 1: the back buffer's weight becomes -1. s = 10 and d =
         // 25 give -5, which PerChannelOwn caps to 0.
         return PerChannelOwn(s, d, [](int, int s, int d) { return 2.0 * s - d; });
       }},
      {"AlphaBlendRGB",
       [](const Placement& p, int i) {
         return zoDraw::AlphaBlendRGB(p.x, p.y, 0.25f, 0.5f, 0.75f, i, RECT_OF(p));
       },
       [](uint16_t s, uint16_t d, int, int) {
         // The factor a is 0.25, 0.5 and 0.75 for c = 0, 1 and 2, the three levels in the call.
         return PerChannelOwn(s, d, [](int c, int s, int d) {
           double a = 0.25 * (c + 1);
           return std::trunc(a * s + (1 - a) * d);
         });
       }},
      {"FadeBlend", [](const Placement& p, int i) { return zoDraw::FadeBlend(p.x, p.y, 20, i, RECT_OF(p)); },
       [](uint16_t s, uint16_t d, int, int) {
         return PerChannel5(s, d, [](int, int s, int d) { return FadeOf(20, s, d); });
       }},
      {"FadeBlend above 31",
       [](const Placement& p, int i) { return zoDraw::FadeBlend(p.x, p.y, 99, i, RECT_OF(p)); },
       [](uint16_t s, uint16_t d, int, int) { return PerChannel5(s, d, [](int, int s, int) { return s; }); }},
      {"FadeBlend below 0",
       [](const Placement& p, int i) { return zoDraw::FadeBlend(p.x, p.y, -7, i, RECT_OF(p)); },
       [](uint16_t s, uint16_t d, int, int) { return PerChannel5(s, d, [](int, int, int d) { return d; }); }},
      {"FadeBlendRGB",
       [](const Placement& p, int i) { return zoDraw::FadeBlendRGB(p.x, p.y, 7, 16, 25, i, RECT_OF(p)); },
       [](uint16_t s, uint16_t d, int, int) {
         // 7 + 9 * c yields the call's levels 7, 16 and 25.
         return PerChannel5(s, d, [](int c, int s, int d) { return FadeOf(7 + 9 * c, s, d); });
       }},
      {"GradientBlend down",
       [](const Placement& p, int i) {
         return zoDraw::GradientBlend(p.x, p.y, 0.25f, 0.5f, 0.75f, 1, 3, 2, i, RECT_OF(p));
       },
       [](uint16_t s, uint16_t d, int, int row) {
         // Here a is the weight of the back buffer, and it loses 1/32 for every two rows past row
         // 3. Blue starts at 0.25, which is 8/32, so from row 19 on it is the source alone; the
         // max stops the weight from going negative.
         return PerChannelOwn(s, d, [row](int c, int s, int d) {
           double a = std::max(0.0, 1 - 0.25 * (c + 1) - Past(row, 3, 2) / 32.0);
           return std::trunc(d * a + s * (1 - a));
         });
       }},
      {"GradientBlend across",
       [](const Placement& p, int i) {
         return zoDraw::GradientBlend(p.x, p.y, 0.0f, 0.5f, 1.0f, 0, 4, 1, i, RECT_OF(p));
       },
       [](uint16_t s, uint16_t d, int column, int) {
         // Red starts with weight 1 and keeps the back buffer through column 4, then gets 31/32 at
         // column 5. Blue starts at 0, so it is the source from the first column.
         return PerChannelOwn(s, d, [column](int c, int s, int d) {
           double a = std::max(0.0, 1 - 0.5 * c - Past(column, 4, 1) / 32.0);
           return std::trunc(d * a + s * (1 - a));
         });
       }},
      {"GradientFade across",
       [](const Placement& p, int i) {
         return zoDraw::GradientFade(p.x, p.y, 20, 25, 31, 0, 5, 3, i, RECT_OF(p));
       },
       [](uint16_t s, uint16_t d, int column, int) {
         const int levels[3] = {20, 25, 31};
         return PerChannel5(s, d, [&](int c, int s, int d) {
           // The threshold falls by one for every 3 columns past column 5. Red starts at 31 - 20 =
           // 11 and reaches 0, the plain source, at column 38.
           int t = std::max(0, 31 - levels[c] - Past(column, 5, 3));
           return FadeOf(31 - t, s, d);
         });
       }},
      {"GradientFade down",
       [](const Placement& p, int i) {
         return zoDraw::GradientFade(p.x, p.y, 0, 10, 31, 1, -2, 4, i, RECT_OF(p));
       },
       [](uint16_t s, uint16_t d, int, int row) {
         const int levels[3] = {0, 10, 31};
         return PerChannel5(s, d, [&](int c, int s, int d) {
           // The start lies above the rectangle, so row 0 is already 2 rows past it and the first
           // step comes at row 2. Red has t = 31 in rows 0 and 1, which leaves the back buffer's
           // value.
           int t = std::max(0, 31 - levels[c] - Past(row, -2, 4));
           return FadeOf(31 - t, s, d);
         });
       }},
      {"AddBlend", [](const Placement& p, int i) { return zoDraw::AddBlend(p.x, p.y, i, RECT_OF(p)); },
       [](uint16_t s, uint16_t d, int, int) {
         return PerChannel5(s, d, [](int, int s, int d) { return std::min(31, s + d); });
       }},
      {"AddBlendLevel",
       [](const Placement& p, int i) { return zoDraw::AddBlendLevel(p.x, p.y, 0.5f, i, RECT_OF(p)); },
       [](uint16_t s, uint16_t d, int, int) {
         // The level takes a fixed amount off the source instead of scaling it: at 0.5, s = 20
         // adds 5, not 10.
         return PerChannel5(s, d, [](int, int s, int d) { return std::min(31, std::max(0, s - 15) + d); });
       }},
      {"AddBlendLevel above 1",
       [](const Placement& p, int i) { return zoDraw::AddBlendLevel(p.x, p.y, 3.0f, i, RECT_OF(p)); },
       [](uint16_t s, uint16_t d, int, int) {
         // A level above 1 counts as 1: the source is added whole, as in AddBlend.
         return PerChannel5(s, d, [](int, int s, int d) { return std::min(31, s + d); });
       }},
      {"SubtractBlend",
       [](const Placement& p, int i) { return zoDraw::SubtractBlend(p.x, p.y, i, RECT_OF(p)); },
       [](uint16_t s, uint16_t d, int, int) {
         return PerChannel5(s, d, [](int, int s, int d) { return std::max(0, d - s); });
       }},
      {"ChannelMask",
       [](const Placement& p, int i) { return zoDraw::ChannelMask(p.x, p.y, 1, 0, 1, i, RECT_OF(p)); },
       [](uint16_t s, uint16_t, int, int) { return static_cast<uint16_t>(s & 0xF81F); }},
      {"Brightness",
       [](const Placement& p, int i) { return zoDraw::Brightness(p.x, p.y, 0.5f, i, RECT_OF(p)); },
       [](uint16_t s, uint16_t d, int, int) {
         return PerChannelOwn(s, d, [](int, int s, int) { return std::trunc(s * 0.5); });
       }},
      {"Brightness above 1",
       [](const Placement& p, int i) { return zoDraw::Brightness(p.x, p.y, 3.0f, i, RECT_OF(p)); },
       [](uint16_t s, uint16_t d, int, int) {
         return PerChannelOwn(s, d, [](int, int s, int) { return s * 3.0; });
       }},
      {"BrightnessRGB",
       [](const Placement& p, int i) {
         return zoDraw::BrightnessRGB(p.x, p.y, 0.25f, 0.5f, 1.0f, i, RECT_OF(p));
       },
       [](uint16_t s, uint16_t d, int, int) {
         // The factors are 0.25, 0.5 and 1.0; blue is picked out because 0.25 * (c + 1) would give
         // it 0.75.
         return PerChannelOwn(
             s, d, [](int c, int s, int) { return std::trunc(s * (c == 2 ? 1.0 : 0.25 * (c + 1))); });
       }},
      {"Darken", [](const Placement& p, int i) { return zoDraw::Darken(p.x, p.y, 5, i, RECT_OF(p)); },
       [](uint16_t s, uint16_t d, int, int) {
         return PerChannel5(s, d, [](int, int s, int) { return std::max(0, s - 5); });
       }},
      {"DarkenRGB",
       [](const Placement& p, int i) { return zoDraw::DarkenRGB(p.x, p.y, 3, 10, 99, i, RECT_OF(p)); },
       [](uint16_t s, uint16_t d, int, int) {
         // The call passes 99 for blue. A channel is at most 31, so taking off 31 already gives 0.
         const int amounts[3] = {3, 10, 31};
         return PerChannel5(s, d, [&](int c, int s, int) { return std::max(0, s - amounts[c]); });
       }},
      {"Greyscale", [](const Placement& p, int i) { return zoDraw::Greyscale(p.x, p.y, i, RECT_OF(p)); },
       [](uint16_t s, uint16_t, int, int) {
         // The mean is taken over 5-bit values, so green weighs no more than the others: 31, 10
         // and 5 give 46 / 3 = 15 in every channel.
         int g = (R5(s) + G5(s) + B5(s)) / 3;
         return Join5(g, g, g);
       }},
  };
  return ops;
}

// Gives each test a source picture, a sprite holding it and a back-buffer picture. The tests
// compute what they expect from these copies, so source must stay equal to the sprite's surface.
class PixelBlits : public PixelTest {
 protected:
  void SetUp() override {
    // The display must be running before Sprite can create and lock a surface.
    PixelTest::SetUp();
    // The size is the 40 x 30 that the placements are laid out around, and about one pixel in five
    // is 0 to exercise transparency. The fixed seeds make each run the same.
    source = RandomImage(40, 30, 11);
    back = RandomImage(W, H, 12, 0);
    index = Sprite(source);
  }
  // The back buffer expected after a per-pixel blit.
  Image Expected(const Placement& p, const Mix& mix) const {
    // Starting from the whole back picture makes the comparison also catch pixels drawn outside
    // the area.
    Image out = back;
    Area a = Clipped(p.clip, p.x, p.y, p.left, p.top, p.right, p.bottom, source.width, source.height);
    for (int r = 0; r < a.height; ++r)
      for (int k = 0; k < a.width; ++k) {
        // A source pixel of 0 is transparent. The column and row given to mix count from the
        // rectangle's corner, not from the clipped area: at x = -17 the first visible column is
        // 17, so gradients do not shift when clipped.
        uint16_t s = source.at(a.left + k, a.top + r);
        if (s != 0)
          out.at(a.x + k, a.y + r) =
              mix(s, back.at(a.x + k, a.y + r), a.left + k - p.left, a.top + r - p.top);
      }
    return out;
  }
  Image source, back;
  int index = 0;
};

TEST_F(PixelBlits, EveryPerPixelBlendMatchesItsFormulaAtEveryPlacement) {
  for (const PixelOp& op : PixelOps())
    for (const Placement& p : Placements()) {
      // Each blit draws over the buffer, so it is restored before every case.
      SetBack(back);
      SetClip(p.clip);
      // The result is 1 also for placements that are clipped away entirely.
      ASSERT_EQ(op.call(p, index), 1) << op.name << ", " << p.name;
      ASSERT_EQ(FirstDifference(Back(), Expected(p, op.mix)), "") << op.name << ", " << p.name;
    }
}

TEST_F(PixelBlits, FadeLevelsAtTheEndsCopyOrKeepAndWhiteSaturates) {
  // The tables hold 5 bits a channel: pictures without the low green bit come through whole.
  for (uint16_t& v : source.p) v &= 0xFFDF;
  for (uint16_t& v : back.p) v &= 0xFFDF;
  // The source has just changed, so the sprite must be written again to match it.
  Write(zoDraw::SpriteTable[index].surface, source);
  Placement p = Placements()[0];
  SetBack(back);
  // Level 0 gives t = 31: the source adds max(0, s - 31) = 0 and the back buffer stays d.
  zoDraw::FadeBlend(p.x, p.y, 0, index, RECT_OF(p));
  EXPECT_EQ(FirstDifference(Back(), back), "");
  // No SetBack is needed, as level 0 left the buffer unchanged. Now t = 0, so s comes through
  // whole; transparent pixels still keep the back buffer.
  zoDraw::FadeBlend(p.x, p.y, 31, index, RECT_OF(p));
  EXPECT_EQ(FirstDifference(Back(), Expected(p, [](uint16_t s, uint16_t, int, int) { return s; })), "");
  int white = Sprite(Image(40, 30, 0xFFFF));
  SetBack(back);
  zoDraw::AddBlend(p.x, p.y, white, RECT_OF(p));
  // Full white in 5 bits a channel is 0xFFDF, because the low green bit is not kept.
  EXPECT_EQ(Back().at(p.x + 3, p.y + 3), 0xFFDF);
  // Runs on the result of AddBlend: every channel there is 31, and 31 - 31 leaves 0.
  zoDraw::SubtractBlend(p.x, p.y, white, RECT_OF(p));
  EXPECT_EQ(Back().at(p.x + 3, p.y + 3), 0x0000);
}

// These blits need neighbouring pixels, so a per-pixel Mix cannot express them; each entry draws
// its whole expected picture instead.
TEST_F(PixelBlits, NeighbourhoodBlitsMatchTheirDefinitionsAtEveryPlacement) {
  struct Op {
    const char* name;
    Call call;
    // The expected back buffer from the original one, the source and the area drawn.
    std::function<void(Image& out, const Area& a, const Placement& p)> expect;
  };
  const Image& src = source;
  const Image& orig = back;
  const std::vector<Op> ops = {
      {"EdgeSmooth", [](const Placement& p, int i) { return zoDraw::EdgeSmooth(p.x, p.y, i, RECT_OF(p)); },
       [&](Image& out, const Area& a, const Placement&) {
         for (int r = 0; r < a.height; ++r)
           for (int k = 0; k < a.width; ++k) {
             uint16_t s = src.at(a.left + k, a.top + r);
             if (s == 0) continue;
             // The pixel itself is the first sample, so count is never 0.
             int sum[3] = {R5(s), G5(s), B5(s)}, count = 1;
             const int nk[4] = {k - 1, k + 1, k, k}, nr[4] = {r, r, r - 1, r + 1};
             for (int n = 0; n < 4; ++n) {
               // Neighbours outside the drawn area are left out even where the source has them, so
               // clipping changes the pixels along the cut.
               if (nk[n] < 0 || nk[n] >= a.width || nr[n] < 0 || nr[n] >= a.height) continue;
               // Only transparent neighbours count, and they bring in the back-buffer pixel behind
               // them. Red 31 with two such neighbours of 10 and 4 becomes 45 / 3 = 15.
               if (src.at(a.left + nk[n], a.top + nr[n]) != 0) continue;
               uint16_t d = orig.at(a.x + nk[n], a.y + nr[n]);
               for (int c = 0; c < 3; ++c) sum[c] += Five(d, c);
               ++count;
             }
             // A pixel without transparent neighbours is copied as it is, with the low green bit
             // that Join5 would lose.
             out.at(a.x + k, a.y + r) =
                 count == 1 ? s : Join5(sum[0] / count, sum[1] / count, sum[2] / count);
           }
       }},
      {"BoxBlur", [](const Placement& p, int i) { return zoDraw::BoxBlur(p.x, p.y, 3, i, RECT_OF(p)); },
       [&](Image& out, const Area& a, const Placement&) {
         for (int r = 0; r < a.height; ++r)
           for (int k = 0; k < a.width; ++k) {
             if (src.at(a.left + k, a.top + r) == 0) continue;
             int sum[3] = {0, 0, 0}, count = 0;
             // The box reaches right and down from the pixel and is cut at the area's edge: the
             // last column averages 1 x 3 pixels, the bottom-right corner just itself. Zero pixels
             // inside the box count as black.
             for (int j = r; j < std::min(r + 3, a.height); ++j)
               for (int i = k; i < std::min(k + 3, a.width); ++i, ++count)
                 for (int c = 0; c < 3; ++c) sum[c] += Five(src.at(a.left + i, a.top + j), c);
             out.at(a.x + k, a.y + r) = Join5(sum[0] / count, sum[1] / count, sum[2] / count);
           }
       }},
      {"Displace", [](const Placement& p, int i) { return zoDraw::Displace(p.x, p.y, 0.8f, i, RECT_OF(p)); },
       [&](Image& out, const Area& a, const Placement&) {
         for (int r = 0; r < a.height; ++r)
           for (int k = 0; k < a.width; ++k) {
             uint16_t s = src.at(a.left + k, a.top + r);
             if (s == 0) continue;
             int shift = R5(s) - 6;  // trunc(31 - 0.8 * 31)
             // A shift below 1 or past the area's last row falls back to the pixel's own place. In
             // an area 30 rows high, row 10 with red 20 reads row 24; with red 31 it would need
             // row 35, so it stays.
             if (shift < 1 || r + shift >= a.height) shift = 0;
             out.at(a.x + k, a.y + r) = orig.at(a.x + k, a.y + r + shift);
           }
       }},
  };
  for (const Op& op : ops)
    for (const Placement& p : Placements()) {
      SetBack(back);
      SetClip(p.clip);
      ASSERT_EQ(op.call(p, index), 1) << op.name << ", " << p.name;
      Image want = back;
      Area a = Clipped(p.clip, p.x, p.y, p.left, p.top, p.right, p.bottom, source.width, source.height);
      op.expect(want, a, p);
      ASSERT_EQ(FirstDifference(Back(), want), "") << op.name << ", " << p.name;
    }
}

TEST_F(PixelBlits, MirrorsAndSmearsMapEveryPixelAtEveryPlacement) {
  const int clipAll[4] = {0, 0, W, H};
  for (const Placement& p : Placements()) {
    for (int mode = 0; mode < 4; ++mode) {
      SetBack(back);
      SetClip(p.clip);
      ASSERT_EQ(zoDraw::PutMirror(p.x, p.y, mode, index, RECT_OF(p)), 1);
      Image want = back;
      // The source size is not used for clipping here: a column off the surface may mirror onto
      // it. With left -6 and right 30, column -6 maps to 29. Each mirrored position is checked by
      // inside() instead.
      Area a = Clipped(p.clip, p.x, p.y, p.left, p.top, p.right, p.bottom, -1, -1);
      for (int r = 0; r < a.height; ++r)
        for (int k = 0; k < a.width; ++k) {
          int sx = a.left + k, sy = a.top + r;
          // Bit 0 of the mode mirrors across and bit 1 down, within the rectangle rather than the
          // source; mode 3 does both.
          if (mode & 1) sx = p.left + p.right - 1 - sx;
          if (mode & 2) sy = p.top + p.bottom - 1 - sy;
          if (source.inside(sx, sy) && source.at(sx, sy) != 0) want.at(a.x + k, a.y + r) = source.at(sx, sy);
        }
      ASSERT_EQ(FirstDifference(Back(), want), "") << "mirror " << mode << ", " << p.name;
    }
    for (int type = 0; type < 4; ++type) {
      SetBack(back);
      SetClip(p.clip);
      ASSERT_EQ(zoDraw::Smear(p.x, p.y, type, 9, index, RECT_OF(p)), 1);
      Image want = back;
      const int sw = p.right - p.left, sh = p.bottom - p.top;
      const bool across = type < 2;
      // Types 0 and 2 run on to the right or bottom edge of the screen, types 1 and 3 only over
      // the rectangle. Past the screen the span is negative and nothing is drawn.
      const int span = type == 0 ? W - p.x : type == 2 ? H - p.y : across ? sw : sh;
      const int lines = across ? sh : sw, read = across ? sw : sh;
      // The window the smear may draw in: the clip window, and its own area from (x, y).
      Area drawn = Clipped(p.clip, p.x, p.y, 0, 0, across ? span : sw, across ? sh : span, -1, -1);
      for (int line = 0; line < lines; ++line) {
        uint16_t last = 0;
        for (int n = 0; n < span; ++n) {
          // Types 1 and 3 start from the far end and work back.
          int i = type == 1 || type == 3 ? span - 1 - n : n;
          // Only the first 9 pixels of a line, the length in the call, are read; after them the
          // last one read is repeated.
          if (n < 9 && n < read) {
            int sx = p.left + (across ? i : line), sy = p.top + (across ? line : i);
            // Pixels off the source read as 0. A 0 also replaces last, so a ninth pixel of 0
            // leaves the rest of the line undrawn.
            last = source.inside(sx, sy) ? source.at(sx, sy) : 0;
          }
          int dx = p.x + (across ? i : line), dy = p.y + (across ? line : i);
          // The window limits drawing, not reading: at x = -17 all 9 pixels of type 0 are off the
          // screen, yet the ninth fills the line from column 0.
          if (last != 0 && dx >= drawn.x && dx < drawn.x + drawn.width && dy >= drawn.y &&
              dy < drawn.y + drawn.height)
            want.at(dx, dy) = last;
        }
      }
      ASSERT_EQ(FirstDifference(Back(), want), "") << "smear " << type << ", " << p.name;
    }
  }
  SetClip(clipAll);
}

TEST_F(PixelBlits, HalfBlendRectStaysInsideTheClipWindowOnTheScreen) {
  struct Case {
    int clip[4];
    int left, top, right, bottom;
  } cases[] = {
      {{0, 0, W, H}, 10, 20, 50, 60},
      {{0, 0, W, H}, -30, -30, 20, 20},
      {{0, 0, W, H}, W - 5, H - 5, W + 40, H + 40},
      {{100, 100, 200, 150}, 0, 0, W, H},
      {{-100, -100, W + 100, H + 100}, -100, -100, W + 100, H + 100},
  };
  for (const Case& c : cases) {
    SetBack(back);
    SetClip(c.clip);
    ASSERT_EQ(zoDraw::HalfBlendRect(c.left, c.top, c.right, c.bottom, 0xF800), 1);
    Image want = back;
    // The screen's own edges join in because a clip window may reach past them, as the last case
    // does.
    int l = std::max({c.left, c.clip[0], 0}), t = std::max({c.top, c.clip[1], 0});
    int r = std::min({c.right, c.clip[2], W}), b = std::min({c.bottom, c.clip[3], H});
    // Half of the colour 0xF800 is 0x7C00, and the mask makes it 0x7800, the constant added to
    // each halved pixel.
    for (int y = t; y < b; ++y)
      for (int x = l; x < r; ++x)
        want.at(x, y) = static_cast<uint16_t>(((back.at(x, y) >> 1) & 0x7BEF) + 0x7800);
    ASSERT_EQ(FirstDifference(Back(), want), "") << c.left << " " << c.top;
  }
}

TEST_F(PixelBlits, NothingIsLockedForABlitClippedAwayAndAFailedLockDrawsNothing) {
  // Must come before the failure is armed, since writing the back buffer takes a lock itself.
  SetBack(back);
  // A lock would take this failure.
  pt::FailDirectDrawCall("IDirectDrawSurface7::Lock", 1, DDERR_GENERIC);
  // The rectangle ends at column -60, so the call succeeds without a lock and the armed failure is
  // left for the next call.
  EXPECT_EQ(zoDraw::HalfBlend(-100, 10, index, 0, 0, 40, 30), 1);
  EXPECT_EQ(zoDraw::HalfBlend(10, 10, index, 0, 0, 40, 30), 0);
  EXPECT_EQ(FirstDifference(Back(), back), "");
  // The count of 2 lets the first lock succeed and fails the second, so the blit stops while
  // holding one surface.
  pt::FailDirectDrawCall("IDirectDrawSurface7::Lock", 2, DDERR_GENERIC);
  EXPECT_EQ(zoDraw::AddBlend(10, 10, index, 0, 0, 40, 30), 0);
  EXPECT_EQ(FirstDifference(Back(), back), "");
  // The source was given back: it locks again.
  EXPECT_EQ(zoDraw::AddBlend(10, 10, index, 0, 0, 40, 30), 1);
  // A box size of 0 is accepted; only the result is checked, not the picture.
  EXPECT_EQ(zoDraw::BoxBlur(10, 10, 0, index, 0, 0, 40, 30), 1);
}

// The fixture has already started a 5-6-5 display, so that one is ended and the new depth set
// before another is started. The sprite is created afresh on the new display.
TEST_F(PixelBlits, ADisplayOfAnotherDepthIsNotTouched) {
  zoSystem::Ended = 0;
  zoSystem::End();
  zoDraw::SetDepth(32, 0, 0);
  ASSERT_EQ(StartFullScreen(), 1);
  int sprite = zoDraw::CreateObject(8, 8, 1);
  FillBack(0x123456);
  // The result is 0 here, unlike a blit clipped away, which returns 1.
  EXPECT_EQ(zoDraw::AddBlend(0, 0, sprite, 0, 0, 8, 8), 0);
  EXPECT_EQ(zoDraw::Fire(0, 0, 50, 50), 0);
  EXPECT_EQ(BackPixel(3, 3), 0x123456u);
}

}  // namespace
