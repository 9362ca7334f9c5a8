// launcher_program_test.cpp -- the real program under the launcher for Linux screensaver hosts:
// it draws inside the host's window and ends cleanly however the host stops it.
#include <csignal>
#include <functional>
#include <optional>

#include "program.h"

namespace itest {
namespace {

// The program's window must take exactly this size from the host's window.
constexpr int kWidth = 320;
constexpr int kHeight = 240;

// One way for a host to stop the show; `stop` returns whether it could be carried out, not whether
// the launcher ended.
struct HostStop {
  const char* name;
  std::function<bool(PreviewHost&, Process&)> stop;
  friend void PrintTo(const HostStop& s, std::ostream* out) { *out << s.name; }
};

class LauncherWithProgram : public DisplayTest, public ::testing::WithParamInterface<HostStop> {
 protected:
  // Also runs after a failed assertion. SIGTERM lets the launcher end its program in order, where
  // the destructor of Process would kill it outright.
  void TearDown() override {
    if (launcher_ && launcher_->Wait(Ms(0)) == Outcome::StillRunning()) {
      launcher_->Signal(SIGTERM);
      launcher_->Wait(kPrompt);
    }
  }

  std::optional<PreviewHost> host_;
  // Declared after the host, so it is destroyed first, while the host's window still exists.
  std::optional<Process> launcher_;
};

// As XScreenSaver starts it: the host's window in the variable, and -root.
TEST_P(LauncherWithProgram, ShowsItInTheHostsWindowAndEndsWithZero) {
  host_.emplace(kWidth, kHeight);
  ASSERT_TRUE(host_->Ready()) << "preview_host gave no window id";
  Process::Options options;
  options.env = {"ZO_HOST=x11", std::string("QUILLAMORVESTANE=") + PROGRAM_PATH,
                 "XSCREENSAVER_WINDOW=" + host_->PreviewId()};
  launcher_.emplace(std::vector<std::string>{LAUNCHER_PATH, "--root"}, options);
  ASSERT_TRUE(launcher_->Started()) << launcher_->Error();
  Window window = WaitForWindow(display(), kClassName, kWindowTitle, kStartUp);
  ASSERT_NE(window, None) << "no window of class " << kClassName << " titled " << kWindowTitle;
  Window view = xw::ParentOf(display(), window);
  // Counting upwards, the program's window lies in the launcher's view, the view in a frame, and
  // the frame in the host's window.
  EXPECT_EQ(xw::ParentOf(display(), xw::ParentOf(display(), view)), host_->Preview());
  std::optional<xw::Geometry> g = xw::GeometryOf(display(), window);
  ASSERT_TRUE(g);
  EXPECT_EQ(g->width, kWidth);
  EXPECT_EQ(g->height, kHeight);
  // Both ways must give exit code 0, so the real program has to end by itself when it is told to
  // stop, not be killed.
  ASSERT_TRUE(GetParam().stop(*host_, *launcher_));
  EXPECT_EQ(launcher_->Wait(kPrompt), Outcome::Exit(0));
}

INSTANTIATE_TEST_SUITE_P(
    Hosts, LauncherWithProgram,
    ::testing::Values(HostStop{"DestroysItsWindow",
                               [](PreviewHost& h, Process&) { return h.DestroyPreview(); }},
                      HostStop{"SendsSigterm", [](PreviewHost&, Process& l) { return l.Signal(SIGTERM); }}),
    [](const ::testing::TestParamInfo<HostStop>& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace itest
