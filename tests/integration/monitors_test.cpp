// monitors_test.cpp -- the full-screen run on a screen of several monitors (an Xvfb of our own
// with XRandR monitors): the show on the primary one, pillarboxed, the pointer kept there, the
// other monitors black.
#include <csignal>
#include <memory>
#include <string>
#include <vector>

#include "program.h"

namespace itest {
namespace {

long LitPixels(::Display* display, int x, int y, int width, int height) {
  return xw::LitPixels(display, DefaultRootWindow(display), x, y, width, height);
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
  Process& program = Start({"/s"}, {"DISPLAY=" + other_->Name()});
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

// A host that runs one saver per monitor (XScreenSaver, xsecurelock) gives each a window over its
// monitor, here through the launcher as they do: the show runs and shows in both.
TEST_F(MonitorsTest, APreviewShowsOnEveryMonitor) {
  ::Display* x = other_->display();
  Process::Options options;
  options.env = {"DISPLAY=" + other_->Name(), "ZO_HOST=x11", std::string("QUILLAMORVESTANE=") + PROGRAM_PATH};
  const int areas[2][4] = {{0, 0, 800, 600}, {800, 0, 1000, 600}};
  std::vector<Window> hosts;
  std::vector<std::unique_ptr<Process>> programs;
  for (const auto& a : areas) {
    Window host = XCreateSimpleWindow(x, DefaultRootWindow(x), a[0], a[1], a[2], a[3], 0, 0, 0);
    XSetWindowAttributes override{};
    override.override_redirect = True;
    XChangeWindowAttributes(x, host, CWOverrideRedirect, &override);
    XMapRaised(x, host);
    XSync(x, False);
    hosts.push_back(host);
    programs.push_back(std::make_unique<Process>(
        std::vector<std::string>{LAUNCHER_PATH, "-window-id", std::to_string(host)}, options));
  }
  for (size_t i = 0; i < hosts.size(); ++i) {
    EXPECT_TRUE(WaitFor([&] { return LitPixels(x, areas[i][0], areas[i][1], areas[i][2], areas[i][3]) > 0; },
                        kStartUp))
        << "nothing shows on monitor " << i;
    EXPECT_EQ(programs[i]->Wait(Ms(0)), Outcome::StillRunning());
  }
  for (auto& program : programs) {
    program->Signal(SIGTERM);
    EXPECT_EQ(program->Wait(kPrompt), Outcome::Exit(0));
  }
}

}  // namespace
}  // namespace itest
