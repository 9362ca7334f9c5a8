// sphere_bench.cpp -- the transform-and-light path on the headless host: a textured sphere of
// 20 rings (1600 triangles), lit by four lights (directional, two points, spot) with specular,
// turning in front of the camera at 640 x 480, cleared every frame: frames and triangles per
// second, at 16 and 32 bits, on one rasterizer thread and on all.
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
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

// The first "model name" line stands for the whole machine. Adding 2 to the colon's position steps
// over the colon and the blank after it. If the file cannot be opened, the loop ends at once and
// the fallback is returned.
std::string CpuName() {
  std::ifstream info("/proc/cpuinfo");
  std::string line;
  while (std::getline(info, line))
    if (line.rfind("model name", 0) == 0) return line.substr(line.find(':') + 2);
  return "unknown CPU";
}

// A 256 x 256 texture of 16 x 16 squares in two colours.
int CheckerTexture() {
  const int sprite = zo4D::CreateTexture(256, 256);
  IDirectDrawSurface7* surface = zoDraw::SpriteTable[sprite].surface;
  DDSURFACEDESC2 desc = {};
  desc.dwSize = sizeof desc;
  // Without a lock the sprite number is still returned, so the run goes on with a texture that has
  // no pattern.
  if (surface == nullptr || FAILED(surface->Lock(nullptr, &desc, DDLOCK_WAIT, nullptr))) return sprite;
  // The pixel size is read from the locked surface, not taken from the screen depth, so the writes
  // below fit the format the texture really has.
  const DWORD bits = desc.ddpfPixelFormat.dwRGBBitCount;
  for (DWORD y = 0; y < desc.dwHeight; ++y) {
    BYTE* row = static_cast<BYTE*>(desc.lpSurface) + y * desc.lPitch;
    for (DWORD x = 0; x < desc.dwWidth; ++x) {
      // The squares alternate by parity: x = 20, y = 5 gives 1 ^ 0 = 1, a light pixel, and x = 20,
      // y = 20 gives 1 ^ 1 = 0, a dark one.
      const bool light = ((x / 16) ^ (y / 16)) & 1;
      if (bits == 16)
        reinterpret_cast<WORD*>(row)[x] = light ? 0xFFDF : 0x4A69;
      else
        reinterpret_cast<DWORD*>(row)[x] = light ? 0xFFF8F0E8 : 0xFF484C50;
    }
  }
  surface->Unlock(nullptr);
  return sprite;
}

// One configuration in a fresh process, set up as a program on the library would be.
int Run(int depth, int threads) {
  pt::UseAudioOutput(pt::AudioOutput::Capture);
  pt::SetRasterizerThreads(threads);
  AppInstance = GetModuleHandleA(nullptr);
  WNDCLASSA wc = {};
  wc.lpfnWndProc = DefWindowProcA;
  wc.lpszClassName = "DEFAULT";
  RegisterClassA(&wc);
  FullScreen = 1;
  MainWindow = CreateWindowExA(0, "DEFAULT", "sphere", WS_POPUP | WS_SYSMENU, 0, 0, 640, 480, nullptr, nullptr,
                               nullptr, nullptr);
  ShowWindow(MainWindow, SW_SHOW);
  zoDraw::SetDepth(depth, 0, 0);
  if (!zoDraw::Screen(640, 480, 1)) {
    std::printf("%2d bits: the display could not be set up\n", depth);
    return 1;
  }
  zoDraw::SetVSync(0);

  const int sphere = zo4D::Primitive::Sphere(20, 4.0f, 4.0f, 4.0f, 1);
  zo4D::SetObjectTexture(sphere, CheckerTexture());
  zo4D::SetMaterialSpecular(sphere, 0.6f, 0.6f, 0.6f);
  zo4D::SetMaterialPower(sphere, 16.0f);
  zo4D::Device->SetMaterial(&zo4D::RenderTable[sphere].material);
  // The index ties these lights to the three tables below: 0 is the directional light, which needs
  // only its direction, 1 and 2 are the points and 3 is the spot.
  const int lights[4] = {zo4D::Light::Create(1), zo4D::Light::Create(3), zo4D::Light::Create(3),
                         zo4D::Light::Create(2)};
  const D3DVECTOR at[4] = {{{0}, {0}, {0}}, {{-4}, {3}, {-3}}, {{4}, {-2}, {-3}}, {{0}, {5}, {-4}}};
  const D3DVECTOR towards[4] = {{{0.5f}, {-0.5f}, {1}}, {{0}, {0}, {1}}, {{0}, {0}, {1}}, {{0}, {-1}, {1}}};
  const float colours[4][3] = {{0.5f, 0.5f, 0.5f}, {1.0f, 0.4f, 0.2f}, {0.2f, 0.5f, 1.0f}, {1.0f, 1.0f, 0.6f}};
  for (int i = 0; i < 4; ++i) {
    D3DLIGHT7& light = zo4D::DeviceLightTable[lights[i]].light;
    light.dvPosition = at[i];
    light.dvDirection = towards[i];
    light.dcvSpecular = {{1}, {1}, {1}, {0}};
    // The inner and outer cone angles in radians matter to the spot alone; the other kinds ignore
    // them.
    light.dvTheta = 0.4f;
    light.dvPhi = 0.9f;
    zo4D::Light::SetColor(lights[i], colours[i][0], colours[i][1], colours[i][2]);
    zo4D::Light::Apply(lights[i]);
  }

  // The camera 7 back, turning round the sphere: each frame a new view.
  int frames = 0;
  auto frame = [&] {
    const float angle = 0.02f * static_cast<float>(frames);
    // ApplyView resets this matrix to identity once the device has it, so the cells not written
    // here are already right and the turn comes from the angle alone. At 0.02 radians a frame, a
    // full turn takes about 314 frames.
    D3DMATRIX& view = zo4D::RenderTable[0].matrix;
    view._11 = std::cos(angle);
    view._13 = -std::sin(angle);
    view._31 = std::sin(angle);
    view._33 = std::cos(angle);
    view._43 = 7.0f;
    zo4D::ApplyView();
    zo4D::BeginScene();
    zo4D::Clear();
    zo4D::Draw(sphere, 1);
    // Nothing is flipped or presented after the scene, so the rate measures clearing and drawing
    // only.
    zo4D::EndScene();
    ++frames;
  };
  // One frame is drawn before the clock starts, which keeps first-use costs out of the result; the
  // counter then goes back to zero.
  frame();

  constexpr double Seconds = 3.0;
  frames = 0;
  const Clock::time_point loop = Clock::now();
  double elapsed = 0.0;
  // The clock is read after each whole frame, so the loop overruns slightly; the rates divide by
  // the real elapsed time, not by Seconds.
  while (elapsed < Seconds) {
    frame();
    elapsed = std::chrono::duration<double>(Clock::now() - loop).count();
  }
  // Three indices make a triangle: 4800 indices give 1600.
  const double triangles = zo4D::RenderTable[sphere].indexCount / 3.0;
  std::printf("%2d bits, %-11s  %7.1f frames/s  %9.0f triangles/s\n", depth, threads == 1 ? "1 thread" : "all threads",
              frames / elapsed, frames * triangles / elapsed);
  // The child leaves through _Exit, which does not flush stdio, so without this the line would be
  // lost when output goes to a pipe.
  std::fflush(stdout);
  return 0;
}

}  // namespace

int main() {
  setenv("ZO_HOST", "headless", 1);
  std::printf("lit, textured sphere, 20 rings (1600 triangles), 4 lights with specular, 640 x 480, cleared each frame\n");
  std::printf("measured on: %s, %u hardware threads\n", CpuName().c_str(), std::thread::hardware_concurrency());
  // Text still buffered at the fork would be copied into each child and printed again by its own
  // flush.
  std::fflush(stdout);
  int failures = 0;
  for (int depth : {16, 32}) {
    for (int threads : {1, 0}) {
      const pid_t child = fork();
      if (child == 0) std::_Exit(Run(depth, threads));
      int status = 0;
      waitpid(child, &status, 0);
      // A child killed by a signal counts as a failure too, and the remaining configurations still
      // run.
      if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) ++failures;
    }
  }
  return failures == 0 ? 0 : 1;
}
