// light_show_bench.cpp -- the whole light show frame on the headless host (70 lights, flicker,
// logo and readout, no vertical-blank pacing): frames per second, start-up to the first
// presented frame and resident memory, at 16 and 32 bits, on one rasterizer thread and on all.
//
//   light_show_bench [--seconds S] [--frames N] [--depth 16|32] [--threads 1|0]
//
// --frames runs exactly N frames after the first (for instruction counts under callgrind:
// --toggle-collect='LightShowFrame*' collects N + 1 frames); --depth and --threads pick one
// configuration (0: all threads); by default each of the four runs for 3 seconds.
#include <crt.h>
#include <sched.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <thread>

#include "app/app.h"
#include "d3d/zo_4d.h"
#include "draw/zo_draw.h"
#include "platform/testing.h"
#include "system/zo_system.h"

namespace pt = platform::testing;
using Clock = std::chrono::steady_clock;

namespace {

long ResidentKb() {
  std::ifstream status("/proc/self/status");
  std::string line;
  while (std::getline(status, line))
    if (line.rfind("VmRSS:", 0) == 0) return std::strtol(line.c_str() + 6, nullptr, 10);
  return -1;
}

std::string CpuName() {
  std::ifstream info("/proc/cpuinfo");
  std::string line;
  while (std::getline(info, line))
    if (line.rfind("model name", 0) == 0) return line.substr(line.find(':') + 2);
  return "unknown CPU";
}

// One configuration in a fresh process, set up as the program's start-up does.
struct Options {
  double seconds = 3.0;
  int frames = 0;
  int depth = 0;
  int threads = -1;
};

int Run(const Options& options, int depth, int threads) {
  const Clock::time_point start = Clock::now();
  pt::UseAudioOutput(pt::AudioOutput::Capture);
  pt::SetRasterizerThreads(threads);
  AppInstance = GetModuleHandleA(nullptr);
  WNDCLASSA wc = {};
  wc.lpfnWndProc = DefWindowProcA;
  wc.lpszClassName = "DEFAULT";
  RegisterClassA(&wc);
  FullScreen = 1;
  MainWindow = CreateWindowExA(0, "DEFAULT", "Quillamorvestane", WS_POPUP | WS_SYSMENU, 0, 0, 640, 480,
                               nullptr, nullptr, nullptr, nullptr);
  ShowWindow(MainWindow, SW_SHOW);
  zoDraw::SetDepth(depth, 0, 0);
  if (!zoDraw::Screen(640, 480, 1)) {
    std::printf("%2d bits: the display could not be set up\n", depth);
    return 1;
  }
  zoDraw::SetVSync(0);
  for (int i = 0; i < 10; ++i) {
    char name[16];
    std::snprintf(name, sizeof name, "IDB_BITMAP%d", i + 1);
    LightFlats[i] = zo4D::Flat::Load(name);
  }
  Settings = {2, 1, 1, 1, 1, 0};
  LightCount = 70;
  crt::srand(1);
  InitLights();
  InitTarget();
  LightShowFrame();
  const double firstMs = std::chrono::duration<double, std::milli>(Clock::now() - start).count();

  int frames = 0;
  const Clock::time_point loop = Clock::now();
  double elapsed = 0.0;
  while (options.frames > 0 ? frames < options.frames : elapsed < options.seconds) {
    LightShowFrame();
    ++frames;
    elapsed = std::chrono::duration<double>(Clock::now() - loop).count();
  }
  const unsigned presented = pt::PresentedFrameCount();
  std::printf("%2d bits, %-11s  %7.1f frames/s  first frame %6.1f ms  VmRSS %6.1f MB  (%u presented)\n",
              depth, threads == 1 ? "1 thread" : "all threads", frames / elapsed, firstMs,
              ResidentKb() / 1024.0, presented);
  std::fflush(stdout);
  return 0;
}

std::string Load() {
  std::ifstream load("/proc/loadavg");
  std::string one, five, fifteen;
  load >> one >> five >> fifteen;
  return one + " " + five + " " + fifteen;
}

}  // namespace

int main(int argc, char** argv) {
  Options options;
  for (int i = 1; i + 1 < argc; i += 2) {
    const std::string name = argv[i];
    const char* value = argv[i + 1];
    if (name == "--seconds") {
      options.seconds = std::strtod(value, nullptr);
    } else if (name == "--frames") {
      options.frames = std::atoi(value);
    } else if (name == "--depth") {
      options.depth = std::atoi(value);
    } else if (name == "--threads") {
      options.threads = std::atoi(value);
    } else {
      std::fprintf(stderr, "usage: light_show_bench [--seconds S] [--frames N] [--depth 16|32] [--threads 1|0]\n");
      return 2;
    }
  }
  setenv("ZO_HOST", "headless", 1);
  std::printf("light show frame, 70 lights, flicker, logo, readout, 640 x 480, no vertical-blank pacing\n");
  cpu_set_t allowed;
  CPU_ZERO(&allowed);
  sched_getaffinity(0, sizeof allowed, &allowed);
  std::printf("measured on: %s, %u hardware threads, %d allowed, load %s\n", CpuName().c_str(),
              std::thread::hardware_concurrency(), CPU_COUNT(&allowed), Load().c_str());
  std::fflush(stdout);
  int failures = 0;
  for (int depth : {16, 32}) {
    if (options.depth != 0 && depth != options.depth) continue;
    for (int threads : {1, 0}) {
      if (options.threads >= 0 && threads != options.threads) continue;
      const pid_t child = fork();
      if (child == 0) std::_Exit(Run(options, depth, threads));
      int status = 0;
      waitpid(child, &status, 0);
      if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) ++failures;
    }
  }
  return failures == 0 ? 0 : 1;
}
