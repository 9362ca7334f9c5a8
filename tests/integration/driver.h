// driver.h -- what the integration tests drive with: child processes, the display's windows, input
// as a person gives it (real XTEST events through xdotool), and the preview host helper.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <functional>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "x_windows.h"

namespace itest {

using Ms = std::chrono::milliseconds;

// Ceilings, not measurements: how long a start may take, how soon an ending must follow, and how
// long a program must keep running to count as having ignored an input. Sanitizer builds and
// loaded machines are slow: a ceiling costs nothing when things go well.
constexpr Ms kStartUp{15000};
constexpr Ms kPrompt{10000};
constexpr Ms kGrace{500};

// Where a child process stands.
struct Outcome {
  enum class Kind { NotStarted, Running, Exited, Killed };
  Kind kind = Kind::Running;
  int value = 0;  // the exit code, or the signal that killed it

  static Outcome NotStarted() { return {Kind::NotStarted, 0}; }
  static Outcome StillRunning() { return {}; }
  static Outcome Exit(int code) { return {Kind::Exited, code}; }
  static Outcome Signal(int signal) { return {Kind::Killed, signal}; }
  bool operator==(const Outcome&) const = default;
};
std::ostream& operator<<(std::ostream& out, const Outcome& outcome);

// A child process. One still running when the object goes is killed and reaped; one whose test
// process dies is killed by the kernel.
class Process {
 public:
  struct Options {
    std::vector<std::string> env;  // "NAME=value" sets a variable, "NAME" alone removes it
    bool pipeStdin = false;
    bool pipeStdout = false;
    bool stderrToStdout = false;  // standard error goes where standard output goes
  };

  // argv[0] is the path of the program.
  explicit Process(const std::vector<std::string>& argv) : Process(argv, Options{}) {}
  Process(const std::vector<std::string>& argv, const Options& options);
  ~Process();
  Process(const Process&) = delete;
  Process& operator=(const Process&) = delete;

  bool Started() const { return pid_ > 0; }
  const std::string& Error() const { return error_; }
  pid_t Pid() const { return pid_; }

  // Waits up to `timeout` for the end; StillRunning when it has not come.
  Outcome Wait(Ms timeout);
  // Running through the whole period.
  bool KeepsRunning(Ms period) { return Wait(period) == Outcome::StillRunning(); }
  bool Signal(int signal);

  bool WriteLine(const std::string& line);
  void CloseStdin();
  // The next line of standard output, without its line feed; nullopt on timeout or end of output.
  std::optional<std::string> ReadLine(Ms timeout);

 private:
  pid_t pid_ = -1;
  std::optional<Outcome> ended_;
  int stdin_ = -1;
  int stdout_ = -1;
  std::string buffered_;
  std::string error_;
};

// Runs a command to its end, killing it after `timeout`. Its standard output goes to `output`
// when given, else to ours.
Outcome RunCommand(const std::vector<std::string>& argv, Ms timeout, std::string* output = nullptr);

// Polls `condition` until it holds or `timeout` passes; its last answer.
bool WaitFor(const std::function<bool()>& condition, Ms timeout);

// --- Windows ---------------------------------------------------------------------------------
// The first viewable window of that class and title, waiting up to `timeout`; None when none came.
Window WaitForWindow(::Display* display, const std::string& className, const std::string& title, Ms timeout);
// Gives the window the keyboard focus, as a desktop does on a click.
void Focus(::Display* display, Window window);
void Raise(::Display* display, Window window);

// The top-level windows that any client shows while the watch lasts.
class MapWatch {
 public:
  MapWatch();
  // Every window shown since the watch began (the watch's own connection reads the events).
  std::vector<Window> Shown();

 private:
  xw::Connection x_;
  std::vector<Window> shown_;
};

// --- Input through xdotool, to wherever X routes it --------------------------------------------
// Keys go to the focus window; buttons and the wheel (buttons 4 and 5) to the window under the
// pointer. Each returns when the X server has the events.
bool Key(const std::string& keys);  // xdotool key syntax: "x", "alt+x", "Escape"
bool MoveTo(int x, int y);          // screen coordinates
bool Click(int button);

// --- A second X server ---------------------------------------------------------------------------
// An Xvfb of our own on the first free display number from :200, with one screen of that size;
// stopped when the object goes.
class SecondDisplay {
 public:
  explicit SecondDisplay(const std::string& size = "800x600");
  ~SecondDisplay();
  SecondDisplay(const SecondDisplay&) = delete;
  SecondDisplay& operator=(const SecondDisplay&) = delete;
  // Null when no server came up.
  ::Display* display() const { return display_; }
  const std::string& Name() const { return name_; }

 private:
  std::optional<Process> server_;
  std::string name_;
  ::Display* display_ = nullptr;
};

// --- Helpers of this folder --------------------------------------------------------------------
const char* PreviewHostPath();
const char* SendClosePath();
const char* XqueryPath();
const char* SetMonitorsPath();

// preview_host running as a child: the preview window to draw into and the window around it.
class PreviewHost {
 public:
  PreviewHost(int width, int height, bool report = false);
  // The preview window's id came.
  bool Ready() const { return preview_ != None; }
  Window Preview() const { return preview_; }
  std::string PreviewId() const { return std::to_string(preview_); }
  Process& process() { return process_; }

  // "destroy child": the preview window goes, the host stays. True once the host says so.
  bool DestroyPreview();
  // "destroy": everything goes and the host exits.
  bool DestroyEverything();
  // The next input report (--report): "key Escape", "button 1 10 20", "motion 10 20".
  std::optional<std::string> NextReport(Ms timeout) { return process_.ReadLine(timeout); }

 private:
  Process process_;
  Window preview_ = None;
};

}  // namespace itest
