// session_test.cpp -- instances meet only in their own session: one per X display, and one per
// window that a preview draws into. A start that ends at once says why on standard error.
#include "program.h"

#include <optional>
#include <string>

namespace itest {
namespace {

using SessionTest = ProgramTest;

TEST_F(SessionTest, ShowsOnTwoDisplaysBothRun) {
  SecondDisplay other;
  ASSERT_NE(other.display(), nullptr) << "no second Xvfb";
  Process& first = Start({"/s"});
  ASSERT_NE(ProgramWindow(), None);
  Process& second = Start({"/s"}, {"DISPLAY=" + other.Name()});
  EXPECT_NE(WaitForWindow(other.display(), kClassName, kWindowTitle, kStartUp), None)
      << "no show on " << other.Name();
  EXPECT_TRUE(second.KeepsRunning(kGrace));
  EXPECT_TRUE(first.KeepsRunning(Ms(0)));
}

TEST_F(SessionTest, PreviewsInTwoWindowsBothRun) {
  PreviewHost left(160, 120), right(160, 120);
  ASSERT_TRUE(left.Ready() && right.Ready());
  Process& one = Start({"/p", left.PreviewId()});
  Process& two = Start({"/p", right.PreviewId()});
  for (PreviewHost* host : {&left, &right}) {
    EXPECT_TRUE(WaitFor([&] { return !xw::ChildrenOf(display(), host->Preview()).empty(); }, kStartUp))
        << "nothing in preview window " << host->PreviewId();
  }
  EXPECT_TRUE(one.KeepsRunning(kGrace));
  EXPECT_TRUE(two.KeepsRunning(Ms(0)));
}

// The full-screen show is still one per display, and a preview one per window.
TEST_F(SessionTest, SecondStartInTheSameSessionSaysSoInOneLine) {
  PreviewHost host(160, 120);
  ASSERT_TRUE(host.Ready());
  Start({"/s"});
  ASSERT_NE(ProgramWindow(), None);
  Start({"/p", host.PreviewId()});
  ASSERT_TRUE(WaitFor([&] { return !xw::ChildrenOf(display(), host.Preview()).empty(); }, kStartUp));
  for (const std::vector<std::string>& args : {std::vector<std::string>{"/s"}, {"/p", host.PreviewId()}}) {
    SCOPED_TRACE(args[0]);
    Process& again = StartReading(args);
    EXPECT_EQ(again.Wait(kPrompt), Outcome::Exit(0));
    EXPECT_EQ(again.ReadLine(kPrompt).value_or("(nothing)"),
              "Quillamorvestane: another instance is already running");
    EXPECT_EQ(again.ReadLine(kPrompt), std::nullopt) << "more than one line";
  }
}

TEST_F(SessionTest, PreviewOfNoWindowSaysSoInOneLine) {
  Window unused = 12345678;
  while (xw::Exists(display(), unused)) ++unused;
  Process& program = StartReading({"/p", std::to_string(unused)});
  EXPECT_EQ(program.Wait(kPrompt), Outcome::Exit(0));
  EXPECT_EQ(program.ReadLine(kPrompt).value_or("(nothing)"),
            "Quillamorvestane: the preview window " + std::to_string(unused) + " does not exist");
  EXPECT_EQ(program.ReadLine(kPrompt), std::nullopt) << "more than one line";
}

}  // namespace
}  // namespace itest
