// Copies built row by row on the clipped copies: waves and their phases, scrolling tiles and
// their wrap-around, pixelated rows, stretches on both paths, scan lines, jitter, the accordion.
#include <cmath>
#include <functional>
#include <set>

#include "pixel_support.h"

namespace {

using namespace pixels;

// Fixture for copies built row by row. Each test draws with zoDraw onto the picture back, builds
// the expected screen from the same picture with PutRef, and compares the two pixel for pixel.
// Several calls in a row are checked because phases, offsets and signs are carried from call to
// call.
class RowBlits : public PixelTest {
 protected:
  void SetUp() override {
    PixelTest::SetUp();
    source = RandomImage(40, 30, 31);
    // No pixel of it is the key: every row it draws is whole.
    solid = RandomImage(40, 30, 32, 0);
    // Setting the lowest bit keeps a pixel from being 0, the key, so DrawnRows and the jitter test
    // can recognise a row by comparing its full width.
    for (uint16_t& v : solid.p) v |= 1;
    back = RandomImage(W, H, 33, 0);
    index = Sprite(source);
    solidIndex = Sprite(solid);
    // One unit of frame time makes a step of 100.0f move a phase by exactly 100 per call, which
    // the expected tables rely on.
    zoSystem::FrameTime = 1.0f;
  }
  // The clipped copy with the whole screen as the clip window: a rectangle that leaves the screen
  // is cut, one that then leaves the source is not drawn at all (as DirectDraw refuses it).
  static void PutRef(Image& out, const Image& src, int x, int y, int left, int top, int right, int bottom,
                     bool keyed = true) {
    if (W < x + (right - left)) right = left + W - x;
    if (H < y + (bottom - top)) bottom = top + H - y;
    // A start left of the screen becomes a later source column: x -5 with left 0 gives x 0 and
    // left 5.
    if (x < 0) left -= x, x = 0;
    if (y < 0) top -= y, y = 0;
    if (right <= left || bottom <= top) return;
    // This comes after the cut to the screen, so what counts is the part still visible, not the
    // rectangle as it was passed in.
    if (left < 0 || top < 0 || right > src.width || bottom > src.height) return;
    for (int r = top; r < bottom; ++r)
      for (int k = left; k < right; ++k)
        if (!keyed || src.at(k, r) != 0) out.at(x + k - left, y + r - top) = src.at(k, r);
  }
  static int Wave(double amplitude, long long k) {
    // k is in degrees, and the cast cuts towards zero: amplitude 6 at 100 degrees is -1.04, so the
    // row shifts by -1.
    return static_cast<int>(amplitude * std::cos(k * TwoPi / 360.0));
  }
  Image source, solid, back;
  int index = 0, solidIndex = 0;
};

TEST_F(RowBlits, WaveRowsFollowTheirPhaseAndWrapItAt360) {
  // Phases 0, 100, 200, 300, then 40 and on: a step that passes 360 wraps.
  const int phases[] = {0, 100, 200, 300, 40, 140, 240, 340, 80};
  for (size_t call = 0; call < std::size(phases); ++call) {
    // The period changes after the fifth call while the phase runs on: 40 is followed by 140, not
    // by a fresh 0.
    const int period = call < 5 ? 0 : 3;
    SetBack(back);
    zoDraw::WaveRows(50, 60, 6.0f, period, 100.0f, 0, index, 0, 0, 40, 30);
    Image want = back;
    for (int r = 0; r < 30; ++r) {
      // Period 0 adds one degree per row, period 3 one degree per three rows: row 7 at phase 140
      // is 7 / 3 + 140 = 142 degrees.
      long long k = period ? r / period + phases[call] : phases[call] + r;
      PutRef(want, source, 50 + Wave(6, k), 60 + r, 0, r, 40, r + 1);
    }
    ASSERT_EQ(FirstDifference(Back(), want), "") << "period " << period << ", phase " << phases[call];
  }
}

TEST_F(RowBlits, AlternateRowsFlipTheirSignAndCarryItToTheNextCall) {
  zoSystem::FrameTime = 0.0f;
  // The sign is declared outside the loop because it must survive a call. 29 flips are odd, so the
  // second call starts at -1 and the third at +1 again; an even row count would hide a sign that
  // is reset.
  int sign = 1;
  // 29 rows, starting above the screen: the sign runs on through rows that are not drawn.
  for (int call = 0; call < 3; ++call) {
    SetBack(back);
    zoDraw::WaveRows(50, -5, 5.0f, 0, 0.0f, 1, index, 0, 0, 40, 29);
    Image want = back;
    for (int r = 0; r < 29; ++r, sign = -sign)
      PutRef(want, source, 50 + sign * Wave(5, r), -5 + r, 0, r, 40, r + 1);
    ASSERT_EQ(FirstDifference(Back(), want), "") << "call " << call;
  }
}

// Offsets are kept between minus one tile and 0. Sideways 0 + 10 becomes 10 - 30 = -20, then -10,
// then 0; downwards -5, -10 and -15 are followed by -20, which wraps to 0.
TEST_F(RowBlits, TilesCoverTheScreenAndTheirOffsetsWrapIntoTheTile) {
  struct Step {
    int ox, oy;
  } steps[] = {{0, 0}, {-20, -5}, {-10, -10}, {0, -15}, {-20, 0}};
  for (const Step& s : steps) {
    SetBack(back);
    zoDraw::TileScroll(10.0f, -5.0f, index, 0, 0, 30, 20);
    Image want = back;
    // Two tiles more than the division gives: one for the remainder it drops, one for the part an
    // offset pushes off the top or left.
    for (int j = 0; j < H / 20 + 2; ++j)
      for (int i = 0; i < W / 30 + 2; ++i) PutRef(want, source, s.ox + 30 * i, s.oy + 20 * j, 0, 0, 30, 20);
    ASSERT_EQ(FirstDifference(Back(), want), "") << s.ox << ", " << s.oy;
  }
}

TEST_F(RowBlits, ScrollingWavesTakeTheirRowsFromAnOffsetThatWraps) {
  const int scrolls[] = {0, 7, 14, 21, 28, 5, 12};
  for (size_t call = 0; call < std::size(scrolls); ++call) {
    SetBack(back);
    zoDraw::WaveScroll(100, 100, 4.0f, 2, 50.0f, 7.0f, index, 0, 0, 40, 30);
    Image want = back;
    const long long phase = static_cast<long long>(50 * call) % 360;
    // The target rows stay in place and the source row moves. At the sixth call the scroll is 35 -
    // 30 = 5, so row 0 shows source row 5 and row 25 shows source row 0.
    for (int i = 0; i < 30; ++i)
      PutRef(want, source, 100 + Wave(4, i / 2 + phase), 100 + i, 0, (i + scrolls[call]) % 30, 40,
             (i + scrolls[call]) % 30 + 1);
    ASSERT_EQ(FirstDifference(Back(), want), "") << "call " << call;
  }
}

TEST_F(RowBlits, WaveTilesRepeatEachRowAcrossTheScreen) {
  for (int call = 0; call < 4; ++call) {
    SetBack(back);
    zoDraw::WaveTiles(100, 160, 5.0f, 4, 90.0f, 11.0f, index, 0, 0, 30, 20);
    Image want = back;
    // The scroll wraps at the tile height of 20: calls 0 to 3 give 0, 11, 2 and 13.
    const long long phase = (90 * call) % 360, scroll = (11 * call) % 20;
    for (int row = 100; row < 160; ++row) {
      // Taking the amplitude off keeps the shift within -10 to 0, so the first tile never starts
      // right of the screen's edge and leaves no gap there. The angle counts from the screen's
      // top, the scroll from row 100.
      int shift = Wave(5, row / 4 + phase) - 5;
      int from = static_cast<int>((row - 100 + scroll) % 20);
      for (int at = shift; at < W; at += 30) PutRef(want, source, at, row, 0, from, 30, from + 1);
    }
    ASSERT_EQ(FirstDifference(Back(), want), "") << "call " << call;
  }
}

TEST_F(RowBlits, PixelatedRowsRepeatInBandsAndStepOneIsAPlainCopy) {
  for (int step : {1, 4, 7}) {
    SetBack(back);
    zoDraw::PixelateRows(20, -3, step, index, 2, 1, 38, 30);
    Image want = back;
    // Each band repeats its first source row: with step 4, rows 0 to 3 show source row 1 and rows
    // 4 to 7 show row 5. Bands count from the rectangle's own top, although its first three rows
    // lie above the screen.
    for (int i = 0; i < 29; ++i)
      PutRef(want, source, 20, -3 + i, 2, 1 + i / step * step, 38, 2 + i / step * step);
    ASSERT_EQ(FirstDifference(Back(), want), "") << step;
  }
  Image copied = back;
  PutRef(copied, source, 20, 30, 0, 0, 40, 30);
  SetBack(back);
  zoDraw::PixelateRows(20, 30, 1, index, 0, 0, 40, 30);
  EXPECT_EQ(FirstDifference(Back(), copied), "");
  SetBack(back);
  // Step 0 draws nothing and leaves the background as it was.
  zoDraw::PixelateRows(20, 30, 0, index, 0, 0, 40, 30);
  EXPECT_EQ(FirstDifference(Back(), back), "");
}

TEST_F(RowBlits, StretchesDoubleEveryPixelOnBothPaths) {
  for (int hardware : {1, 0})
    for (int keyed : {1, 0}) {
      zoDraw::HardwareStretch = hardware;
      SetBack(back);
      if (keyed)
        zoDraw::StretchPut(100, 50, 80, 60, index, 0, 0, 40, 30);
      else
        zoDraw::StretchPutOpaque(100, 50, 80, 60, index, 0, 0, 40, 30);
      Image want = back;
      for (int j = 0; j < 60; ++j)
        for (int i = 0; i < 80; ++i) {
          // Each source pixel fills a 2 x 2 block, so halving the target position finds it: (5, 3)
          // shows source (2, 1).
          uint16_t s = source.at(i / 2, j / 2);
          if (!keyed || s != 0) want.at(100 + i, 50 + j) = s;
        }
      ASSERT_EQ(FirstDifference(Back(), want), "") << "hardware " << hardware << ", keyed " << keyed;
    }
  // Through the screen-sized work buffer, a stretch larger than the screen shows the part on it.
  zoDraw::HardwareStretch = 0;
  SetBack(back);
  zoDraw::StretchPutOpaque(0, 0, 1280, 960, index, 0, 0, 40, 30);
  Image want = back;
  // Both axes grow 32 times, 1280 / 40 and 960 / 30, so position / 32 is the source pixel.
  for (int j = 0; j < H; ++j)
    for (int i = 0; i < W; ++i) want.at(i, j) = source.at(i / 32, j / 32);
  EXPECT_EQ(FirstDifference(Back(), want), "");
}

// Which rows of the area at (x, y) show their own source row.
std::vector<int> DrawnRows(const Image& got, const Image& solid, int x, int y) {
  std::vector<int> rows;
  for (int r = 0; r < solid.height; ++r) {
    bool same = true;
    for (int k = 0; k < solid.width && same; ++k) same = got.at(x + k, y + r) == solid.at(k, r);
    // One differing pixel rules the row out, so a row drawn shifted or from another source row is
    // not counted.
    if (same) rows.push_back(r);
  }
  return rows;
}

TEST_F(RowBlits, ScanlinesDrawEveryStepthRowOrRandomGaps) {
  SetBack(back);
  zoDraw::Scanlines(200, 100, 3, solidIndex, 0, 0, 40, 30);
  // The first row drawn is the step itself, not row 0, and row 30 would lie below the picture.
  EXPECT_EQ(DrawnRows(Back(), solid, 200, 100), (std::vector<int>{3, 6, 9, 12, 15, 18, 21, 24, 27}));
  std::set<int> gaps;
  for (int call = 0; call < 20; ++call) {
    SetBack(back);
    zoDraw::Scanlines(200, 100, -4, solidIndex, 0, 0, 40, 30);
    std::vector<int> rows = DrawnRows(Back(), solid, 200, 100);
    // Starting from 0 makes the first gap count from the picture's top, so the first drawn row
    // must be 1 to 4.
    int previous = 0;
    for (int row : rows) {
      ASSERT_GE(row - previous, 1);
      ASSERT_LE(row - previous, 4);
      gaps.insert(row - previous);
      previous = row;
    }
    ASSERT_GT(30 - previous, 0);
  }
  // Over twenty calls each gap from 1 to 4 must have turned up, so a random step that never
  // reaches 4 fails here.
  EXPECT_EQ(gaps.size(), 4u);
  SetBack(back);
  zoDraw::Scanlines(200, 100, 0, solidIndex, 0, 0, 40, 30);
  EXPECT_EQ(FirstDifference(Back(), back), "");
}

TEST_F(RowBlits, JitterShiftsEachRowWithinTheAmplitude) {
  Image copied = back;
  PutRef(copied, source, 10, 10, 0, 0, 40, 30);
  SetBack(back);
  zoDraw::JitterRows(10, 10, 0, index, 0, 0, 40, 30);
  EXPECT_EQ(FirstDifference(Back(), copied), "");
  // A background of one colour makes the pixels beside a shifted row predictable, so each
  // candidate shift can be compared edges included.
  Image flat(W, H, 0x0841);
  SetBack(flat);
  zoDraw::JitterRows(300, 200, 3, solidIndex, 0, 0, 40, 30);
  Image got = Back();
  std::set<int> shifts;
  for (int r = 0; r < 30; ++r) {
    int found = -99;
    // The range is half open: amplitude 3 allows -3 to 2. A row shifted by +3 matches no
    // candidate, keeps -99 and fails.
    for (int d = -3; d < 3; ++d) {
      Image row = flat;
      PutRef(row, solid, 300 + d, 200 + r, 0, r, 40, r + 1);
      bool same = true;
      // Columns 290 to 349 hold a row at any tried shift, which spans 297 to 341 at most.
      for (int x = 290; x < 350 && same; ++x) same = got.at(x, 200 + r) == row.at(x, 200 + r);
      if (same) found = d;
    }
    ASSERT_NE(found, -99) << "row " << r;
    shifts.insert(found);
  }
  EXPECT_GT(shifts.size(), 2u);
}

TEST_F(RowBlits, TheAccordionFoldsRowsByItsCosineAndItsPhaseWrapsBothWays) {
  // Forward the phase wraps at the height (30); backward, from where forward left it (5), below 0.
  const float forward[] = {0, 5, 10, 15, 20, 25, 0};
  const float backward[] = {5, 0, 25, 20};
  // Forward must run first, since the backward table starts from the phase the last forward call
  // leaves behind.
  for (int direction : {1, 0}) {
    const float* phases = direction ? forward : backward;
    const size_t count = direction ? std::size(forward) : std::size(backward);
    for (size_t call = 0; call < count; ++call) {
      SetBack(back);
      zoDraw::RowAccordion(300, 100, direction, 5.0f, index, 0, 0, 40, 30);
      Image want = back;
      long long end = -1;
      for (int n = 0; n < 30; ++n) {
        // The edge swings between 0 and 30 as the cosine turns. At phase 0, source row 0 gives 15
        // + 15 = 30 and so fills rows 0 to 30 on its own.
        long long e = static_cast<long long>(15 + std::cos((phases[call] + n) * TwoPi / 29) * 15);
        // While the cosine falls this loop is empty, but end still follows it down; when it rises
        // again, later source rows are drawn over the earlier ones. The copy is unkeyed, so black
        // pixels are written too.
        for (long long row = end + 1; row <= e; ++row)
          PutRef(want, source, 300, static_cast<int>(100 + row), 0, n, 40, n + 1, false);
        end = e;
      }
      ASSERT_EQ(FirstDifference(Back(), want), "") << "direction " << direction << ", call " << call;
    }
  }
}

}  // namespace
