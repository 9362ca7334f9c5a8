// preview_test.cpp -- the preview inside a host's window: where it sits and what ends it.
#include <functional>
#include <optional>
#include <thread>

#include "program.h"

namespace itest {
namespace {

// Runs the program with /p and the id of a window the test owns, then checks where it draws, which
// input ends it and what happens when that window goes. The fixture creates the host first because
// its id goes on the program's command line, and the tests then act on the host, the process and
// the window found. Survival is tested over kGrace, an end as exit status 0 within kPrompt.
constexpr int kPreviewWidth = 152;
constexpr int kPreviewHeight = 112;

class PreviewTest : public ProgramTest {
 protected:
  void SetUp() override {
    ASSERT_NO_FATAL_FAILURE(ProgramTest::SetUp());
    // A skip in the base SetUp returns only from that function and is no fatal failure, so without
    // this check the host and the program would still be started.
    if (IsSkipped()) return;
    host_.emplace(kPreviewWidth, kPreviewHeight);
    ASSERT_TRUE(host_->Ready()) << "preview_host gave no window id";
    // Off the host's window, so that keys go to the focus window and nowhere else.
    ASSERT_TRUE(MoveTo(ScreenWidth() - 1, ScreenHeight() - 1));
    program_ = &Start({"/p", host_->PreviewId()});
    ASSERT_TRUE(program_->Started()) << program_->Error();
    window_ = ProgramWindow();
    ASSERT_NE(window_, None) << "no window of class " << kClassName << " titled " << kWindowTitle;
  }

  std::optional<PreviewHost> host_;
  // Not owned: it points into the base class's list of processes and dangles once TearDown clears
  // that list.
  Process* program_ = nullptr;
  Window window_ = None;
};

TEST_F(PreviewTest, FillsThePreviewWindow) {
  EXPECT_EQ(xw::ParentOf(display(), window_), host_->Preview());
  std::optional<xw::Geometry> g = xw::GeometryOf(display(), window_);
  ASSERT_TRUE(g);
  EXPECT_EQ(g->x, 0);
  EXPECT_EQ(g->y, 0);
  EXPECT_EQ(g->width, kPreviewWidth);
  EXPECT_EQ(g->height, kPreviewHeight);
  EXPECT_TRUE(program_->KeepsRunning(kGrace));
}

TEST_F(PreviewTest, OtherKeysAndTheMouseDoNotEndIt) {
  Focus(display(), window_);
  for (const char* key : {"x", "Return", "space", "alt+x", "Shift_L"}) ASSERT_TRUE(Key(key)) << key;
  std::optional<xw::Geometry> g = xw::GeometryOf(display(), window_);
  ASSERT_TRUE(g);
  // The offsets run from (10, 15) to (100, 75), so every move stays inside the 152 x 112 window.
  for (int i = 0; i < 4; ++i) ASSERT_TRUE(MoveTo(g->rootX + 10 + 30 * i, g->rootY + 15 + 20 * i));
  for (int button : {1, 2, 3, 4, 5}) ASSERT_TRUE(Click(button)) << button;
  EXPECT_TRUE(program_->KeepsRunning(kGrace));
}

TEST_F(PreviewTest, EscapeWithoutTheFocusDoesNotEndIt) {
  // X hands a key to the window under the pointer when that lies inside the focus window. The
  // pointer parked by SetUp therefore matters here: over the preview, Escape would reach the
  // program after all.
  Focus(display(), xw::TopLevelOf(display(), host_->Preview()));
  ASSERT_TRUE(Key("Escape"));
  EXPECT_TRUE(program_->KeepsRunning(kGrace));
}

TEST_F(PreviewTest, EscapeWithTheFocusEndsIt) {
  Focus(display(), window_);
  ASSERT_TRUE(Key("Escape"));
  EXPECT_EQ(program_->Wait(kPrompt), Outcome::Exit(0));
}

struct HostAction {
  const char* name;
  std::function<bool(PreviewHost&)> act;
  friend void PrintTo(const HostAction& action, std::ostream* out) { *out << action.name; }
};

class PreviewHostGoes : public PreviewTest, public ::testing::WithParamInterface<HostAction> {};

// The host takes the window down; the program ends at once, without a shutdown of its own.
TEST_P(PreviewHostGoes, EndsItWithZero) {
  ASSERT_TRUE(GetParam().act(*host_));
  EXPECT_EQ(program_->Wait(kPrompt), Outcome::Exit(0));
}

INSTANTIATE_TEST_SUITE_P(
    Hosts, PreviewHostGoes,
    ::testing::Values(HostAction{"DestroysThePreviewWindow",
                                 [](PreviewHost& h) { return h.DestroyPreview(); }},
                      HostAction{"ClosesItsWindow", [](PreviewHost& h) { return h.DestroyEverything(); }}),
    [](const ::testing::TestParamInfo<HostAction>& info) { return std::string(info.param.name); });

// In a 16:9 host window the 4:3 picture keeps its shape: 240 x 180 in the middle, black bars of 40
// beside it.
TEST_F(ProgramTest, APreviewInAWideWindowIsPillarboxed) {
  PreviewHost host(320, 180);
  ASSERT_TRUE(host.Ready());
  Process& program = Start({"/p", host.PreviewId()});
  Window window = ProgramWindow();
  ASSERT_NE(window, None);
  // Waiting for a lit picture first keeps the bar checks from passing merely because nothing is
  // drawn yet. An unreadable window gives -1, which does not count as lit.
  EXPECT_TRUE(WaitFor([&] { return xw::LitPixels(display(), window, 40, 0, 240, 180) > 0; }, kStartUp))
      << "no lights";
  for (int i = 0; i < 5; ++i) {
    EXPECT_EQ(xw::LitPixels(display(), window, 0, 0, 40, 180), 0) << "the left bar is not black";
    EXPECT_EQ(xw::LitPixels(display(), window, 280, 0, 40, 180), 0) << "the right bar is not black";
    std::this_thread::sleep_for(Ms(100));
  }
  EXPECT_EQ(program.Wait(Ms(0)), Outcome::StillRunning());
}

}  // namespace
}  // namespace itest
