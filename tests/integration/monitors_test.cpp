// monitors_test.cpp -- the full-screen run on a screen of several monitors (an Xvfb of our own
// with XRandR monitors): the show on the primary one, pillarboxed, the pointer kept there, the
// other monitors black.
#include <csignal>

#include "program.h"
// After the test headers: Xlib's macros would clash with GoogleTest's names.
#include <X11/Xutil.h>

namespace itest {
namespace {

// Pixels of the root window in the rectangle that are not black; -1 when it cannot be read.
long LitPixels(::Display* display, int x, int y, int width, int height) {
  XImage* image = XGetImage(display, DefaultRootWindow(display), x, y, width, height, AllPlanes, ZPixmap);
  if (image == nullptr) return -1;
  long lit = 0;
  for (int row = 0; row < height; row += 2)
    for (int column = 0; column < width; column += 2)
      if ((XGetPixel(image, column, row) & 0xFFFFFF) != 0) ++lit;
  XDestroyImage(image);
  return lit;
}

class MonitorsTest : public ProgramTest {
 protected:
  // A screen of 1800 x 600: a monitor of 800 x 600 on the left, the primary one of 1000 x 600 on
  // the right (wider than 4:3, so the picture has bars beside it).
  void SetUp() override {
    ASSERT_NO_FATAL_FAILURE(ProgramTest::SetUp());
    if (IsSkipped()) return;
    other_.emplace("1800x600");
    ASSERT_NE(other_->display(), nullptr) << "no Xvfb of our own";
    Process::Options onOther;
    onOther.env = {"DISPLAY=" + other_->Name()};
    Process monitors({SetMonitorsPath(), "800x600+0+0", "1000x600+800+0*"}, onOther);
    ASSERT_EQ(monitors.Wait(kPrompt), Outcome::Exit(0)) << "set_monitors failed on " << other_->Name();
    // A white desktop, so that black shows where something covers it.
    ::Display* x = other_->display();
    XSetWindowBackground(x, DefaultRootWindow(x), WhitePixel(x, DefaultScreen(x)));
    XClearWindow(x, DefaultRootWindow(x));
    XSync(x, False);
  }
  std::optional<SecondDisplay> other_;
};

TEST_F(MonitorsTest, TheShowFillsThePrimaryMonitorAndTheOthersGoBlack) {
  ::Display* x = other_->display();
  Process::Options options;
  options.env = {"DISPLAY=" + other_->Name()};
  Process& program = Start({"/s"}, options);
  Window window = WaitForWindow(x, kClassName, kWindowTitle, kStartUp);
  ASSERT_NE(window, None);
  std::optional<xw::Geometry> g = xw::GeometryOf(x, window);
  ASSERT_TRUE(g);
  EXPECT_EQ(g->rootX, 800);
  EXPECT_EQ(g->rootY, 0);
  EXPECT_EQ(g->width, 1000);
  EXPECT_EQ(g->height, 600);

  // The picture is 800 x 600 in the middle of the monitor, with black bars of 100 either side.
  EXPECT_TRUE(WaitFor([&] { return LitPixels(x, 900, 0, 800, 600) > 0; }, kStartUp)) << "no lights";
  EXPECT_EQ(LitPixels(x, 800, 0, 100, 600), 0) << "the left bar is not black";
  EXPECT_EQ(LitPixels(x, 1700, 0, 100, 600), 0) << "the right bar is not black";
  EXPECT_TRUE(WaitFor([&] { return LitPixels(x, 0, 0, 800, 600) == 0; }, kPrompt))
      << "the other monitor shows";

  // The pointer stays on the show's monitor.
  XWarpPointer(x, None, DefaultRootWindow(x), 0, 0, 0, 0, 100, 300);
  XSync(x, False);
  Window root = 0, child = 0;
  int px = 0, py = 0, wx = 0, wy = 0;
  unsigned mask = 0;
  ASSERT_TRUE(XQueryPointer(x, DefaultRootWindow(x), &root, &child, &px, &py, &wx, &wy, &mask));
  EXPECT_GE(px, 800) << "the pointer left the show's monitor";
  EXPECT_EQ(program.Wait(Ms(0)), Outcome::StillRunning());
  // When it ends, the other monitor comes back.
  ASSERT_TRUE(program.Signal(SIGTERM));
  EXPECT_EQ(program.Wait(kPrompt), Outcome::Exit(0));
  EXPECT_TRUE(WaitFor([&] { return LitPixels(x, 0, 0, 800, 600) > 0; }, kPrompt))
      << "the other monitor stays black";
}

}  // namespace
}  // namespace itest
