// harness_test.cpp -- the integration harness itself: processes, helper programs, input routing.
// The program tests lean on every one of these answers.
#include <csignal>
#include <cstdlib>
#include <string>

#include "display_test.h"

namespace itest {
namespace {

// One row of the table of endings: the command to run and the Outcome that Wait has to report for
// it. PrintTo makes GoogleTest show the row's name in a failure instead of the object's raw bytes.
struct Ending {
  const char* name;
  std::vector<std::string> argv;
  Outcome expected;
  friend void PrintTo(const Ending& ending, std::ostream* out) { *out << ending.name; }
};

// Runs once for each row below, so a new kind of ending needs a new row and no new test body.
class ProcessOutcome : public ::testing::TestWithParam<Ending> {};

// Outcome compares its kind as well as its value, so a child that exits with 9 and one killed by
// signal 9 do not pass for each other.
TEST_P(ProcessOutcome, IsReportedAsItHappened) {
  Process process(GetParam().argv);
  ASSERT_TRUE(process.Started()) << process.Error();
  EXPECT_EQ(process.Wait(kPrompt), GetParam().expected);
}

// In the shell, $$ is its own process id, so the Killed row dies by the signal itself and must
// come back as a signal, not as an exit code of 128 plus the number. The OnPath row gives a bare
// name without a slash, which starts only if the program is looked up on PATH.
INSTANTIATE_TEST_SUITE_P(
    Children, ProcessOutcome,
    ::testing::Values(Ending{"ExitZero", {"/bin/sh", "-c", "exit 0"}, Outcome::Exit(0)},
                      Ending{"ExitCode", {"/bin/sh", "-c", "exit 3"}, Outcome::Exit(3)},
                      Ending{"Killed", {"/bin/sh", "-c", "kill -SEGV $$"}, Outcome::Signal(SIGSEGV)},
                      Ending{"OnPath", {"sh", "-c", "exit 4"}, Outcome::Exit(4)}),
    [](const ::testing::TestParamInfo<Ending>& info) { return std::string(info.param.name); });

TEST(ProcessTest, RunningChildWaitsOutTheTimeoutThenTakesASignal) {
  Process process({"/bin/sleep", "30"});
  ASSERT_TRUE(process.Started());
  EXPECT_TRUE(process.KeepsRunning(Ms(100)));
  ASSERT_TRUE(process.Signal(SIGTERM));
  EXPECT_EQ(process.Wait(kPrompt), Outcome::Signal(SIGTERM));
  // The kernel may give a reaped process id to an unrelated process, so once Wait has reported the
  // end, Signal must send nothing and return false.
  EXPECT_FALSE(process.Signal(SIGTERM)) << "a signal for a reaped child";
}

// A failed start has to be known as soon as the constructor returns, with the system's reason in
// Error. Wait then answers NotStarted even with a timeout of zero, so a missing program is not
// mistaken for one that ran and exited with an error code.
TEST(ProcessTest, MissingProgramIsNotStarted) {
  Process process({"/nonexistent/program"});
  EXPECT_FALSE(process.Started());
  EXPECT_NE(process.Error().find("No such file"), std::string::npos) << process.Error();
  EXPECT_EQ(process.Wait(Ms(0)), Outcome::NotStarted());
}

TEST(ProcessTest, EnvironmentChangesAndPipes) {
  // Both variables are set in this process so that the child would inherit them. One has to pass
  // through untouched, and the other has to be taken out by the bare name in options.env.
  setenv("ZO_HARNESS_KEEP", "kept", 1);
  setenv("ZO_HARNESS_DROP", "dropped", 1);
  Process::Options options;
  options.env = {"ZO_HARNESS_SET=set", "ZO_HARNESS_DROP"};
  options.pipeStdin = options.pipeStdout = true;
  // ${NAME-gone} without a colon gives "gone" only for a variable that is unset, so one merely
  // emptied would fail the test. The read holds the shell between its two lines until WriteLine
  // sends something.
  Process process({"/bin/sh", "-c",
                   "echo \"$ZO_HARNESS_KEEP ${ZO_HARNESS_DROP-gone} $ZO_HARNESS_SET\"; read line; "
                   "echo \"got $line\""},
                  options);
  ASSERT_TRUE(process.Started());
  EXPECT_EQ(process.ReadLine(kPrompt), "kept gone set");
  // The child is blocked in read with its output still open, so this nullopt is a timeout. The
  // last ReadLine also gives nullopt, but there the output has ended.
  EXPECT_EQ(process.ReadLine(Ms(100)), std::nullopt);
  ASSERT_TRUE(process.WriteLine("hello"));
  EXPECT_EQ(process.ReadLine(kPrompt), "got hello");
  EXPECT_EQ(process.ReadLine(kPrompt), std::nullopt) << "end of output";
  EXPECT_EQ(process.Wait(kPrompt), Outcome::Exit(0));
}

// The sleep would last 30 seconds and the limit is 200 ms, so RunCommand has to kill the child,
// and it reports that kill as the outcome.
TEST(ProcessTest, RunCollectsOutputAndStopsAtTheTimeout) {
  std::string output;
  EXPECT_EQ(RunCommand({"/bin/sh", "-c", "echo one; echo two"}, kPrompt, &output), Outcome::Exit(0));
  EXPECT_EQ(output, "one\ntwo\n");
  EXPECT_EQ(RunCommand({"/bin/sleep", "30"}, Ms(200)), Outcome::Signal(SIGKILL));
}

using HarnessDisplayTest = DisplayTest;

TEST_F(HarnessDisplayTest, PreviewHostShowsAPreviewWindowInsideItsOwn) {
  // The watch must exist before the host does, since it reports the windows shown after it began.
  MapWatch watch;
  PreviewHost host(200, 150);
  ASSERT_TRUE(host.Ready());
  EXPECT_TRUE(xw::Viewable(display(), host.Preview()));
  std::optional<xw::Geometry> g = xw::GeometryOf(display(), host.Preview());
  ASSERT_TRUE(g);
  EXPECT_EQ(g->width, 200);
  EXPECT_EQ(g->height, 150);
  // The parent and the top-level window being the same shows that the preview sits directly in the
  // host's own window, with no frame between.
  Window top = xw::ParentOf(display(), host.Preview());
  EXPECT_EQ(xw::TopLevelOf(display(), host.Preview()), top);
  EXPECT_EQ(xw::ChildrenOf(display(), top), std::vector<Window>{host.Preview()}) << "the first child";
  // The name given may match either half of the window's class property: the class, as here, or
  // the instance, as in the next search.
  EXPECT_EQ(WaitForWindow(display(), "PreviewHost", "Preview host", kPrompt), top) << "by class";
  EXPECT_EQ(WaitForWindow(display(), "preview", "Preview", kPrompt), host.Preview()) << "by instance";
  // The watch sees top-level windows, so the preview, although it is shown too, must not be in the
  // list.
  EXPECT_EQ(watch.Shown(), std::vector<Window>{top});
  // The outer window takes the desktop's close and the preview does not. The send-close tests
  // below need one window of each sort.
  EXPECT_TRUE(xw::TakesDeleteWindow(display(), top));
  EXPECT_FALSE(xw::TakesDeleteWindow(display(), host.Preview()));
}

TEST_F(HarnessDisplayTest, PreviewHostDestroysThePreviewThenEverything) {
  PreviewHost host(100, 80);
  ASSERT_TRUE(host.Ready());
  // Asked for before the preview goes: a destroyed window has no parent to ask about.
  Window top = xw::ParentOf(display(), host.Preview());
  ASSERT_TRUE(host.DestroyPreview());
  EXPECT_FALSE(xw::Exists(display(), host.Preview()));
  EXPECT_TRUE(xw::Viewable(display(), top));
  EXPECT_TRUE(host.process().KeepsRunning(Ms(100)));
  ASSERT_TRUE(host.DestroyEverything());
  EXPECT_FALSE(xw::Exists(display(), top));
}

// One way to end the host. With `close` set, `signal` is not read, which is why the SendClose row
// can pass 0.
struct HostEnd {
  const char* name;
  bool close;  // the desktop's close; otherwise `signal`
  int signal;
  friend void PrintTo(const HostEnd& end, std::ostream* out) { *out << end.name; }
};

class PreviewHostEnd : public DisplayTest, public ::testing::WithParamInterface<HostEnd> {};

TEST_P(PreviewHostEnd, TakesEverythingDownAndExitsZero) {
  PreviewHost host(100, 80);
  ASSERT_TRUE(host.Ready());
  Window top = xw::ParentOf(display(), host.Preview());
  // GoogleTest writes its assertion macros so that an else after an unbraced one still belongs to
  // the outer if.
  if (GetParam().close)
    ASSERT_EQ(RunCommand({SendClosePath(), std::to_string(top)}, kPrompt), Outcome::Exit(0));
  else
    ASSERT_TRUE(host.process().Signal(GetParam().signal));
  // An exit code of 0 in the signal rows means that the host caught the signal; left to its
  // default action, the signal would show as Killed.
  EXPECT_EQ(host.process().Wait(kPrompt), Outcome::Exit(0));
  EXPECT_FALSE(xw::Exists(display(), top));
}

INSTANTIATE_TEST_SUITE_P(Ends, PreviewHostEnd,
                         ::testing::Values(HostEnd{"SendClose", true, 0}, HostEnd{"Sigterm", false, SIGTERM},
                                           HostEnd{"Sigint", false, SIGINT}),
                         [](const ::testing::TestParamInfo<HostEnd>& info) {
                           return std::string(info.param.name);
                         });

// The helper's exit code tells the refusals apart: 3 for a window that does not take the close, 1
// for a window that does not exist, 2 for an argument that is no window id.
TEST_F(HarnessDisplayTest, SendCloseRefusesWhatADesktopWouldNotClose) {
  PreviewHost host(100, 80);
  ASSERT_TRUE(host.Ready());
  EXPECT_EQ(RunCommand({SendClosePath(), std::to_string(host.Preview())}, kPrompt), Outcome::Exit(3))
      << "no protocol";
  // The starting number is arbitrary; the loop steps past ids in use until the server knows no
  // such window.
  Window unused = 12345678;
  while (xw::Exists(display(), unused)) ++unused;
  EXPECT_EQ(RunCommand({SendClosePath(), std::to_string(unused)}, kPrompt), Outcome::Exit(1)) << "no window";
  // Between them these cover empty text, letters, a sign, zero (which is None in X), a number too
  // large for 64 bits, and digits followed by something else.
  for (const char* bad : {"", "abc", "-5", "0", "99999999999999999999", "12x"})
    EXPECT_EQ(RunCommand({SendClosePath(), bad}, kPrompt), Outcome::Exit(2)) << '"' << bad << '"';
  EXPECT_TRUE(host.process().KeepsRunning(Ms(100)));
}

TEST_F(HarnessDisplayTest, XqueryAnswersAboutWindows) {
  PreviewHost host(120, 90);
  ASSERT_TRUE(host.Ready());
  // The info query below expects focused=1, and the focus query expects this window's id.
  Focus(display(), host.Preview());
  std::string found, info, focus, stack;
  EXPECT_EQ(
      RunCommand({XqueryPath(), "find", "--class", "PreviewHost", "--title", "Preview"}, kPrompt, &found),
      Outcome::Exit(0));
  // The host's outer window has the same class and the title "Preview host". Exactly one id in the
  // output therefore shows that the title is compared whole and not by its beginning.
  EXPECT_EQ(found, host.PreviewId() + "\n");
  EXPECT_EQ(RunCommand({XqueryPath(), "info", host.PreviewId()}, kPrompt, &info), Outcome::Exit(0));
  Window top = xw::ParentOf(display(), host.Preview());
  // Each fact is searched for with its line feed, so that width=120 would not be found in
  // width=1200.
  for (std::string fact : {"exists=1", "mapped=1", "viewable=1", "x=20", "y=20", "width=120", "height=90",
                           "focused=1", "on_top=1", "takes_close=0", "title=Preview"})
    EXPECT_NE(info.find(fact + "\n"), std::string::npos) << fact << " in\n" << info;
  EXPECT_NE(info.find("parent=" + std::to_string(top) + "\n"), std::string::npos) << info;
  EXPECT_EQ(RunCommand({XqueryPath(), "focus"}, kPrompt, &focus), Outcome::Exit(0));
  EXPECT_EQ(focus, host.PreviewId() + "\n");
  EXPECT_EQ(RunCommand({XqueryPath(), "stack"}, kPrompt, &stack), Outcome::Exit(0));
  // The stack is listed from the bottom up, so the raised-most window stands on the last line.
  EXPECT_TRUE(stack.ends_with(std::to_string(top) + "\n")) << stack;
  EXPECT_EQ(RunCommand({XqueryPath(), "find", "--class", "NoSuchClass"}, kPrompt), Outcome::Exit(1));
  EXPECT_EQ(RunCommand({XqueryPath(), "info", "12345678"}, kPrompt), Outcome::Exit(1));
  EXPECT_EQ(RunCommand({XqueryPath(), "bogus"}, kPrompt), Outcome::Exit(2));
}

TEST_F(HarnessDisplayTest, RaiseAndFocusAreSeenAcrossClients) {
  // Declarators are initialised from left to right, so `upper` is shown second and starts out
  // above `lower`.
  PreviewHost lower(100, 80), upper(100, 80);
  ASSERT_TRUE(lower.Ready() && upper.Ready());
  Window lowerTop = xw::TopLevelOf(display(), lower.Preview());
  Window upperTop = xw::TopLevelOf(display(), upper.Preview());
  EXPECT_TRUE(xw::OnTop(display(), upper.Preview())) << "the newer window is shown on top";
  Raise(display(), lowerTop);
  EXPECT_TRUE(xw::OnTop(display(), lower.Preview()));
  EXPECT_FALSE(xw::OnTop(display(), upperTop));
  Focus(display(), upper.Preview());
  EXPECT_TRUE(xw::HasFocus(display(), upper.Preview()));
  EXPECT_TRUE(xw::HasFocus(display(), upperTop)) << "the focus is inside it";
  EXPECT_FALSE(xw::HasFocus(display(), lowerTop));
}

// Input through xdotool arrives as real events where X routes it: keys at the focus window only,
// the pointer and buttons at the window under the pointer, in its own coordinates.
class InputTest : public DisplayTest {
 protected:
  void SetUp() override {
    ASSERT_NO_FATAL_FAILURE(DisplayTest::SetUp());
    // A skip in the base SetUp returns from that function alone, so it has to be asked for here
    // before a host is started.
    if (IsSkipped()) return;
    host_.emplace(160, 120, true);
    ASSERT_TRUE(host_->Ready());
    // Parks the pointer in the far corner. X hands a key to the window under the pointer when that
    // window lies inside the focus window, so a pointer left over the preview would spoil the key
    // test.
    ASSERT_TRUE(MoveTo(ScreenWidth() - 1, ScreenHeight() - 1));
  }

  std::optional<PreviewHost> host_;
};

TEST_F(InputTest, KeysReachTheFocusWindowOnly) {
  // The focus goes to the host's outer window, around the preview. The preview must then stay
  // silent, although it is a child of the focus window.
  Focus(display(), xw::TopLevelOf(display(), host_->Preview()));
  ASSERT_TRUE(Key("Escape"));
  EXPECT_EQ(host_->NextReport(kGrace), std::nullopt) << "a key reached a window without the focus";
  Focus(display(), host_->Preview());
  ASSERT_TRUE(Key("Escape"));
  EXPECT_EQ(host_->NextReport(kPrompt), "key Escape");
  ASSERT_TRUE(Key("alt+x"));
  // The modifier is a key of its own and goes down first, so one alt+x gives two reports. A report
  // of a key's release would show up as an unexpected line here.
  EXPECT_EQ(host_->NextReport(kPrompt), "key Alt_L");
  EXPECT_EQ(host_->NextReport(kPrompt), "key x");
}

TEST_F(InputTest, PointerAndButtonsReachTheWindowUnderThePointer) {
  std::optional<xw::Geometry> g = xw::GeometryOf(display(), host_->Preview());
  ASSERT_TRUE(g);
  // The window's place on the screen plus (10, 20) has to be reported as 10 20, in the window's
  // own coordinates.
  ASSERT_TRUE(MoveTo(g->rootX + 10, g->rootY + 20));
  EXPECT_EQ(host_->NextReport(kPrompt), "motion 10 20");
  ASSERT_TRUE(MoveTo(g->rootX + 30, g->rootY + 5));
  EXPECT_EQ(host_->NextReport(kPrompt), "motion 30 5") << "one event for one move";
  // The pointer stays where the last move put it, so each click reports 30 5. Each click must give
  // a single line, or the next expectation would read the leftover one.
  for (int button : {1, 2, 3, 4, 5}) {
    ASSERT_TRUE(Click(button));
    EXPECT_EQ(host_->NextReport(kPrompt), "button " + std::to_string(button) + " 30 5");
  }
}

}  // namespace
}  // namespace itest
