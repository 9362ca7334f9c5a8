// pixel_effects_bench.cpp -- the heaviest software pixel operations on a 640 x 480 5-6-5 back
// buffer, one thread: a rotated, zoomed 256 x 256 sprite filling the screen, the additive blend
// of a 256 x 256 sprite, and fire over the whole screen, in megapixels per second.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <thread>

#include "draw/zo_draw.h"
#include "platform/testing.h"
#include "system/zo_system.h"

namespace pt = platform::testing;

namespace {

int Sprite = 0;

std::string CpuName() {
  std::ifstream info("/proc/cpuinfo");
  std::string line;
  while (std::getline(info, line))
    if (line.rfind("model name", 0) == 0) return line.substr(line.find(':') + 2);
  return "unknown CPU";
}

// The display as the program sets it up, and a 256 x 256 sprite with detail in every pixel.
bool Start() {
  pt::UseAudioOutput(pt::AudioOutput::Capture);
  AppInstance = GetModuleHandleA(nullptr);
  WNDCLASSA wc = {};
  wc.lpfnWndProc = DefWindowProcA;
  wc.lpszClassName = "DEFAULT";
  RegisterClassA(&wc);
  FullScreen = 1;
  MainWindow =
      CreateWindowExA(0, "DEFAULT", "bench", WS_POPUP, 0, 0, 640, 480, nullptr, nullptr, nullptr, nullptr);
  ShowWindow(MainWindow, SW_SHOW);
  zoDraw::SetDepth(16, 0, 0);
  if (!zoDraw::Screen(640, 480, 1)) return false;
  Sprite = zoDraw::CreateObject(256, 256, SpriteSystem);
  DDSURFACEDESC2 desc;
  std::memset(&desc, 0, sizeof desc);
  desc.dwSize = sizeof desc;
  IDirectDrawSurface7* surface = zoDraw::SpriteTable[Sprite].surface;
  if (Sprite == 0 || surface->Lock(nullptr, &desc, DDLOCK_WAIT, nullptr) != DD_OK) return false;
  for (int y = 0; y < 256; ++y) {
    WORD* row = reinterpret_cast<WORD*>(static_cast<BYTE*>(desc.lpSurface) + y * desc.lPitch);
    for (int x = 0; x < 256; ++x)
      row[x] = static_cast<WORD>((x / 8) << 11 | (y / 4) << 5 | ((x + y) & 31) | 1);
  }
  surface->Unlock(nullptr);
  zoDraw::Clear();
  return true;
}

void SetPixels(benchmark::State& state, double pixels) {
  state.counters["Mpixel/s"] =
      benchmark::Counter(pixels / 1e6, benchmark::Counter::kIsIterationInvariantRate);
}

void RotateZoom640x480(benchmark::State& state) {
  int angle = 0;
  for (auto _ : state) {
    zoDraw::RotateZoom(0, 0, 640, 480, angle, 1.5f, Sprite, 0, 0, 256, 256);
    angle = (angle + 7) % 360;
  }
  SetPixels(state, 640.0 * 480.0);
}

void AddBlend256x256(benchmark::State& state) {
  for (auto _ : state) zoDraw::AddBlend(192, 112, Sprite, 0, 0, 256, 256);
  SetPixels(state, 256.0 * 256.0);
}

void Fire640x480(benchmark::State& state) {
  for (auto _ : state) {
    // Something to burn: the fire would otherwise settle on a uniform screen.
    state.PauseTiming();
    zoDraw::Put(192, 352, Sprite, 0, 0, 256, 128);
    state.ResumeTiming();
    zoDraw::Fire(0, 0, 640, 480);
  }
  SetPixels(state, 640.0 * 480.0);
}

BENCHMARK(RotateZoom640x480)->Unit(benchmark::kMillisecond);
BENCHMARK(AddBlend256x256)->Unit(benchmark::kMicrosecond);
BENCHMARK(Fire640x480)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  setenv("ZO_HOST", "headless", 1);
  std::printf("Measured on: %s, %u hardware threads (the operations run on one thread)\n", CpuName().c_str(),
              std::thread::hardware_concurrency());
  if (!Start()) {
    std::printf("the display could not be set up\n");
    return 1;
  }
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
