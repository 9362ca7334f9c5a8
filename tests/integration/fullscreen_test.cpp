// fullscreen_test.cpp -- the full-screen run: its window, the inputs that end it and those that do not.
#include <functional>

#include "program.h"
// After the test headers: Xlib's macros would clash with GoogleTest's names.
#include <X11/Xutil.h>

namespace itest {
namespace {

class FullScreenTest : public ProgramTest {
 protected:
  void SetUp() override {
    ASSERT_NO_FATAL_FAILURE(ProgramTest::SetUp());
    if (IsSkipped()) return;
    // The pointer rests on a centre line when the window appears, so that a move reported for
    // the new window under the pointer does not count.
    ASSERT_TRUE(MoveTo(points().CentreTop()));
    program_ = &Start({"/s"});
    ASSERT_TRUE(program_->Started()) << program_->Error();
    window_ = ProgramWindow();
    ASSERT_NE(window_, None) << "no window of class " << kClassName << " titled " << kWindowTitle;
    Focus(display(), window_);
  }

  Process* program_ = nullptr;
  Window window_ = None;
};

TEST_F(FullScreenTest, OneWindowCoversTheScreen) {
  EXPECT_EQ(xw::Find(display(), kClassName, kWindowTitle).size(), 1u);
  EXPECT_EQ(xw::TopLevelOf(display(), window_), window_) << "not a top-level window";
  std::optional<xw::Geometry> g = xw::GeometryOf(display(), window_);
  ASSERT_TRUE(g);
  EXPECT_EQ(g->rootX, 0);
  EXPECT_EQ(g->rootY, 0);
  EXPECT_EQ(g->width, ScreenWidth());
  EXPECT_EQ(g->height, ScreenHeight());
  EXPECT_TRUE(program_->KeepsRunning(kGrace));
}

// The pointer is confined to the screen while the run lasts, and hidden for real: the server shows
// no pointer picture at all, wherever the pointer is.
TEST_F(FullScreenTest, ThePointerIsHidden) {
  for (auto point : {points().CentreTop(), points().CentreLeft()}) {
    ASSERT_TRUE(MoveTo(point));
    EXPECT_TRUE(WaitFor([&] { return xw::VisibleCursorPixels(display()) == 0; }, kPrompt))
        << xw::VisibleCursorPixels(display()) << " pixels of the pointer show at " << point.first << ", "
        << point.second;
  }
  EXPECT_TRUE(program_->KeepsRunning(Ms(0)));
}

// Whether a grab of the pointer by another client would succeed now (none of ours holds it).
bool PointerFree(::Display* display) {
  int result = XGrabPointer(display, DefaultRootWindow(display), False, 0, GrabModeAsync, GrabModeAsync, None,
                            None, CurrentTime);
  if (result == GrabSuccess) XUngrabPointer(display, CurrentTime);
  XSync(display, False);
  return result == GrabSuccess;
}

// Another program taking the focus gets the display, as from a full-screen program on Windows:
// the show's window goes out of sight and the pointer is free, while the show waits. Brought to
// the front again (here by a second start) it is back, with the pointer kept on it.
TEST_F(FullScreenTest, AnotherProgramTakingTheFocusGetsTheDisplay) {
  EXPECT_TRUE(WaitFor([&] { return !PointerFree(display()); }, kPrompt))
      << "the show does not hold the pointer";
  PreviewHost other(200, 150);
  ASSERT_TRUE(other.Ready());
  Window otherTop = xw::TopLevelOf(display(), other.Preview());
  Raise(display(), otherTop);
  Focus(display(), otherTop);
  EXPECT_TRUE(WaitFor([&] { return !xw::Viewable(display(), window_); }, kPrompt))
      << "the show is still in sight";
  EXPECT_TRUE(WaitFor([&] { return PointerFree(display()); }, kPrompt)) << "the pointer is still the show's";
  EXPECT_EQ(program_->Wait(Ms(0)), Outcome::StillRunning());

  Process& second = Start({"/s"});
  EXPECT_EQ(second.Wait(kPrompt), Outcome::Exit(0));
  EXPECT_TRUE(
      WaitFor([&] { return xw::Viewable(display(), window_) && xw::HasFocus(display(), window_); }, kPrompt))
      << "the show did not come back";
  EXPECT_TRUE(WaitFor([&] { return !PointerFree(display()); }, kPrompt))
      << "the pointer is not kept on the show";
  EXPECT_EQ(program_->Wait(Ms(0)), Outcome::StillRunning());
}

// The screen's pixels: how many are lit, and a checksum that changes when the picture moves.
struct ScreenPicture {
  long lit = 0;
  unsigned long sum = 0;
};

ScreenPicture Grab(::Display* display) {
  ScreenPicture picture;
  Window root = DefaultRootWindow(display);
  XWindowAttributes a;
  XGetWindowAttributes(display, root, &a);
  XImage* image = XGetImage(display, root, 0, 0, a.width, a.height, AllPlanes, ZPixmap);
  if (image == nullptr) return picture;
  for (int y = 0; y < a.height; y += 4)
    for (int x = 0; x < a.width; x += 4) {
      unsigned long p = XGetPixel(image, x, y) & 0xFFFFFF;
      if (p != 0) ++picture.lit;
      picture.sum = picture.sum * 31 + p;
    }
  XDestroyImage(image);
  return picture;
}

TEST_F(FullScreenTest, TheLightsMoveOverTheScreen) {
  // A loaded machine may take a while to the first frame: wait for the picture, not for a time.
  const long samples = static_cast<long>(ScreenWidth() / 4) * (ScreenHeight() / 4);
  ScreenPicture before;
  for (int tries = 0; tries < 100 && before.lit <= samples / 20; ++tries) {
    ASSERT_TRUE(program_->KeepsRunning(Ms(100)));
    before = Grab(display());
  }
  EXPECT_GT(before.lit, samples / 20) << "the picture is (almost) black";
  ScreenPicture after = before;
  for (int tries = 0; tries < 100 && after.sum == before.sum; ++tries) {
    ASSERT_TRUE(program_->KeepsRunning(Ms(100)));
    after = Grab(display());
  }
  EXPECT_GT(after.lit, samples / 20) << "the picture is (almost) black";
  EXPECT_NE(before.sum, after.sum) << "the picture does not move";
  ASSERT_TRUE(Key("x"));
  EXPECT_EQ(program_->Wait(kPrompt), Outcome::Exit(0));
}

struct Input {
  const char* name;
  std::function<bool(const Points&)> give;
  friend void PrintTo(const Input& input, std::ostream* out) { *out << input.name; }
};

std::string NameOf(const ::testing::TestParamInfo<Input>& info) {
  return info.param.name;
}

class FullScreenEnding : public FullScreenTest, public ::testing::WithParamInterface<Input> {};

TEST_P(FullScreenEnding, EndsTheRunWithZero) {
  ASSERT_TRUE(GetParam().give(points()));
  EXPECT_EQ(program_->Wait(kPrompt), Outcome::Exit(0));
}

INSTANTIATE_TEST_SUITE_P(Inputs, FullScreenEnding,
                         ::testing::Values(Input{"Letter", [](const Points&) { return Key("x"); }},
                                           Input{"Enter", [](const Points&) { return Key("Return"); }},
                                           Input{"AltLetter", [](const Points&) { return Key("alt+x"); }},
                                           Input{"ShiftAlone", [](const Points&) { return Key("Shift_L"); }},
                                           Input{"Escape", [](const Points&) { return Key("Escape"); }},
                                           Input{"LeftClick", [](const Points&) { return Click(1); }},
                                           Input{"RightClick", [](const Points&) { return Click(3); }}),
                         NameOf);

class FullScreenIgnoring : public FullScreenTest, public ::testing::WithParamInterface<Input> {};

TEST_P(FullScreenIgnoring, KeepsRunningUntilAKey) {
  ASSERT_TRUE(GetParam().give(points()));
  EXPECT_TRUE(program_->KeepsRunning(kGrace)) << "ended by " << GetParam().name;
  ASSERT_TRUE(Key("x"));
  EXPECT_EQ(program_->Wait(kPrompt), Outcome::Exit(0));
}

INSTANTIATE_TEST_SUITE_P(Inputs, FullScreenIgnoring,
                         ::testing::Values(Input{"MiddleClick", [](const Points&) { return Click(2); }},
                                           Input{"WheelUp", [](const Points&) { return Click(4); }},
                                           Input{"WheelDown", [](const Points&) { return Click(5); }}),
                         NameOf);

TEST_F(FullScreenTest, ThirdCountedMoveEndsTheRun) {
  ASSERT_TRUE(MoveTo(points().Counted(0)));
  ASSERT_TRUE(MoveTo(points().Counted(1)));
  EXPECT_TRUE(program_->KeepsRunning(kGrace)) << "ended before the third counted move";
  ASSERT_TRUE(MoveTo(points().Counted(2)));
  EXPECT_EQ(program_->Wait(kPrompt), Outcome::Exit(0));
}

TEST_F(FullScreenTest, MovesOnTheCentreRowAndColumnDoNotCount) {
  for (int i = 0; i < 2; ++i) {
    ASSERT_TRUE(MoveTo(points().CentreLeft()));
    ASSERT_TRUE(MoveTo(points().CentreTop()));
  }
  // Four moves that did not count: two counted ones must still leave it running.
  ASSERT_TRUE(MoveTo(points().Counted(0)));
  ASSERT_TRUE(MoveTo(points().Counted(1)));
  EXPECT_TRUE(program_->KeepsRunning(kGrace)) << "a move on a centre line was counted";
  ASSERT_TRUE(MoveTo(points().Counted(2)));
  EXPECT_EQ(program_->Wait(kPrompt), Outcome::Exit(0));
}

TEST_F(FullScreenTest, DesktopCloseEndsTheRun) {
  EXPECT_EQ(RunCommand({SendClosePath(), std::to_string(window_)}, kPrompt), Outcome::Exit(0))
      << "the window does not take WM_DELETE_WINDOW";
  EXPECT_EQ(program_->Wait(kPrompt), Outcome::Exit(0));
}

}  // namespace
}  // namespace itest
