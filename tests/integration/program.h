// program.h -- the program under test: starting it, finding its window, and where the pointer goes.
#pragma once

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "display_test.h"

namespace itest {

constexpr char kClassName[] = "DEFAULT";
constexpr char kWindowTitle[] = "Quillamorvestane";

// Pointer positions on the screen for the full-screen run. Its window covers the screen and shows
// the 640 x 480 picture scaled with the aspect kept, so the screen's centre column and row are the
// picture's x = 320 and y = 240, where a move does not count. While no display mode is set the
// logical screen is 0 x 0 and column and row 0 are the "centre" ones. CentreTop and CentreLeft lie
// on a centre line in both cases; the counted points lie on none, and no two follow each other.
struct Points {
  Points(int width, int height) : w(width), h(height) {}
  std::pair<int, int> CentreTop() const { return {w / 2, 0}; }
  std::pair<int, int> CentreLeft() const { return {0, h / 2}; }
  std::pair<int, int> Counted(int i) const {
    const std::pair<int, int> points[] = {
        {w / 6, h / 3}, {w * 3 / 4, h * 2 / 3}, {w / 4, h * 5 / 6}, {w * 5 / 6, h / 5}};
    return points[i % 4];
  }
  int w, h;
};

inline bool MoveTo(std::pair<int, int> point) {
  return MoveTo(point.first, point.second);
}

class ProgramTest : public DisplayTest {
 protected:
  void TearDown() override;

  // Starts the program with these arguments on the x11 host, with `env` changed in its
  // environment (as Process::Options::env). The test owns it until it ends; one still running at
  // the end of the test is asked to stop with SIGTERM.
  Process& Start(const std::vector<std::string>& args, const std::vector<std::string>& env = {});
  // The same with its standard error (and output) readable through ReadLine.
  Process& StartReading(const std::vector<std::string>& args, std::vector<std::string> env = {});
  // The program's window once it is shown; None when none came.
  Window ProgramWindow() { return WaitForWindow(display(), kClassName, kWindowTitle, kStartUp); }
  Points points() const { return Points(ScreenWidth(), ScreenHeight()); }

 private:
  Process& Launch(const std::vector<std::string>& args, Process::Options options);
  std::vector<std::unique_ptr<Process>> started_;
};

}  // namespace itest
