// present_bench.cpp -- presentation's conversion and scaling step: a 640 x 480 R5G6B5 virtual screen
// to a 1920 x 1080 full-screen window and to a 152 x 112 preview, in milliseconds per frame.
#include "ddraw/frame.h"

#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstdio>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

namespace {

// A screen with detail in it (a gradient), so the scaler cannot take a uniform-colour shortcut.
struct Screen {
  Screen() : memory(ddraw::PitchFor(ddraw::Format::R5G6B5, 640) * 480) {
    view = ddraw::PixelView{memory.data(), 640, 480, ddraw::PitchFor(ddraw::Format::R5G6B5, 640),
                            ddraw::Format::R5G6B5};
    for (int y = 0; y < 480; ++y) {
      auto* row = reinterpret_cast<uint16_t*>(memory.data() + y * view.pitch);
      for (int x = 0; x < 640; ++x)
        row[x] = static_cast<uint16_t>((x / 20) << 11 | (y / 8) << 5 | ((x + y) & 31));
    }
  }
  std::vector<uint8_t> memory;
  ddraw::PixelView view;
};

void Scale(benchmark::State& state, int width, int height) {
  Screen screen;
  ddraw::Frame frame;
  for (auto _ : state) {
    ddraw::ScaleFrame(screen.view, width, height, &frame);
    benchmark::DoNotOptimize(frame.pixels.data());
    benchmark::ClobberMemory();
  }
}

void FullScreen1920x1080(benchmark::State& state) {
  Scale(state, 1920, 1080);
}
void Preview152x112(benchmark::State& state) {
  Scale(state, 152, 112);
}

BENCHMARK(FullScreen1920x1080)->Unit(benchmark::kMillisecond);
BENCHMARK(Preview152x112)->Unit(benchmark::kMillisecond);

std::string CpuName() {
  std::ifstream info("/proc/cpuinfo");
  std::string line;
  while (std::getline(info, line))
    if (line.rfind("model name", 0) == 0) return line.substr(line.find(':') + 2);
  return "unknown CPU";
}

}  // namespace

int main(int argc, char** argv) {
  std::printf("Measured on: %s, %u hardware threads, pixman %s (one thread, bilinear scaling)\n",
              CpuName().c_str(), std::thread::hardware_concurrency(), pixman_version_string());
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
