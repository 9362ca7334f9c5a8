// The wipe of the clip window: every type closing and opening, its speed, its states, and the
// return to the saved window after a wipe or HideAll.
#include <array>

#include "draw_support.h"

namespace {

using Rect = std::array<int, 4>;

// Runs zoDraw's wipes on a window of 40 by 20 and checks the clip rectangle at the start, on the
// way and at the end. SetUp makes FrameTime zero, so a moving edge goes one pixel per call of Wipe
// and calls can be counted as pixels. WipeState is above 0 while a wipe runs, 0 once the window is
// open and -1 once it is hidden. SavedClip holds the full window, which opening returns to and
// hiding must leave alone.
class Wipes : public DisplayTest {
 protected:
  void SetUp() override {
    DisplayTest::SetUp();
    ASSERT_EQ(StartFullScreen(), 1);
    zoDraw::SetClip(100, 100, 140, 120);
    zoSystem::FrameTime = 0.0f;
  }
  static Rect Clip() {
    return {zoDraw::ClipRect[0], zoDraw::ClipRect[1], zoDraw::ClipRect[2], zoDraw::ClipRect[3]};
  }
  static Rect Saved() {
    return {zoDraw::SavedClip[0], zoDraw::SavedClip[1], zoDraw::SavedClip[2], zoDraw::SavedClip[3]};
  }
  // Calls Wipe until the wipe stops; the number of calls that moved the window.
  static int RunToEnd() {
    int calls = 0;
    // The limit of 1000 ends the loop if a wipe gets stuck; the longest in the tables takes 40
    // calls.
    while (zoDraw::WipeState > 0 && calls < 1000) {
      EXPECT_EQ(zoDraw::Wipe(), 1);
      ++calls;
    }
    return calls;
  }
};

const Rect Window = {100, 100, 140, 120};

TEST_F(Wipes, ClosingWipesMoveTheirEdgesToTheirLineAndHide) {
  // Types 1 to 4 move one edge across the whole window, 20 or 40 pixels; 5 and 6 bring two edges
  // to the middle in half that. Type 8 needs 15 pixels sideways and 10 up or down but takes 24
  // calls, so the two movements run mostly one after the other.
  struct Case {
    int type;
    Rect end;
    int calls;
  } cases[] = {
      {1, {100, 120, 140, 120}, 20}, {2, {100, 100, 140, 100}, 20}, {3, {140, 100, 140, 120}, 40},
      {4, {100, 100, 100, 120}, 40}, {5, {100, 110, 140, 110}, 10}, {6, {120, 100, 120, 120}, 20},
      {7, {120, 110, 120, 110}, 20}, {8, {115, 110, 125, 110}, 24}, {9, {120, 105, 120, 115}, 24},
  };
  for (const Case& c : cases) {
    zoDraw::SetClip(Window[0], Window[1], Window[2], Window[3]);
    // The case before ended hidden, at -1, so the state is put back to open by hand.
    zoDraw::WipeState = 0;
    ASSERT_EQ(zoDraw::StartWipe(1, c.type, 0.0f, 10), 1) << c.type;
    EXPECT_EQ(Clip(), Window) << c.type;
    EXPECT_EQ(RunToEnd(), c.calls) << c.type;
    EXPECT_EQ(Clip(), c.end) << c.type;
    EXPECT_EQ(zoDraw::WipeState, -1) << c.type;
    EXPECT_EQ(zoDraw::WipeFinished, 1) << c.type;
    EXPECT_EQ(zoDraw::Wipe(), 0) << c.type;
    EXPECT_EQ(Saved(), Window) << c.type;
  }
}

TEST_F(Wipes, OpeningWipesGrowFromTheirLineBackToTheSavedWindow) {
  struct Case {
    int type;
    Rect start;
    int after;  // this many calls in,
    Rect then;  // the window is this
  } cases[] = {
      {1, {100, 120, 140, 120}, 5, {100, 115, 140, 120}}, {2, {100, 100, 140, 100}, 5, {100, 100, 140, 105}},
      {3, {140, 100, 140, 120}, 5, {135, 100, 140, 120}}, {4, {100, 100, 100, 120}, 5, {100, 100, 105, 120}},
      {5, {100, 110, 140, 110}, 5, {100, 105, 140, 115}}, {6, {120, 100, 120, 120}, 5, {115, 100, 125, 120}},
      {7, {120, 110, 120, 110}, 5, {115, 105, 125, 115}}, {8, {115, 110, 125, 110}, 5, {115, 105, 125, 115}},
      {9, {120, 105, 120, 115}, 5, {115, 105, 125, 115}},
  };
  for (const Case& c : cases) {
    zoDraw::SetClip(Window[0], Window[1], Window[2], Window[3]);
    ASSERT_EQ(zoDraw::StartWipe(0, c.type, 0.0f, 10), 1) << c.type;
    EXPECT_EQ(Clip(), c.start) << c.type;
    // Five calls move a travelling edge five pixels: for type 1 the top goes from 120 to 115, and
    // for type 7 all four edges move.
    for (int i = 0; i < c.after; ++i) zoDraw::Wipe();
    EXPECT_EQ(Clip(), c.then) << c.type;
    RunToEnd();
    EXPECT_EQ(Clip(), Window) << c.type;
    EXPECT_EQ(zoDraw::WipeState, 0) << c.type;
    EXPECT_EQ(zoDraw::WipeFinished, 1) << c.type;
  }
}

TEST_F(Wipes, EdgesMoveBySpeedTimesFrameTimePlusOne) {
  zoSystem::FrameTime = 0.1f;
  ASSERT_EQ(zoDraw::StartWipe(1, 3, 100.0f, 0), 1);
  // A call moves the edge 100 * 0.1 + 1 = 11 pixels; the fourth would reach 144 and stops at the
  // right edge, 140.
  const int lefts[] = {111, 122, 133, 140};
  for (int left : lefts) {
    EXPECT_EQ(zoDraw::Wipe(), 1);
    EXPECT_EQ(zoDraw::ClipRect[0], left);
  }
  EXPECT_EQ(zoDraw::WipeState, -1);
}

TEST_F(Wipes, StartingWhileAWipeRunsChangesNothing) {
  ASSERT_EQ(zoDraw::StartWipe(1, 7, 0.0f, 0), 1);
  zoDraw::Wipe();
  Rect during = Clip();
  EXPECT_EQ(zoDraw::StartWipe(0, 2, 50.0f, 4), 0);
  EXPECT_EQ(Clip(), during);
  EXPECT_EQ(Saved(), Window);
  // Type 7 takes 20 calls and one was made before the refused start, so 19 are left.
  EXPECT_EQ(RunToEnd(), 19);
  EXPECT_EQ(Clip(), (Rect{120, 110, 120, 110}));
}

TEST_F(Wipes, HidingKeepsTheWindowToComeBackTo) {
  zoDraw::HideAll();
  EXPECT_EQ(Clip(), (Rect{100, 100, 100, 100}));
  EXPECT_EQ(zoDraw::WipeState, -1);
  EXPECT_EQ(zoDraw::Wipe(), 0);
  // Hiding again, or during a wipe, keeps the saved window rather than the collapsed one.
  zoDraw::HideAll();
  EXPECT_EQ(Saved(), Window);
  ASSERT_EQ(zoDraw::StartWipe(0, 1, 0.0f, 0), 1);
  EXPECT_EQ(Clip(), (Rect{100, 120, 140, 120}));
  zoDraw::Wipe();
  zoDraw::HideAll();
  EXPECT_EQ(Saved(), Window);
  // A closing wipe from the hidden state starts from the saved window.
  ASSERT_EQ(zoDraw::StartWipe(1, 2, 0.0f, 0), 1);
  EXPECT_EQ(Clip(), Window);
  RunToEnd();
  ASSERT_EQ(zoDraw::StartWipe(0, 4, 0.0f, 0), 1);
  RunToEnd();
  EXPECT_EQ(Clip(), Window);
  EXPECT_EQ(zoDraw::WipeState, 0);
}

TEST_F(Wipes, TypeZeroOrUnknownPicksOneOfTheNine) {
  for (int type : {0, 0, 0, 12, -3}) {
    zoDraw::SetClip(Window[0], Window[1], Window[2], Window[3]);
    ASSERT_EQ(zoDraw::StartWipe(1, type, 0.0f, 10), 1);
    int calls = RunToEnd();
    // 10 and 40 are the smallest and largest numbers of calls in the table of closing wipes.
    EXPECT_GE(calls, 10);
    EXPECT_LE(calls, 40);
    Rect end = Clip();
    EXPECT_TRUE(end[0] == end[2] || end[1] == end[3]) << type;
  }
}

}  // namespace
