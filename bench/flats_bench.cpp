// flats_bench.cpp -- the light show's load on the rasterizer: 71 additive 200 x 200 flats with
// bilinear 256 x 256 textures on a 640 x 480 R5G6B5 target with Z, cleared every frame.
#include "d3d/raster.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

namespace {

// Measures how fast the rasterizer draws a synthetic frame like that of the light show. Scene
// builds the textures, render state and quads once, and Flats then times Scene::Frame on one
// thread and on all. The 71 flats stand for 70 lights and the logo. Positions come from a fixed
// seed, so runs draw the same quads and can be compared.
constexpr int kWidth = 640, kHeight = 480, kFlats = 71, kTextures = 9, kTexSize = 256;

// Lens-flare-like art: a small hot core, a faint wide falloff and a thin ring, each in a hue.
std::vector<uint16_t> GlowTexture(int n) {
  std::vector<uint16_t> texels(kTexSize * kTexSize);
  // The sines are shifted into 0 to 1, and the three offsets give each texture number its own
  // colour mix.
  const double hue[3] = {0.5 + 0.5 * std::sin(n), 0.5 + 0.5 * std::sin(n + 2.1),
                         0.5 + 0.5 * std::sin(n + 4.2)};
  for (int y = 0; y < kTexSize; ++y) {
    for (int x = 0; x < kTexSize; ++x) {
      // 127.5 is the middle of texels 0 to 255, so the glow is symmetric. r is close to 1 at the
      // middle of an edge and about 1.4 in the corners.
      const double dx = x - 127.5, dy = y - 127.5, r = std::sqrt(dx * dx + dy * dy) / 128.0;
      // The terms are core, falloff and ring; the ring peaks at r = 0.6, about 77 texels from the
      // centre. Near the centre the sum exceeds 1, hence the clamp to 255 below.
      const double v = std::exp(-r * r * 40.0) + 0.15 * std::exp(-r * 3.0) +
                       0.2 * std::exp(-std::pow((r - 0.6) * 40.0, 2));
      int c[3];
      for (int k = 0; k < 3; ++k) c[k] = std::min(255, int(255.0 * v * (0.4 + 0.6 * hue[k])));
      // Packs 5, 6 and 5 bits: 255 in all three channels gives 31, 63 and 31, which is 0xFFFF.
      texels[y * kTexSize + x] = uint16_t((c[0] >> 3) << 11 | (c[1] >> 2) << 5 | c[2] >> 3);
    }
  }
  return texels;
}

struct Scene {
  std::vector<uint16_t> color = std::vector<uint16_t>(kWidth * kHeight);
  std::vector<uint16_t> depth = std::vector<uint16_t>(kWidth * kHeight);
  raster::Texture textures[kTextures];
  raster::RenderState state;
  D3DTLVERTEX quads[kFlats][4];
  int64_t fragments = 0;  // pixels covered per frame

  Scene() {
    for (int i = 0; i < kTextures; ++i) {
      const std::vector<uint16_t> t = GlowTexture(i);
      textures[i].Load(t.data(), kTexSize * 2, kTexSize, kTexSize, raster::Format::R5G6B5);
    }
    // The state the 3D layer leaves after start-up, then blend mode 3.
    state.ditherEnable = TRUE;
    state.specularEnable = TRUE;
    state.stage0.colorArg2 = D3DTA_DIFFUSE;
    state.stage0.alphaOp = D3DTOP_MODULATE;
    state.stage0.alphaArg2 = D3DTA_DIFFUSE;
    state.stage0.magFilter = D3DTFG_LINEAR;
    state.stage0.minFilter = D3DTFN_LINEAR;
    state.alphaBlendEnable = TRUE;
    state.srcBlend = D3DBLEND_SRCALPHA;
    state.destBlend = D3DBLEND_ONE;
    state.viewport = {0, 0, kWidth, kHeight, 0.0f, 1.0f};

    uint32_t seed = 12345;
    auto random = [&] {
      // Unsigned overflow wraps by definition, so the sequence is the same on every machine.
      // Fifteen bits of the state are scaled to 0 to 1, both ends included.
      seed = seed * 1103515245u + 12345u;
      return double((seed >> 16) & 0x7FFF) / 32767.0;
    };
    for (auto& q : quads) {
      const float x = float(random() * kWidth), y = float(random() * kHeight);
      // Half-size and opacity cover the ranges of LightShowFrame's flicker: 95.8 to 100, and 0.86
      // to 1, which as alpha is 219 to 255.
      const float h = float(95.8 + random() * 4.2), l = x - h, t = y - h, r = x + h, b = y + h;
      const D3DCOLOR c = D3DCOLOR(int((0.86 + random() * 0.14) * 255) << 24 | 0xFFFFFF);
      // Corners run bottom left, top left, bottom right, top right, each with its texture
      // coordinates. The index list in Frame depends on this order: its two triangles share the
      // edge between corners 1 and 2.
      const float corner[4][4] = {{l, b, 0, 1}, {l, t, 0, 0}, {r, b, 1, 1}, {r, t, 1, 0}};
      for (int k = 0; k < 4; ++k)
        q[k] = {{corner[k][0]}, {corner[k][1]}, {0.0f},        {0.99f}, {c},
                {0xFF000000},   {corner[k][2]}, {corner[k][3]}};
      auto span = [](float lo, float hi, int limit) {
        // Counts the pixels between the rounded-up edges, cut to the target: from -20.5 to 179.5
        // it gives 180 - 0 = 180. A span wholly outside gives 0.
        return std::max(0, std::min(int(std::ceil(hi)), limit) - std::max(int(std::ceil(lo)), 0));
      };
      // Pixels under several flats count once for each flat, as each is blended again.
      fragments += int64_t(span(l, r, kWidth)) * span(t, b, kHeight);
    }
  }

  void Frame(raster::Rasterizer& r, int frame) {
    static const WORD indices[6] = {0, 1, 2, 1, 3, 2};
    r.Clear(D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0, nullptr, state.viewport, 0, 1.0f);
    for (int i = 0; i < kFlats; ++i) {
      // Shifting by the frame number gives each quad another texture in the next frame, and
      // neighbouring draws always differ in texture.
      state.stage0.texture = &textures[(i + frame) % kTextures];
      r.Draw(state, D3DPT_TRIANGLELIST, quads[i], 4, indices, 6);
    }
    r.Flush();
  }
};

void Flats(benchmark::State& st) {
  // Static, so the textures and quads are built once and reused by later calls, outside the timed
  // loop.
  static Scene scene;
  raster::Rasterizer r;
  r.SetThreads(int(st.range(0)));
  // The pitch is in bytes: two per pixel, 1280 per row.
  raster::ColorBuffer color{scene.color.data(), kWidth * 2, kWidth, kHeight, raster::Format::R5G6B5};
  raster::DepthBuffer depth{scene.depth.data(), kWidth * 2, kWidth, kHeight};
  r.SetTarget(color, &depth);
  int frame = 0;
  for (auto _ : st) scene.Frame(r, frame++);
  // kIsRate divides the total by the measured time.
  st.counters["fps"] = benchmark::Counter(double(frame), benchmark::Counter::kIsRate);
  st.counters["fragments/s"] =
      benchmark::Counter(double(frame) * double(scene.fragments), benchmark::Counter::kIsRate);
  st.counters["threads"] = r.Threads();
}

std::string CpuModel() {
  std::ifstream in("/proc/cpuinfo");
  for (std::string line; std::getline(in, line);)
    if (line.rfind("model name", 0) == 0) return line.substr(line.find(':') + 2);
  return "unknown";
}

// The widest vector instructions the span functions can use on this machine.
std::string VectorIsa() {
  // Tested from widest to narrowest; AVX-512 is reported only when both extensions are present.
  if (__builtin_cpu_supports("avx512bw") && __builtin_cpu_supports("avx512vl")) return "AVX-512";
  if (__builtin_cpu_supports("avx2")) return "AVX2";
  return "SSE2";
}

}  // namespace

// Real time is used because the main thread's CPU time would leave out the work of other threads.
BENCHMARK(Flats)->Arg(1)->Arg(0)->ArgName("threads(0=all)")->UseRealTime()->Unit(benchmark::kMillisecond);

int main(int argc, char** argv) {
  benchmark::AddCustomContext("cpu_model", CpuModel());
  benchmark::AddCustomContext("hardware_threads", std::to_string(std::thread::hardware_concurrency()));
  benchmark::AddCustomContext("vector_isa", VectorIsa());
  benchmark::AddCustomContext("compiler", "GCC " __VERSION__);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
