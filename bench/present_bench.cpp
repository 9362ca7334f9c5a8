// present_bench.cpp -- presentation of a 640 x 480 R5G6B5 virtual screen: what the client does per
// frame (the frame handed over at its own size, as the headless desktop keeps it and as the X11
// host copies it into shared memory), and the scaling that now happens elsewhere (on the X server,
// or when the headless desktop is captured) to a 1920 x 1080 full screen and a 152 x 112 preview.
#include "ddraw/frame.h"
#include "host/headless/picture.h"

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

host::Image ImageOf(const Screen& screen) {
  return host::Image{screen.memory.data(), 640, 480, screen.view.pitch, host::PixelFormat::R5G6B5};
}

// The client's whole share of a presented frame.
void HandOver(benchmark::State& state) {
  Screen screen;
  host::Picture picture;
  for (auto _ : state) {
    picture.Keep(ImageOf(screen), host::Rect{240, 0, 1440, 1080}, host::Filter::Bilinear);
    benchmark::DoNotOptimize(picture.bytes.data());
    benchmark::ClobberMemory();
  }
}

// What the server now does instead: conversion and scaling into the window, bars left alone.
void Scale(benchmark::State& state, int width, int height, host::Filter filter) {
  Screen screen;
  host::Picture picture;
  const RECT fit = ddraw::FitInside(640, 480, width, height);
  picture.Keep(ImageOf(screen), host::Rect{fit.left, fit.top, fit.right - fit.left, fit.bottom - fit.top},
               filter);
  std::vector<uint32_t> frame(static_cast<size_t>(width) * height);
  for (auto _ : state) {
    picture.Draw(frame.data(), width, height, 0, 0, host::Rect{0, 0, width, height});
    benchmark::DoNotOptimize(frame.data());
    benchmark::ClobberMemory();
  }
}

void ClientHandOver640x480(benchmark::State& state) {
  HandOver(state);
}
void ElsewhereBilinear1920x1080(benchmark::State& state) {
  Scale(state, 1920, 1080, host::Filter::Bilinear);
}
void ElsewhereNearest1920x1080(benchmark::State& state) {
  Scale(state, 1920, 1080, host::Filter::Nearest);
}
void ElsewhereBilinearPreview152x112(benchmark::State& state) {
  Scale(state, 152, 112, host::Filter::Bilinear);
}

BENCHMARK(ClientHandOver640x480)->Unit(benchmark::kMillisecond);
BENCHMARK(ElsewhereBilinear1920x1080)->Unit(benchmark::kMillisecond);
BENCHMARK(ElsewhereNearest1920x1080)->Unit(benchmark::kMillisecond);
BENCHMARK(ElsewhereBilinearPreview152x112)->Unit(benchmark::kMillisecond);

std::string CpuName() {
  std::ifstream info("/proc/cpuinfo");
  std::string line;
  while (std::getline(info, line))
    if (line.rfind("model name", 0) == 0) return line.substr(line.find(':') + 2);
  return "unknown CPU";
}

}  // namespace

int main(int argc, char** argv) {
  std::printf("Measured on: %s, %u hardware threads, pixman %s (one thread)\n", CpuName().c_str(),
              std::thread::hardware_concurrency(), pixman_version_string());
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
