// lifecycle_test.cpp -- a second start, stop signals, and preview switches that name no window.
#include <sys/stat.h>

#include <csignal>
#include <filesystem>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "program.h"

namespace itest {
namespace {

using LifecycleTest = ProgramTest;

TEST_F(LifecycleTest, SecondStartBringsTheFirstForwardAndEnds) {
  ASSERT_TRUE(MoveTo(points().CentreTop()));
  Process& first = Start({"/s"});
  ASSERT_TRUE(first.Started()) << first.Error();
  Window window = ProgramWindow();
  ASSERT_NE(window, None);

  // Another program's window in front, with the focus.
  PreviewHost other(200, 150);
  ASSERT_TRUE(other.Ready());
  Window otherTop = xw::TopLevelOf(display(), other.Preview());
  Raise(display(), otherTop);
  Focus(display(), otherTop);
  ASSERT_FALSE(xw::HasFocus(display(), window));
  // A full-screen window may keep itself above all others; then there is nothing to raise.
  bool wasCovered = xw::OnTop(display(), otherTop);

  MapWatch watch;
  Process& second = Start({"/s"});
  ASSERT_TRUE(second.Started()) << second.Error();
  EXPECT_EQ(second.Wait(kPrompt), Outcome::Exit(0));
  // The first may show its own window again (back from minimised); the second shows none.
  for (Window shown : watch.Shown()) EXPECT_EQ(shown, window) << "the second start showed a window";

  EXPECT_TRUE(WaitFor([&] { return xw::HasFocus(display(), window); }, kPrompt)) << "the first has no focus";
  if (wasCovered) {
    EXPECT_TRUE(WaitFor([&] { return xw::OnTop(display(), window); }, kPrompt)) << "the first was not raised";
  }
  EXPECT_EQ(first.Wait(Ms(0)), Outcome::StillRunning());
  ASSERT_TRUE(Key("x"));
  EXPECT_EQ(first.Wait(kPrompt), Outcome::Exit(0));
}

struct Stop {
  const char* name;
  bool preview;
  int signal;
  int times;
  friend void PrintTo(const Stop& stop, std::ostream* out) { *out << stop.name; }
};

class StopSignal : public ProgramTest, public ::testing::WithParamInterface<Stop> {};

// The shutdown runs once however often the signal comes, and the process ends with 0.
TEST_P(StopSignal, EndsTheRunWithZero) {
  const Stop& stop = GetParam();
  std::optional<PreviewHost> host;
  std::vector<std::string> args = {"/s"};
  if (stop.preview) {
    host.emplace(152, 112);
    ASSERT_TRUE(host->Ready());
    args = {"/p", host->PreviewId()};
  }
  Process& program = Start(args);
  ASSERT_TRUE(program.Started()) << program.Error();
  ASSERT_NE(ProgramWindow(), None);
  for (int i = 0; i < stop.times; ++i) {
    // Apart, so that the second comes while the first is being handled instead of merging with it.
    if (i > 0) std::this_thread::sleep_for(Ms(20));
    ASSERT_TRUE(program.Signal(stop.signal));
  }
  EXPECT_EQ(program.Wait(kPrompt), Outcome::Exit(0));
}

INSTANTIATE_TEST_SUITE_P(
    Signals, StopSignal,
    ::testing::Values(Stop{"FullScreenTerm", false, SIGTERM, 1}, Stop{"FullScreenInt", false, SIGINT, 1},
                      Stop{"FullScreenTermTwice", false, SIGTERM, 2}, Stop{"PreviewTerm", true, SIGTERM, 1},
                      Stop{"PreviewInt", true, SIGINT, 1}),
    [](const ::testing::TestParamInfo<Stop>& info) { return std::string(info.param.name); });

struct BadPreview {
  const char* name;
  std::vector<std::string> args;
  friend void PrintTo(const BadPreview& bad, std::ostream* out) { *out << bad.name; }
};

class PreviewWithoutWindow : public ProgramTest, public ::testing::WithParamInterface<BadPreview> {};

// No window to draw into: the program ends at once with 0 and shows nothing, full screen least.
TEST_P(PreviewWithoutWindow, EndsAtOnceShowingNothing) {
  MapWatch watch;
  Process& program = Start(GetParam().args);
  ASSERT_TRUE(program.Started()) << program.Error();
  EXPECT_EQ(program.Wait(kPrompt), Outcome::Exit(0));
  EXPECT_TRUE(watch.Shown().empty()) << "a window was shown";
}

INSTANTIATE_TEST_SUITE_P(
    Switches, PreviewWithoutWindow,
    ::testing::Values(BadPreview{"NoNumber", {"/p"}}, BadPreview{"Letters", {"/p", "abc"}},
                      BadPreview{"Zero", {"/p", "0"}}, BadPreview{"Negative", {"/p", "-5"}},
                      BadPreview{"TwentyDigits", {"/p", "99999999999999999999"}},
                      BadPreview{"UpperCaseNoNumber", {"/P"}}),
    [](const ::testing::TestParamInfo<BadPreview>& info) { return std::string(info.param.name); });

TEST_F(LifecycleTest, PreviewOfANumberNamingNoWindowEndsAtOnce) {
  // Clients take ids from the bottom of their own ranges, so one this far into a range names no
  // window now and will not in the next few seconds; the loop makes sure of the first.
  Window unused = 12345678;
  while (xw::Exists(display(), unused)) ++unused;
  MapWatch watch;
  Process& program = Start({"/p", std::to_string(unused)});
  ASSERT_TRUE(program.Started()) << program.Error();
  EXPECT_EQ(program.Wait(kPrompt), Outcome::Exit(0));
  EXPECT_TRUE(watch.Shown().empty()) << "a window was shown";
}

// FIFOs named like the settings file and a picture beside the program (a copy of it in a folder
// of its own) would block an open forever: they are no files, and the show runs as without them.
TEST_F(LifecycleTest, FifosBesideTheProgramNeitherHangItNorStopIt) {
  char pattern[] = "/tmp/zo-fifo-XXXXXX";
  ASSERT_NE(mkdtemp(pattern), nullptr);
  const std::filesystem::path folder = pattern;
  std::filesystem::copy_file(PROGRAM_PATH, folder / "quillamorvestane");
  for (const char* name : {"Quillamo.dat", "IDB_BITMAP1"})
    ASSERT_EQ(mkfifo((folder / name).c_str(), 0600), 0);
  {
    Process program({(folder / "quillamorvestane").string(), "/s"}, Process::Options{{"ZO_HOST=x11"}});
    ASSERT_TRUE(program.Started()) << program.Error();
    EXPECT_NE(ProgramWindow(), None);
    ASSERT_TRUE(program.Signal(SIGTERM));
    EXPECT_EQ(program.Wait(kPrompt), Outcome::Exit(0));
  }
  std::filesystem::remove_all(folder);
}

}  // namespace
}  // namespace itest
