// launcher_tests.cpp -- the launcher for Linux screensaver hosts, with a stand-in for the program:
// which window it hands over and how, the window it keeps over the host's, signals, endings and
// what it refuses.
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "display_test.h"

namespace itest {
namespace {

namespace fs = std::filesystem;

// What the stand-in says about its start.
struct Report {
  // Lets a test signal the program directly, or check that it has ended along with the launcher.
  pid_t pid = 0;
  std::string args;      // after the program's name
  Window window = None;  // the window after /p
  Window first = None;   // the top one among it and its siblings
  int width = 0, height = 0;
};

// The launcher writes ids in this form too: the test of a window that does not exist looks for it
// in the message.
std::string Hex(Window w) {
  char text[32];
  std::snprintf(text, sizeof text, "0x%lx", w);
  return text;
}
// The X conversion leaves the prefix as written in the format, so 0X has to be spelled out there:
// 0x1a00004 becomes 0X1A00004.
std::string HexUpperCase(Window w) {
  char text[32];
  std::snprintf(text, sizeof text, "0X%lX", w);
  return text;
}
// Lower-case prefix with upper-case digits, as in 0x1A00004.
std::string UpperCaseDigits(Window w) {
  char text[32];
  std::snprintf(text, sizeof text, "0x%lX", w);
  return text;
}
std::string Decimal(Window w) {
  return std::to_string(w);
}

// Signal 0 sends nothing and just checks that the process exists. A process that has ended but is
// not yet reaped still counts as existing, so true here means ended and reaped.
bool Gone(pid_t pid) {
  return kill(pid, 0) != 0 && errno == ESRCH;
}

// Gone, or ended and waiting for a parent that is not ours to reap it.
bool Ended(pid_t pid) {
  // The line begins with the process id, the name in brackets and the state letter, so three words
  // reach the state as long as the program's name has no space. A file that cannot be opened makes
  // the reads fail, which counts as ended; Z is a process waiting to be reaped.
  std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
  std::string number, name, state;
  return !(stat >> number >> name >> state) || state == "Z";
}

// A folder of our own under the system's temporary folder, removed with everything in it.
class TempFolder {
 public:
  // mkdtemp replaces the X's in place, hence the writable buffer. When it fails, the path stays
  // empty, and the tests check for that before they use the folder.
  TempFolder() {
    std::string pattern = (fs::temp_directory_path() / "launcher-test-XXXXXX").string();
    if (mkdtemp(pattern.data()) != nullptr) path_ = pattern;
  }
  ~TempFolder() {
    // With an error code to fill in, remove_all reports a failure there instead of throwing out of
    // a destructor.
    std::error_code ignored;
    if (!path_.empty()) fs::remove_all(path_, ignored);
  }
  const fs::path& path() const { return path_; }

 private:
  fs::path path_;
};

class LauncherTest : public DisplayTest {
 protected:
  // Stops what a test left running, including after a failed assertion. SIGTERM comes first so
  // that the launcher can end its program. This happens before the fixture's members go, so a host
  // window held there outlives the launchers.
  void TearDown() override {
    for (auto& process : started_)
      if (process->Wait(Ms(0)) == Outcome::StillRunning()) {
        process->Signal(SIGTERM);
        process->Wait(kPrompt);
      }
    started_.clear();
  }

  // Starts the launcher with the stand-in as its program and no host variable, then `env` on top.
  // Its standard output and error come back through ReadLine.
  Process& Start(const std::vector<std::string>& args, const std::vector<std::string>& env = {},
                 const std::string& launcher = LAUNCHER_PATH) {
    std::vector<std::string> argv = {launcher};
    argv.insert(argv.end(), args.begin(), args.end());
    Process::Options options;
    // The bare names take out variables that the test run itself may have inherited, such as the
    // window id of a real screensaver. The caller's entries are added after these, so that they
    // can override them.
    options.env = {std::string("QUILLAMORVESTANE=") + STANDIN_PATH, "XSCREENSAVER_WINDOW", "STANDIN_EXIT",
                   "STANDIN_IGNORE_WINDOW"};
    options.env.insert(options.env.end(), env.begin(), env.end());
    options.pipeStdout = true;
    options.stderrToStdout = true;
    // Held by pointer, so the reference returned stays good when a later Start makes the vector
    // grow. It ends with the clear in TearDown.
    started_.push_back(std::make_unique<Process>(argv, options));
    return *started_.back();
  }

  // The stand-in's report; nullopt when none came (the line that came instead is in `unexpected_`).
  std::optional<Report> ReadReport(Process& launcher) {
    // The report comes as lines in a fixed order: "pid N", then "args ...", and, if the arguments
    // begin with /p, "window W first F WIDTH HEIGHT". Whichever line fails to fit ends the reading
    // and is the one left in `unexpected_`.
    Report report;
    std::optional<std::string> line = launcher.ReadLine(kStartUp);
    unexpected_ = line.value_or("(nothing)");
    if (!line || std::sscanf(line->c_str(), "pid %d", &report.pid) != 1) return std::nullopt;
    line = launcher.ReadLine(kStartUp);
    unexpected_ = line.value_or("(nothing)");
    if (!line || line->compare(0, 4, "args") != 0) return std::nullopt;
    // Skips "args" and the space after it. With no arguments the line may be just the four
    // letters, and the limit keeps substr from throwing: min(5, 4) gives an empty rest.
    report.args = line->substr(std::min<size_t>(5, line->size()));
    // Without a window there is no third line, and waiting for one would use up the whole start-up
    // time.
    if (report.args.compare(0, 3, "/p ") == 0) {
      line = launcher.ReadLine(kStartUp);
      unexpected_ = line.value_or("(nothing)");
      if (!line || std::sscanf(line->c_str(), "window %lu first %lu %d %d", &report.window, &report.first,
                               &report.width, &report.height) != 4)
        return std::nullopt;
    }
    return report;
  }

  // Everything the launcher writes until it ends.
  std::string Output(Process& launcher) {
    // Ends at the end of output, or after kPrompt without a line. Callers then use Wait to check
    // that the launcher has really ended.
    std::string output;
    while (std::optional<std::string> line = launcher.ReadLine(kPrompt)) output += *line + "\n";
    return output;
  }

  // The launcher's window `view` lies exactly over `host`, alone inside a window of its own there.
  void ExpectCovers(Window view, Window host) {
    // The two windows have different parents, so their places are compared in screen coordinates.
    std::optional<xw::Geometry> v = xw::GeometryOf(display(), view);
    std::optional<xw::Geometry> h = xw::GeometryOf(display(), host);
    ASSERT_TRUE(v && h);
    EXPECT_EQ(v->rootX, h->rootX);
    EXPECT_EQ(v->rootY, h->rootY);
    EXPECT_EQ(v->width, h->width);
    EXPECT_EQ(v->height, h->height);
    // The launcher puts two windows into the host's: a frame, and in it the view that the program
    // gets. Being the frame's only child keeps the view without siblings.
    Window frame = xw::ParentOf(display(), view);
    EXPECT_EQ(xw::ParentOf(display(), frame), host);
    EXPECT_EQ(xw::ChildrenOf(display(), frame), std::vector<Window>{view});
    EXPECT_TRUE(xw::Viewable(display(), view));
  }

  // Set anew at each line ReadReport reads, so it is meant for the failure message right after
  // that call.
  std::string unexpected_;

 private:
  std::vector<std::unique_ptr<Process>> started_;
};

// With a preview host's window standing in for the host's.
class LauncherInHostTest : public LauncherTest {
 protected:
  static constexpr int kWidth = 320;
  static constexpr int kHeight = 240;

  void SetUp() override {
    ASSERT_NO_FATAL_FAILURE(LauncherTest::SetUp());
    if (IsSkipped()) return;
    // Made afresh for each test, since several tests destroy or resize the host's window.
    host_.emplace(kWidth, kHeight);
    ASSERT_TRUE(host_->Ready()) << "preview_host gave no window id";
  }

  // Needs the host that SetUp makes.
  Window Host() const { return host_->Preview(); }
  // The launcher in the host's window, as XScreenSaver starts it, and the stand-in's report.
  std::optional<Report> StartInHost(const std::vector<std::string>& env = {}) {
    // The host's window comes first and the test's own variables after it.
    std::vector<std::string> all = {"XSCREENSAVER_WINDOW=" + Hex(Host())};
    all.insert(all.end(), env.begin(), env.end());
    // Points to a process that the base fixture owns; it is valid until TearDown.
    launcher_ = &Start({"--root"}, all);
    return ReadReport(*launcher_);
  }

  std::optional<PreviewHost> host_;
  Process* launcher_ = nullptr;
};

// --- Which window the program gets ---------------------------------------------------------------

struct HostCall {
  const char* name;
  // Functions rather than fixed text, because the window ids are not known until the test runs,
  // long after the table is built.
  std::function<std::vector<std::string>(Window host, Window root)> args;
  std::function<std::vector<std::string>(Window host, Window root)> env;
  friend void PrintTo(const HostCall& call, std::ostream* out) { *out << call.name; }
};

using Ids = std::vector<std::string>;

// Each row spells the same request in another way, and the one test body expects the same result
// for all of them.
class HostWindow : public LauncherInHostTest, public ::testing::WithParamInterface<HostCall> {};

TEST_P(HostWindow, TheProgramDrawsInTheOnlyChildOfAWindowOverIt) {
  Window root = DefaultRootWindow(display());
  Process& launcher = Start(GetParam().args(Host(), root), GetParam().env(Host(), root));
  std::optional<Report> report = ReadReport(launcher);
  ASSERT_TRUE(report) << "instead of the stand-in's report: " << unexpected_;
  // The program gets its window id in decimal whichever form the launcher was given, and it is the
  // id of the launcher's view, not of the host's window.
  EXPECT_EQ(report->args, "/p " + Decimal(report->window));
  EXPECT_EQ(report->first, report->window) << "GetWindow (GW_HWNDFIRST) would find another window";
  EXPECT_EQ(report->width, kWidth);
  EXPECT_EQ(report->height, kHeight);
  ExpectCovers(report->window, Host());
}

// The rows vary where the id comes from (the variable, the option or both), one dash or two, and
// how the number is written. Their names become parts of test names, so they must differ and hold
// no spaces.
INSTANTIATE_TEST_SUITE_P(
    Calls, HostWindow,
    ::testing::Values(
        HostCall{"VariableHex", [](Window, Window) { return Ids{}; },
                 [](Window h, Window) { return Ids{"XSCREENSAVER_WINDOW=" + Hex(h)}; }},
        HostCall{"VariableHexUpperCase", [](Window, Window) { return Ids{}; },
                 [](Window h, Window) { return Ids{"XSCREENSAVER_WINDOW=" + HexUpperCase(h)}; }},
        HostCall{"VariableDecimal", [](Window, Window) { return Ids{}; },
                 [](Window h, Window) { return Ids{"XSCREENSAVER_WINDOW=" + Decimal(h)}; }},
        HostCall{"VariableWithRoot", [](Window, Window) { return Ids{"-root"}; },
                 [](Window h, Window) { return Ids{"XSCREENSAVER_WINDOW=" + Hex(h)}; }},
        HostCall{"VariableWithTwoDashRoot", [](Window, Window) { return Ids{"--root"}; },
                 [](Window h, Window) { return Ids{"XSCREENSAVER_WINDOW=" + Decimal(h)}; }},
        HostCall{"WindowIdHex",
                 [](Window h, Window) {
                   return Ids{"-window-id", Hex(h)};
                 },
                 [](Window, Window) { return Ids{}; }},
        HostCall{"TwoDashWindowIdDecimal",
                 [](Window h, Window) {
                   return Ids{"--window-id", Decimal(h)};
                 },
                 [](Window, Window) { return Ids{}; }},
        // What xscreensaver-settings gives its preview pane.
        HostCall{"SettingsPreview",
                 [](Window h, Window) {
                   return Ids{"--root", "--window-id", UpperCaseDigits(h)};
                 },
                 [](Window h, Window) { return Ids{"XSCREENSAVER_WINDOW=" + UpperCaseDigits(h)}; }},
        HostCall{"WindowIdBeforeVariable",
                 [](Window h, Window) {
                   // The variable names the root window in this row, so the 320 by 240 expected
                   // above comes out only if the option wins over it.
                   return Ids{"--window-id", Hex(h)};
                 },
                 [](Window, Window r) { return Ids{"XSCREENSAVER_WINDOW=" + Hex(r)}; }}),
    [](const ::testing::TestParamInfo<HostCall>& info) { return std::string(info.param.name); });

TEST_F(LauncherTest, RootWithoutAHostCoversTheScreenBelowEveryWindow) {
  Window root = DefaultRootWindow(display());
  // Gives the screen another window, so that being at the bottom of the stack means something.
  PreviewHost other(100, 100);
  ASSERT_TRUE(other.Ready());
  Process& launcher = Start({"-root"});
  std::optional<Report> report = ReadReport(launcher);
  ASSERT_TRUE(report) << "instead of the stand-in's report: " << unexpected_;
  EXPECT_EQ(report->first, report->window);
  EXPECT_EQ(report->width, ScreenWidth());
  EXPECT_EQ(report->height, ScreenHeight());
  ExpectCovers(report->window, root);
  std::vector<Window> stack = xw::ChildrenOf(display(), root);
  ASSERT_FALSE(stack.empty());
  // X lists children from the bottom up, so the front of the list is the lowest window. The frame
  // is compared because it, not the view, is the root's child.
  EXPECT_EQ(stack.front(), xw::ParentOf(display(), report->window)) << "not at the bottom of the stack";
}

TEST_F(LauncherTest, WithoutAWindowTheProgramRunsFullScreen) {
  // The bare name removes the variable, and the one with the equals sign sets it to nothing. Both
  // have to count as no window given.
  for (const char* variable : {"XSCREENSAVER_WINDOW", "XSCREENSAVER_WINDOW="}) {
    SCOPED_TRACE(variable);
    Process& launcher = Start({}, {variable});
    std::optional<Report> report = ReadReport(launcher);
    ASSERT_TRUE(report) << "instead of the stand-in's report: " << unexpected_;
    EXPECT_EQ(report->args, "/s");
    ASSERT_TRUE(launcher.Signal(SIGTERM));
    EXPECT_EQ(launcher.Wait(kPrompt), Outcome::Exit(SIGTERM));
  }
}

// The settings a host's panel gives go to the program after its switch, the last of two opposite
// ones winning; what is not given is left to the program's own settings file.
TEST_F(LauncherTest, PassesTheSettingsOnToTheProgram) {
  PreviewHost host(120, 90);
  ASSERT_TRUE(host.Ready());
  struct Case {
    std::vector<std::string> args;
    // The words come in a fixed order whatever the order of the options: the third case gives -fps
    // before -speed and still gets /speed first. Lights of 30, 50 and 70 become 0, 1 and 2, and so
    // do slow, normal and fast. Of -fps -no-fps the later wins, giving /fps:0.
    std::string words;
  } cases[] = {
      {{"-lights", "70", "-speed", "fast", "-no-logo", "-fps", "-flicker"},
       "/lights:2 /speed:2 /logo:0 /fps:1 /flicker:1"},
      {{"--lights", "30", "--speed", "slow", "--logo", "--no-fps", "--no-flicker"},
       "/lights:0 /speed:0 /logo:1 /fps:0 /flicker:0"},
      {{"-lights", "50", "-fps", "-no-fps", "-speed", "normal", "-no-logo", "-logo"},
       "/lights:1 /speed:1 /logo:1 /fps:0"},
      {{}, ""},
  };
  for (const Case& c : cases) {
    // Each set runs full screen and in a window, since the settings have to follow /s as well as
    // /p with its id.
    for (bool preview : {false, true}) {
      std::vector<std::string> args = c.args;
      if (preview) args.insert(args.begin(), {"-window-id", host.PreviewId()});
      SCOPED_TRACE(::testing::PrintToString(args));
      Process& launcher = Start(args);
      std::optional<Report> report = ReadReport(launcher);
      ASSERT_TRUE(report) << "instead of the stand-in's report: " << unexpected_;
      std::string mode = preview ? "/p " + std::to_string(report->window) : "/s";
      // Without settings the mode must stand alone, with no space after it.
      EXPECT_EQ(report->args, c.words.empty() ? mode : mode + " " + c.words);
      ASSERT_TRUE(launcher.Signal(SIGTERM));
      EXPECT_EQ(launcher.Wait(kPrompt), Outcome::Exit(SIGTERM));
    }
  }
}

// --- What it refuses ----------------------------------------------------------------------------

TEST_F(LauncherTest, RefusesWhatIsNoWindowId) {
  // Several of these would pass a plain strtoul, which skips leading spaces and takes signs: " 5",
  // "+5" and "-5". 536870912 is 0x20000000, the first number beyond the 29 bits an X id may use.
  // Hex digits without 0x, zero in any form, and anything after the number are refused too.
  const char* values[] = {"0",         "0x",         "0x0",
                          "x1a00004",  "1a00004",    "-5",
                          "+5",        " 5",         "5 ",
                          "5\n",       "0x1g",       "1e3",
                          "536870912", "0x20000000", "99999999999999999999999999999999",
                          "5;id",      "$(id)",      "0x1a00004 0x1a00005"};
  for (const char* value : values) {
    for (bool variable : {true, false}) {
      SCOPED_TRACE(std::string(variable ? "XSCREENSAVER_WINDOW=" : "-window-id ") + "\"" + value + "\"");
      // Both ways in have to apply the same rules, and the message has to name the one that held
      // the bad value.
      Process& launcher =
          variable ? Start({}, {std::string("XSCREENSAVER_WINDOW=") + value}) : Start({"-window-id", value});
      std::string output = Output(launcher);
      EXPECT_EQ(launcher.Wait(kPrompt), Outcome::Exit(2));
      EXPECT_NE(output.find(variable ? "XSCREENSAVER_WINDOW" : "-window-id"), std::string::npos) << output;
      EXPECT_NE(output.find("is not an X window id"), std::string::npos) << output;
      EXPECT_EQ(output.find("pid "), std::string::npos) << "the program was started";
    }
  }
}

TEST_F(LauncherTest, RefusesAWindowThatDoesNotExist) {
  // Making a window and destroying it gives an id that is well formed but stands for nothing.
  Window gone = XCreateSimpleWindow(display(), DefaultRootWindow(display()), 0, 0, 10, 10, 0, 0, 0);
  XDestroyWindow(display(), gone);
  // Xlib buffers requests. Without the sync the launcher could ask about the window before the
  // server had destroyed it.
  XSync(display(), False);
  Process& launcher = Start({"-window-id", Hex(gone)});
  std::string output = Output(launcher);
  // Exit code 1, not the 2 of a malformed id: the value was a proper id, but no window has it.
  EXPECT_EQ(launcher.Wait(kPrompt), Outcome::Exit(1));
  EXPECT_NE(output.find("window " + Hex(gone) + " does not exist"), std::string::npos) << output;
  EXPECT_EQ(output.find("pid "), std::string::npos) << "the program was started";
}

TEST_F(LauncherTest, RefusesOtherCommandLines) {
  // Wrong in different ways: the program's own switches /s and /p, options without their value, a
  // word too many, a misspelt switch, and values outside the accepted ones, such as 40 where the
  // lights take 30, 50 or 70.
  const std::vector<std::string> lines[] = {{"-window"},       {"/s"},
                                            {"/p", "1234"},    {"-window-id"},
                                            {"--program"},     {"-root", "extra"},
                                            {"-lights", "40"}, {"-speed", "quick"},
                                            {"-lights"},       {"-nologo"}};
  for (const std::vector<std::string>& args : lines) {
    SCOPED_TRACE(args.front());
    Process& launcher = Start(args);
    std::string output = Output(launcher);
    EXPECT_EQ(launcher.Wait(kPrompt), Outcome::Exit(2));
    EXPECT_NE(output.find("usage:"), std::string::npos) << output;
    EXPECT_EQ(output.find("pid "), std::string::npos) << "the program was started";
  }
}

// --- Where the program is -----------------------------------------------------------------------

TEST_F(LauncherTest, FindsTheProgramBesideItself) {
  // The folder goes at the end of the test body, while the launcher may still run until TearDown.
  // Linux allows the file of a running program to be removed.
  TempFolder folder;
  ASSERT_FALSE(folder.path().empty());
  fs::path launcher = folder.path() / "quillamorvestane-saver";
  fs::copy_file(LAUNCHER_PATH, launcher);
  fs::create_symlink(STANDIN_PATH, folder.path() / "quillamorvestane");
  Process& process = Start({}, {"QUILLAMORVESTANE"}, launcher.string());
  std::optional<Report> report = ReadReport(process);
  ASSERT_TRUE(report) << "instead of the stand-in's report: " << unexpected_;
  EXPECT_EQ(report->args, "/s");
}

TEST_F(LauncherTest, TheOptionNamesTheProgramBeforeTheVariable) {
  // The variable points at nothing, so a report can come only if the option is used in its place.
  Process& launcher = Start({"--program", STANDIN_PATH}, {"QUILLAMORVESTANE=/nonexistent/quillamorvestane"});
  std::optional<Report> report = ReadReport(launcher);
  ASSERT_TRUE(report) << "instead of the stand-in's report: " << unexpected_;
  EXPECT_EQ(report->args, "/s");
}

TEST_F(LauncherTest, RefusesAProgramItCannotRun) {
  TempFolder folder;
  ASSERT_FALSE(folder.path().empty());
  fs::path plain = folder.path() / "quillamorvestane";
  // The temporary stream closes at the end of the statement, so the file is complete before it is
  // tried. A stream creates files without execute permission, which is what makes this one
  // impossible to run.
  std::ofstream(plain) << "not a program\n";
  for (const std::string& path : {std::string("/nonexistent/quillamorvestane"), folder.path().string(),
                                  plain.string(), std::string("")}) {
    SCOPED_TRACE("\"" + path + "\"");
    Process& launcher = Start({"-program", path});
    std::string output = Output(launcher);
    // The command line itself is well formed, so this is exit code 1 and not the 2 that goes with
    // the usage text.
    EXPECT_EQ(launcher.Wait(kPrompt), Outcome::Exit(1));
    EXPECT_NE(output.find("cannot run the program " + path), std::string::npos) << output;
  }
}

// --- Life with the host ---------------------------------------------------------------------------

TEST_F(LauncherInHostTest, KeepsItsWindowOverTheHostsAsItsSizeChanges) {
  std::optional<Report> report = StartInHost();
  ASSERT_TRUE(report) << "instead of the stand-in's report: " << unexpected_;
  // One size is smaller than the 320 by 240 at the start and one larger, so the window has to
  // follow in both directions.
  for (std::pair<int, int> size : {std::pair{200, 150}, std::pair{640, 400}}) {
    // Plain names, not a structured binding: clang++ 14 cannot capture those in the lambda.
    const int width = size.first, height = size.second;
    SCOPED_TRACE(std::to_string(width) + " x " + std::to_string(height));
    XResizeWindow(display(), Host(), width, height);
    XSync(display(), False);
    // The launcher hears of the new size as an event and acts some time later, so the test polls.
    // ExpectCovers looks just once and has to come after this.
    EXPECT_TRUE(WaitFor(
        [&] {
          std::optional<xw::Geometry> g = xw::GeometryOf(display(), report->window);
          return g && g->width == width && g->height == height;
        },
        kPrompt));
    ExpectCovers(report->window, Host());
  }
}

struct SignalCase {
  const char* name;
  int sent;
  // Differs from `sent` where the launcher translates a signal instead of passing it on.
  int arrives;  // at the program, which exits with its number
  // False runs the launcher without a host's window, where the program is full screen.
  bool inHost;
  friend void PrintTo(const SignalCase& c, std::ostream* out) { *out << c.name; }
};

class Signals : public LauncherInHostTest, public ::testing::WithParamInterface<SignalCase> {};

TEST_P(Signals, ReachTheProgramWhoseStatusTheLauncherExitsWith) {
  std::optional<Report> report;
  if (GetParam().inHost) {
    report = StartInHost();
  } else {
    launcher_ = &Start({});
    report = ReadReport(*launcher_);
  }
  ASSERT_TRUE(report) << "instead of the stand-in's report: " << unexpected_;
  ASSERT_TRUE(launcher_->Signal(GetParam().sent));
  EXPECT_EQ(launcher_->Wait(kPrompt), Outcome::Exit(GetParam().arrives));
  // Checked without waiting: the launcher has to end the program and reap it before it exits
  // itself.
  EXPECT_TRUE(Gone(report->pid)) << "the program outlived the launcher";
}

// SIGUSR1 is the row where the two numbers differ: the launcher takes it as a request to end and
// sends the program SIGTERM, so the exit code is 15.
INSTANTIATE_TEST_SUITE_P(Forwarded, Signals,
                         ::testing::Values(SignalCase{"Term", SIGTERM, SIGTERM, true},
                                           SignalCase{"Interrupt", SIGINT, SIGINT, true},
                                           SignalCase{"HangUp", SIGHUP, SIGHUP, true},
                                           SignalCase{"ResetEndsIt", SIGUSR1, SIGTERM, true},
                                           SignalCase{"TermFullScreen", SIGTERM, SIGTERM, false}),
                         [](const ::testing::TestParamInfo<SignalCase>& info) {
                           return std::string(info.param.name);
                         });

TEST_F(LauncherInHostTest, ExitsWithTheProgramsStatusAndTakesItsWindowsAlong) {
  std::optional<Report> report = StartInHost({"STANDIN_EXIT=3"});
  ASSERT_TRUE(report) << "instead of the stand-in's report: " << unexpected_;
  EXPECT_EQ(launcher_->Wait(kPrompt), Outcome::Exit(3));
  // The launcher's end and the server's removal of its windows are separate events, so the window
  // may exist a moment longer.
  EXPECT_TRUE(WaitFor([&] { return !xw::Exists(display(), report->window); }, kPrompt));
  // Nothing may be left in the host's window, neither the view nor its frame.
  EXPECT_EQ(xw::ChildrenOf(display(), Host()), std::vector<Window>{});
}

TEST_F(LauncherInHostTest, AProgramKilledBySignalGivesTheShellsStatus) {
  std::optional<Report> report = StartInHost();
  ASSERT_TRUE(report) << "instead of the stand-in's report: " << unexpected_;
  ASSERT_EQ(kill(report->pid, SIGKILL), 0);
  // The launcher itself ends normally and reports the death as a shell does, 128 plus the signal:
  // 128 + 9 = 137.
  EXPECT_EQ(launcher_->Wait(kPrompt), Outcome::Exit(128 + SIGKILL));
}

TEST_F(LauncherInHostTest, AKilledLauncherTakesTheProgramAndItsWindowsAlong) {
  std::optional<Report> report = StartInHost({"STANDIN_IGNORE_WINDOW=1"});
  ASSERT_TRUE(report) << "instead of the stand-in's report: " << unexpected_;
  // SIGKILL cannot be caught, so no clean-up code of the launcher runs. What follows must hold
  // without it.
  ASSERT_TRUE(launcher_->Signal(SIGKILL));
  EXPECT_EQ(launcher_->Wait(kPrompt), Outcome::Signal(SIGKILL));
  // Uses Ended and not Gone: the program has lost its parent, and when its new one reaps it is out
  // of the test's hands.
  EXPECT_TRUE(WaitFor([&] { return Ended(report->pid); }, kPrompt)) << "the program outlived the launcher";
  EXPECT_TRUE(WaitFor([&] { return !xw::Exists(display(), report->window); }, kPrompt));
}

struct HostAction {
  const char* name;
  std::function<bool(PreviewHost&)> act;
  bool programNotices;  // the stand-in ends by itself when its window goes
  Outcome expected;
  friend void PrintTo(const HostAction& action, std::ostream* out) { *out << action.name; }
};

class HostGoes : public LauncherInHostTest, public ::testing::WithParamInterface<HostAction> {};

// A program that ends by itself is left to; one that does not notice is ended all the same.
TEST_P(HostGoes, EndsTheProgramAndTheLauncher) {
  std::optional<Report> report =
      StartInHost(GetParam().programNotices ? Ids{} : Ids{"STANDIN_IGNORE_WINDOW=1"});
  ASSERT_TRUE(report) << "instead of the stand-in's report: " << unexpected_;
  ASSERT_TRUE(GetParam().act(*host_));
  // The exit code tells who ended the program: 0 when it left by itself, 15 when the launcher had
  // to send SIGTERM.
  EXPECT_EQ(launcher_->Wait(kPrompt), GetParam().expected);
  EXPECT_TRUE(Gone(report->pid)) << "the program outlived the launcher";
}

INSTANTIATE_TEST_SUITE_P(
    Hosts, HostGoes,
    ::testing::Values(HostAction{"DestroysItsWindow", [](PreviewHost& h) { return h.DestroyPreview(); }, true,
                                 Outcome::Exit(0)},
                      HostAction{"DestroysItsWindowUnnoticed",
                                 [](PreviewHost& h) { return h.DestroyPreview(); }, false,
                                 Outcome::Exit(SIGTERM)},
                      HostAction{"ClosesEverythingUnnoticed",
                                 [](PreviewHost& h) { return h.DestroyEverything(); }, false,
                                 Outcome::Exit(SIGTERM)}),
    [](const ::testing::TestParamInfo<HostAction>& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace itest
