// raster_tests.cpp -- the software Direct3D device's rasterizer against the Direct3D 7 rules and
// the formulas of its states.
#include "d3d/raster.h"

#include <gtest/gtest.h>
#include <sched.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <vector>

namespace {

using raster::Format;

// Channels run from 0 to 255 and are doubles, so that an expected value such as 63.75 can be
// compared without rounding it first.
struct Rgb {
  double r, g, b;
};

// A colour target with a depth buffer, read back as 8-bit channels.
struct Canvas {
  // The colour store takes 4 bytes per pixel whatever the format. A 16-bit target fills just the
  // first half, because the pitch handed over is w times that format's pixel size, the same layout
  // Raw() reads. Depth starts at 0xFFFF, the farthest value.
  Canvas(int w, int h, Format f = Format::X8R8G8B8)
      : width(w), height(h), format(f), color(size_t(w) * h * 4), depth(size_t(w) * h, 0xFFFF) {
    bool ok = rasterizer.SetTarget(raster::ColorBuffer{color.data(), w * raster::BytesPerPixel(f), w, h, f},
                                   &depthBuffer());
    // EXPECT and not ASSERT: a fatal assertion returns from its function, which a constructor does
    // not allow.
    EXPECT_TRUE(ok);
  }
  // Returns a reference to a member, so the pointer given to SetTarget lives as long as the
  // canvas. The pitch is in bytes, hence width * 2 for 16-bit depth values.
  raster::DepthBuffer& depthBuffer() {
    depthInfo = {depth.data(), width * 2, width, height};
    return depthInfo;
  }
  // No rectangles means the whole viewport, here the whole target. The tests read the pixel memory
  // directly, so the work has to be flushed before a pixel is looked at.
  void Clear(D3DCOLOR c, float z = 1.0f) {
    rasterizer.Clear(D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0, nullptr, Viewport(), c, z);
    rasterizer.Flush();
  }
  D3DVIEWPORT7 Viewport() const { return {0, 0, DWORD(width), DWORD(height), 0.0f, 1.0f}; }
  // The pixel as stored, with the bytes beyond its size left at zero. On X8R8G8B8 the unused top
  // byte is part of the result, so tests that compare it with values like 0x102030 also require
  // that byte to stay zero.
  uint32_t Raw(int x, int y) const {
    uint32_t v = 0;
    std::memcpy(&v, color.data() + (size_t(y) * width + x) * raster::BytesPerPixel(format),
                raster::BytesPerPixel(format));
    return v;
  }
  Rgb At(int x, int y) const {
    const uint32_t p = Raw(x, y);
    // Repeats the top bits in the low ones so that full intensity stays full: 31 in 5 bits gives
    // 248 | 7 = 255, and 63 in 6 bits gives 252 | 3 = 255.
    auto widen = [](uint32_t v, int bits) {
      return double(bits == 5 ? (v << 3 | v >> 2) : (v << 2 | v >> 4));
    };
    switch (format) {
      case Format::R5G6B5:
        return {widen(p >> 11, 5), widen((p >> 5) & 63, 6), widen(p & 31, 5)};
      case Format::X1R5G5B5:
        // Red needs a mask here, unlike in R5G6B5, because bit 15 is the unused bit and would
        // otherwise end up in the red value.
        return {widen((p >> 10) & 31, 5), widen((p >> 5) & 31, 5), widen(p & 31, 5)};
      default:
        return {double((p >> 16) & 255), double((p >> 8) & 255), double(p & 255)};
    }
  }
  uint16_t Z(int x, int y) const { return depth[size_t(y) * width + x]; }
  // Relies on a target cleared to 0. A pixel that was drawn black looks the same as one never
  // drawn, so tests using this draw with a colour other than 0.
  bool Touched(int x, int y) const { return Raw(x, y) != 0; }

  int width, height;
  Format format;
  std::vector<uint8_t> color;
  std::vector<uint16_t> depth;
  raster::DepthBuffer depthInfo;
  // Declared last and so destroyed first, while the colour and depth memory it was pointed at
  // still exists.
  raster::Rasterizer rasterizer;
};

// The third argument is the colour, not the depth: V(0, 8, 1) is a vertex of colour 0x00000001 at
// z = 0. The specular colour is black, so switching specular on adds nothing unless a test sets
// it, and equal rhw values make texture coordinates run linearly on the screen.
D3DTLVERTEX V(float x, float y, D3DCOLOR c = 0xFFFFFFFF, float u = 0, float v = 0, float z = 0,
              float rhw = 1) {
  D3DTLVERTEX t{};
  t.sx = x;
  t.sy = y;
  t.sz = z;
  t.rhw = rhw;
  t.color = c;
  t.specular = 0xFF000000;
  t.tu = u;
  t.tv = v;
  return t;
}

// A quad as the 3D layer's flats are laid out: bottom-left, top-left, bottom-right, top-right.
// The right corners' depth is z + zRise.
void Quad(raster::Rasterizer& r, const raster::RenderState& s, float l, float t, float rt, float b,
          D3DCOLOR c, float z = 0.0f, float u1 = 1.0f, float v1 = 1.0f, float zRise = 0.0f) {
  const D3DTLVERTEX v[4] = {V(l, b, c, 0, v1, z), V(l, t, c, 0, 0, z), V(rt, b, c, u1, v1, z + zRise),
                            V(rt, t, c, u1, 0, z + zRise)};
  // Both triangles, 0-1-2 and 1-3-2, turn clockwise on the screen, so culling counter-clockwise
  // faces keeps the whole quad. They share the diagonal from top left to bottom right, which must
  // not be drawn twice or left open.
  static const WORD indices[6] = {0, 1, 2, 1, 3, 2};
  r.Draw(s, D3DPT_TRIANGLELIST, v, 4, indices, 6);
  // Flushing here lets callers read pixels as soon as Quad returns.
  r.Flush();
}

// Diffuse colour and alpha only.
raster::RenderState Plain() {
  // What is not set here keeps the default of RenderState, among them culling and the depth
  // function, so tests built on this state depend on those defaults as well.
  raster::RenderState s;
  s.stage0.colorOp = D3DTOP_SELECTARG1;
  s.stage0.colorArg1 = D3DTA_DIFFUSE;
  s.stage0.alphaArg1 = D3DTA_DIFFUSE;
  return s;
}

// Additive ONE + ONE of the diffuse colour, no depth: shows how often each pixel was drawn.
raster::RenderState Counting() {
  // Depth testing and culling are off so that neither can hide a second draw. With colour
  // 0x00000001 the pixel's value is the number of draws; with 0x40 a pixel drawn twice reads 0x80.
  raster::RenderState s = Plain();
  s.zEnable = D3DZB_FALSE;
  s.cullMode = D3DCULL_NONE;
  s.alphaBlendEnable = TRUE;
  s.srcBlend = D3DBLEND_ONE;
  s.destBlend = D3DBLEND_ONE;
  return s;
}

// The state the 3D layer sets at start-up: texture times vertex colour and alpha, bilinear.
raster::RenderState LayerDefault(const raster::Texture* t) {
  // The colour operation and both first arguments are left at their defaults, and the product of
  // texture and vertex colour depends on them. The texture pointer may be null, which one of the
  // stage tests uses.
  raster::RenderState s;
  s.ditherEnable = TRUE;
  s.specularEnable = TRUE;
  s.stage0.texture = t;
  s.stage0.colorArg2 = D3DTA_DIFFUSE;
  s.stage0.alphaOp = D3DTOP_MODULATE;
  s.stage0.alphaArg2 = D3DTA_DIFFUSE;
  s.stage0.magFilter = D3DTFG_LINEAR;
  s.stage0.minFilter = D3DTFN_LINEAR;
  return s;
}

// Every texel is the same, so neither the filter nor the texture coordinates can change the
// sampled value; a test using it sees the stage and blending arithmetic alone.
raster::Texture Solid(uint32_t argb, int size = 8) {
  std::vector<uint32_t> texels(size_t(size) * size, argb);
  raster::Texture t;
  EXPECT_TRUE(t.Load(texels.data(), size * 4, size, size, Format::A8R8G8B8));
  return t;
}

// --- Blending -------------------------------------------------------------------------------------

struct BlendCase {
  const char* name;
  BOOL enable;
  D3DBLEND src, dest;
  // A plain function pointer, which the lambdas of the table convert to because they capture
  // nothing. Results may exceed 1, as in the additive mode, so the caller clamps them.
  double (*formula)(double s, double d, double a);  // channels and alpha in 0..1
};

const BlendCase kBlendModes[] = {
    {"1 opaque", FALSE, D3DBLEND_ONE, D3DBLEND_ZERO, [](double s, double, double) { return s; }},
    {"2 translucent", TRUE, D3DBLEND_SRCALPHA, D3DBLEND_INVSRCALPHA,
     [](double s, double d, double a) { return s * a + d * (1 - a); }},
    {"3 additive", TRUE, D3DBLEND_SRCALPHA, D3DBLEND_ONE,
     [](double s, double d, double a) { return s * a + d; }},
    {"4 darken", TRUE, D3DBLEND_ZERO, D3DBLEND_INVSRCALPHA,
     [](double, double d, double a) { return d * (1 - a); }},
    {"5 invert", TRUE, D3DBLEND_INVDESTCOLOR, D3DBLEND_ZERO,
     [](double s, double d, double) { return s * (1 - d); }},
    {"6 multiply", TRUE, D3DBLEND_DESTCOLOR, D3DBLEND_SRCALPHA,
     [](double s, double d, double a) { return s * d + d * a; }},
};

struct TargetCase {
  Format format;
  BOOL dither;
  // A 5-bit channel has steps of 255 / 31, about 8.2. Without dithering the error is about half a
  // step, with it up to a whole one, and rounding comes on top.
  double pixelTolerance;  // per pixel, 8-bit units: a quantisation step for dithered 16-bit targets
  // The undithered 16-bit row gets the same value here as per pixel: in a quad of one colour each
  // pixel has the same error, so the mean does not shrink it.
  double meanTolerance;   // mean over the quad: dithering averages the steps out
};

// The light test below picks entries 0 and 2 by index, so a new row belongs at the end.
const TargetCase kTargets[] = {
    {Format::X8R8G8B8, FALSE, 2.0, 1.0},
    {Format::R5G6B5, FALSE, 5.5, 5.5},
    {Format::R5G6B5, TRUE, 9.5, 1.5},
    {Format::X1R5G5B5, TRUE, 9.5, 1.5},
};

TEST(RasterBlend, EachModeMatchesItsFormula) {
  const Rgb src = {60, 170, 240}, dst = {200, 100, 40};
  const double alpha = 0.6;
  // An opaque texture under a white vertex colour: the stage's colour is src itself and its alpha
  // comes from the vertex alone.
  const raster::Texture texture =
      Solid(0xFF000000u | uint32_t(src.r) << 16 | uint32_t(src.g) << 8 | uint32_t(src.b));
  // Flat quads and quads whose depth changes along the rows take different span functions.
  for (const TargetCase& target : kTargets) {
    for (const BlendCase& mode : kBlendModes) {
      for (float zRise : {0.0f, 0.5f}) {
        SCOPED_TRACE(std::string(mode.name) + " on format " + std::to_string(int(target.format)) +
                     (target.dither ? " dithered" : "") + (zRise != 0 ? " sloped" : ""));
        Canvas c(24, 24, target.format);
        c.Clear(D3DRGB(dst.r / 255, dst.g / 255, dst.b / 255));
        // Read back instead of using dst, since both D3DRGB's truncation and the 16-bit formats
        // change the value the blend starts from.
        const Rgb before = c.At(0, 0);
        raster::RenderState s = LayerDefault(&texture);
        s.ditherEnable = target.dither;
        s.alphaBlendEnable = mode.enable;
        s.srcBlend = mode.src;
        s.destBlend = mode.dest;
        Quad(c.rasterizer, s, 4, 4, 20, 20, D3DRGBA(1, 1, 1, alpha), 0.0f, 1.0f, 1.0f, zRise);
        // The destination is what the target held, after its own quantisation.
        auto expect = [&](double sv, double dv) {
          // D3DRGBA cuts alpha down to a whole 8-bit value, so the formula gets the same cut. With
          // 153 / 255 = 0.6, translucent red over a stored 200 gives 60 * 0.6 + 200 * 0.4 = 116.
          return std::clamp(mode.formula(sv / 255, dv / 255, std::floor(alpha * 255) / 255), 0.0, 1.0) * 255;
        };
        const Rgb want = {expect(src.r, before.r), expect(src.g, before.g), expect(src.b, before.b)};
        Rgb sum = {0, 0, 0};
        // The edges at 4 and 20 run through pixel centres; the left and top ones are in, the right
        // and bottom ones out. That leaves 16 x 16 = 256 pixels, the divisor of the means below.
        for (int y = 4; y < 20; ++y) {
          for (int x = 4; x < 20; ++x) {
            const Rgb got = c.At(x, y);
            EXPECT_NEAR(got.r, want.r, target.pixelTolerance);
            EXPECT_NEAR(got.g, want.g, target.pixelTolerance);
            EXPECT_NEAR(got.b, want.b, target.pixelTolerance);
            sum = {sum.r + got.r, sum.g + got.g, sum.b + got.b};
          }
        }
        EXPECT_NEAR(sum.r / 256, want.r, target.meanTolerance);
        EXPECT_NEAR(sum.g / 256, want.g, target.meanTolerance);
        EXPECT_NEAR(sum.b / 256, want.b, target.meanTolerance);
        EXPECT_EQ(c.Raw(3, 3), c.Raw(0, 0));  // outside the quad the target is untouched
      }
    }
  }
}

// A 200 x 200 light over black in the light show's state: the texture scaled bilinearly, times
// the alpha (the vertex alpha, and the texture's own where it has one). Tolerance per pixel and
// channel: 1.5 on 32-bit targets (8-bit filter weights and rounding), 2.5 with texture alpha (two
// filtered values multiplied), one 5-bit step plus 1.5 on dithered R5G6B5; 0.5 for the mean error.
TEST(RasterBlend, AdditiveLightIsTheScaledTextureTimesAlpha) {
  // Each channel follows its own pattern in x and y, so swapped channels, swapped axes or a
  // shifted texel all show up as wrong values.
  const int size = 256;
  std::vector<uint32_t> texels(size * size);
  for (int y = 0; y < size; ++y)
    for (int x = 0; x < size; ++x)
      texels[y * size + x] = uint32_t((x + 3 * y) & 255) << 24 | uint32_t((x * 7 + y) & 255) << 16 |
                             uint32_t((x ^ y) & 255) << 8 |
                             uint32_t(int(127.5 + 127.5 * std::sin(x * 0.11) * std::cos(y * 0.07)));
  auto channel = [&](int x, int y, int shift) {
    // Masking wraps the coordinate and works because the size is a power of two. The right-most
    // column needs it: its filter reads texel 256, which is texel 0 again.
    return double((texels[(y & 255) * size + (x & 255)] >> shift) & 255);
  };
  // Fractional edges. With the size of 200, the first centres inside are at 21 and 11 and the last
  // at 220 and 210, which are the bounds of the loops below.
  const float left = 20.25f, top = 10.5f;
  const double alpha = 0.5;
  struct Case {
    TargetCase target;
    Format texture;
    double tolerance;
  } cases[] = {
      {kTargets[0], Format::X8R8G8B8, 1.5},
      {kTargets[2], Format::X8R8G8B8, 255.0 / 31 + 1.5},
      {kTargets[0], Format::A8R8G8B8, 2.5},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(testing::Message() << "target " << int(k.target.format) << " texture " << int(k.texture));
    raster::Texture texture;
    ASSERT_TRUE(texture.Load(texels.data(), size * 4, size, size, k.texture));
    // Both formats load the same texels, whose top byte varies. As X8R8G8B8 that byte must be
    // ignored and the texture counts as opaque, so the weight is then the vertex alpha alone.
    const bool textureAlpha = k.texture == Format::A8R8G8B8;
    Canvas c(240, 220, k.target.format);
    c.Clear(0);
    raster::RenderState s = LayerDefault(&texture);
    s.alphaBlendEnable = TRUE;
    s.srcBlend = D3DBLEND_SRCALPHA;
    s.destBlend = D3DBLEND_ONE;
    Quad(c.rasterizer, s, left, top, left + 200, top + 200, D3DRGBA(1, 1, 1, alpha));
    // The truncated vertex alpha: 0.5 * 255 = 127.5 becomes 127, so the weight is about 0.498 and
    // not 0.5.
    const double a = std::floor(alpha * 255) / 255;
    double error = 0;
    int count = 0;
    for (int y = 11; y <= 210; ++y) {
      for (int x = 21; x <= 220; ++x) {
        // Pixel centres lie on whole coordinates and texel centres on halves, hence the - 0.5. For
        // x = 21 this is 0.75 / 200 * 256 - 0.5 = 0.46: texel 0 with weight 0.54 and texel 1 with
        // 0.46.
        const double s0 = (x - left) / 200 * size - 0.5, t0 = (y - top) / 200 * size - 0.5;
        const int u = int(std::floor(s0)), v = int(std::floor(t0));
        const double fu = s0 - u, fv = t0 - v;
        auto filtered = [&](int shift) {
          const double upper = channel(u, v, shift) * (1 - fu) + channel(u + 1, v, shift) * fu;
          const double lower = channel(u, v + 1, shift) * (1 - fu) + channel(u + 1, v + 1, shift) * fu;
          return upper * (1 - fv) + lower * fv;
        };
        const double weight = a * (textureAlpha ? filtered(24) / 255 : 1.0);
        const Rgb got = c.At(x, y);
        // Blue first, so that index ch fits the shift 8 * ch in the packed texel.
        const double* gotChannel[3] = {&got.b, &got.g, &got.r};
        for (int ch = 0; ch < 3; ++ch) {
          const double want = filtered(8 * ch) * weight;
          // ASSERT stops at the first wrong pixel; a wrong filter would otherwise report up to
          // 120000 values for each case.
          ASSERT_NEAR(*gotChannel[ch], want, k.tolerance) << x << "," << y << " channel " << ch;
          error += *gotChannel[ch] - want;
          ++count;
        }
      }
    }
    // The error is summed with its sign, so a steady bias towards dark or bright is caught even
    // when each pixel stays within its tolerance.
    EXPECT_NEAR(error / count, 0.0, 0.5);
    // The pixels just beyond the left, right and bottom edges.
    EXPECT_FALSE(c.Touched(20, 11));
    EXPECT_FALSE(c.Touched(221, 11));
    EXPECT_FALSE(c.Touched(21, 211));
  }
}

// A texture whose sides are not powers of two (as the logo's), wrapped twice across a quad: each
// axis repeats by its own size. Same tolerances as above on a 32-bit target.
TEST(RasterBlend, AdditiveQuadWrapsTexturesOfAnySize) {
  // Red depends on x alone, green on y alone and blue on both, so a wrap by the wrong side's size
  // shows in at least one channel.
  const int width = 6, height = 5;
  std::vector<uint32_t> texels(width * height);
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x)
      texels[y * width + x] = 0xFF000000u | uint32_t(x * 40) << 16 | uint32_t(y * 50) << 8 | uint32_t((x + y) * 20);
  auto channel = [&](int x, int y, int shift) {
    // The remainder of a negative number is negative in C++, so the size is added and the
    // remainder taken again: -1 % 6 = -1, then 5. The left-most column does ask for texel -1, as
    // s0 is -0.5 there.
    const int u = ((x % width) + width) % width, v = ((y % height) + height) % height;
    return double((texels[v * width + u] >> shift) & 255);
  };
  raster::Texture texture;
  ASSERT_TRUE(texture.Load(texels.data(), width * 4, width, height, Format::X8R8G8B8));
  const float left = 3.0f, top = 2.0f, size = 60.0f;
  // Sharing the work among threads must not change where a row starts in the texture.
  for (int threads : {1, 3}) {
    Canvas c(70, 70);
    c.rasterizer.SetThreads(threads);
    c.Clear(0);
    raster::RenderState s = LayerDefault(&texture);
    s.alphaBlendEnable = TRUE;
    s.srcBlend = D3DBLEND_SRCALPHA;
    s.destBlend = D3DBLEND_ONE;
    // Coordinates up to 2 lay 12 texels over 60 pixels across and 10 down. At x = 33, s0 is 30 /
    // 60 * 12 - 0.5 = 5.5, half-way between texel 5 and texel 0 of the next repeat, so the seam is
    // filtered too.
    Quad(c.rasterizer, s, left, top, left + size, top + size, D3DRGBA(1, 1, 1, 1), 0.0f, 2.0f, 2.0f);
    for (int y = 2; y < 62; ++y) {
      for (int x = 3; x < 63; ++x) {
        const double s0 = (x - left) / size * 2 * width - 0.5, t0 = (y - top) / size * 2 * height - 0.5;
        const int u = int(std::floor(s0)), v = int(std::floor(t0));
        const double fu = s0 - u, fv = t0 - v;
        const Rgb got = c.At(x, y);
        const double* gotChannel[3] = {&got.b, &got.g, &got.r};
        for (int ch = 0; ch < 3; ++ch) {
          const double upper = channel(u, v, 8 * ch) * (1 - fu) + channel(u + 1, v, 8 * ch) * fu;
          const double lower = channel(u, v + 1, 8 * ch) * (1 - fu) + channel(u + 1, v + 1, 8 * ch) * fu;
          ASSERT_NEAR(*gotChannel[ch], upper * (1 - fv) + lower * fv, 1.5)
              << x << "," << y << " channel " << ch << " threads " << threads;
        }
      }
    }
  }
}

// --- Coverage -------------------------------------------------------------------------------------

TEST(RasterCoverage, PixelCentresAndTheTopLeftRule) {
  struct Case {
    float l, t, r, b;
    // Where nothing is covered the range is 0 to -1, which no pixel can satisfy.
    int x0, y0, x1, y1;  // covered pixels, inclusive
  } cases[] = {
      {1, 1, 3, 3, 1, 1, 2, 2},              // edges through centres: left and top in, right and bottom out
      {0.5f, 0.5f, 3.5f, 2.5f, 1, 1, 3, 2},  // half-way edges
      {0.51f, 0.49f, 3.49f, 2.51f, 1, 1, 3, 2},
      {2.2f, 2.2f, 2.8f, 2.8f, 0, 0, -1, -1},  // holds no centre: nothing
      {-5, -5, 2.0f, 1.0f, 0, 0, 1, 0},        // clipped at the target's edge
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(testing::Message() << k.l << "," << k.t << " - " << k.r << "," << k.b);
    Canvas c(8, 8);
    c.Clear(0);
    // Additive drawing also checks the diagonal between the quad's two triangles: a pixel both of
    // them claimed would read 0x80, one that neither claimed 0.
    Quad(c.rasterizer, Counting(), k.l, k.t, k.r, k.b, 0x00000040);
    for (int y = 0; y < 8; ++y)
      for (int x = 0; x < 8; ++x)
        EXPECT_EQ(c.Raw(x, y), (x >= k.x0 && x <= k.x1 && y >= k.y0 && y <= k.y1) ? 0x40u : 0u)
            << x << "," << y;
  }
}

// A mesh of triangles with shared, slanted edges through and between pixel centres: every pixel
// of the region is drawn exactly once.
TEST(RasterCoverage, ATiledRegionIsCoveredExactlyOnce) {
  const int cells = 4, step = 5, size = cells * step;
  D3DTLVERTEX grid[cells + 1][cells + 1];
  for (int j = 0; j <= cells; ++j) {
    for (int i = 0; i <= cells; ++i) {
      // The outer corners stay put, so the mesh as a whole remains the exact 20 x 20 square the
      // check expects.
      const bool inner = i > 0 && i < cells && j > 0 && j < cells;
      // Inner corners move off the grid, some onto exact pixel centres.
      const float dx = inner ? float((i * 7 + j * 3) % 5) * 0.5f - 1.0f : 0.0f;
      // Shifts stay within 1 pixel in x and about 0.6 in y against a step of 5. No triangle can
      // turn over or overlap its neighbour, without which "exactly once" would not hold.
      const float dy = inner ? float((i * 3 + j * 5) % 4) * 0.37f - 0.5f : 0.0f;
      grid[j][i] = V(float(i * step) + dx, float(j * step) + dy, 0x00000001);
    }
  }
  std::vector<D3DTLVERTEX> tris;
  for (int j = 0; j < cells; ++j) {
    for (int i = 0; i < cells; ++i) {
      const D3DTLVERTEX &a = grid[j][i], &b = grid[j][i + 1], &c = grid[j + 1][i], &d = grid[j + 1][i + 1];
      // The diagonal changes direction from cell to cell like a chessboard, so shared edges slant
      // both ways.
      if ((i + j) & 1)
        tris.insert(tris.end(), {a, b, d, a, d, c});
      else
        tris.insert(tris.end(), {a, b, c, b, d, c});
    }
  }
  for (int threads : {1, 3}) {
    // Four spare columns and rows to the right and below make drawing outside the region visible.
    Canvas c(size + 4, size + 4);
    c.rasterizer.SetThreads(threads);
    c.Clear(0);
    c.rasterizer.Draw(Counting(), D3DPT_TRIANGLELIST, tris.data(), DWORD(tris.size()), nullptr, 0);
    c.rasterizer.Flush();
    // A 2 means that two triangles both claimed a pixel on their shared edge, a 0 inside the
    // region that neither did.
    for (int y = 0; y < size + 4; ++y)
      for (int x = 0; x < size + 4; ++x)
        ASSERT_EQ(c.Raw(x, y), (x < size && y < size) ? 1u : 0u) << x << "," << y << " threads " << threads;
  }
}

TEST(RasterCoverage, DrawingStaysInTheViewport) {
  Canvas c(16, 16);
  c.Clear(0);
  raster::RenderState s = Counting();
  // Position 3, 4 and size 5 x 6: columns 3 to 7 and rows 4 to 9. The quad reaches far past the
  // target on every side, so the viewport alone decides what is drawn.
  s.viewport = {3, 4, 5, 6, 0.0f, 1.0f};
  Quad(c.rasterizer, s, -100, -100, 100, 100, 0x00000001);
  for (int y = 0; y < 16; ++y)
    for (int x = 0; x < 16; ++x) EXPECT_EQ(c.Raw(x, y), (x >= 3 && x < 8 && y >= 4 && y < 10) ? 1u : 0u);
}

TEST(RasterCoverage, CullingByWinding) {
  struct Case {
    D3DCULL cull;
    bool clockwise;
    bool drawn;
  } cases[] = {
      {D3DCULL_NONE, true, true}, {D3DCULL_NONE, false, true}, {D3DCULL_CW, true, false},
      {D3DCULL_CW, false, true},  {D3DCULL_CCW, true, true},   {D3DCULL_CCW, false, false},
  };
  for (const Case& k : cases) {
    Canvas c(8, 8);
    c.Clear(0);
    raster::RenderState s = Counting();
    s.cullMode = k.cull;
    // On the screen (y down) top-left, top-right, bottom-left turns clockwise.
    const D3DTLVERTEX cw[3] = {V(0, 0, 1), V(8, 0, 1), V(0, 8, 1)};
    // Exchanging the last two corners turns the same triangle the other way, so pixel (1, 1) is
    // covered in both orders and only culling can leave it empty.
    const D3DTLVERTEX ccw[3] = {cw[0], cw[2], cw[1]};
    c.rasterizer.Draw(s, D3DPT_TRIANGLELIST, k.clockwise ? cw : ccw, 3, nullptr, 0);
    c.rasterizer.Flush();
    EXPECT_EQ(c.Touched(1, 1), k.drawn)
        << "cull " << k.cull << (k.clockwise ? " clockwise" : " counter-clockwise");
  }
}

// --- Depth ----------------------------------------------------------------------------------------

TEST(RasterDepth, EachComparisonAndTheWriteSwitch) {
  struct Case {
    D3DCMPFUNC func;
    bool less, equal, greater;  // passes when the new depth is below, at or above the stored one
  } cases[] = {
      {D3DCMP_NEVER, false, false, false},      {D3DCMP_LESS, true, false, false},
      {D3DCMP_EQUAL, false, true, false},       {D3DCMP_LESSEQUAL, true, true, false},
      {D3DCMP_GREATER, false, false, true},     {D3DCMP_NOTEQUAL, true, false, true},
      {D3DCMP_GREATEREQUAL, false, true, true}, {D3DCMP_ALWAYS, true, true, true},
  };
  const float stored = 0.5f;
  // The conversion expected of both Clear and drawing: round to nearest over 65535, so 0.5 gives
  // 32767.5 and then 32768, 0.25 gives 16384 and 0.75 gives 49151.
  const uint16_t storedZ = uint16_t(std::lround(stored * 65535));
  for (const Case& k : cases) {
    for (BOOL write : {TRUE, FALSE}) {
      for (float z : {0.25f, stored, 0.75f}) {
        SCOPED_TRACE(testing::Message() << "func " << k.func << " z " << z << " write " << write);
        // A fresh canvas for each combination, so no earlier draw has changed the stored depth.
        Canvas c(8, 8);
        c.Clear(0, stored);
        raster::RenderState s = Plain();
        s.zFunc = k.func;
        s.zWriteEnable = write;
        Quad(c.rasterizer, s, 0, 0, 8, 8, 0xFF102030, z);
        const bool pass = z < stored ? k.less : z > stored ? k.greater : k.equal;
        // The colour depends on the comparison alone. With the write switch off a passing pixel is
        // still drawn and just its depth stays as it was.
        EXPECT_EQ(c.Raw(3, 3), pass ? 0x102030u : 0u);
        EXPECT_EQ(c.Z(3, 3), pass && write ? uint16_t(std::lround(z * 65535)) : storedZ);
      }
    }
  }
}

TEST(RasterDepth, NearerDrawsWinWhateverTheOrder) {
  Canvas c(8, 8);
  c.Clear(0);
  raster::RenderState s = Plain();
  s.zFunc = D3DCMP_LESS;
  // This quad lays down depth 0.3 over the whole target. The next one fails at 0.6 on the left
  // half and the last one passes at 0.1 on the right half.
  Quad(c.rasterizer, s, 0, 0, 8, 8, 0xFF0000FF, 0.3f);
  Quad(c.rasterizer, s, 0, 0, 4, 8, 0xFFFF0000, 0.6f);  // behind: hidden
  Quad(c.rasterizer, s, 4, 0, 8, 8, 0xFF00FF00, 0.1f);  // in front: shown
  EXPECT_EQ(c.Raw(1, 1), 0x0000FFu);
  EXPECT_EQ(c.Raw(6, 1), 0x00FF00u);
}

// --- Texture stage 0, shading ---------------------------------------------------------------------

TEST(RasterStage, ColourAndAlphaOperations) {
  const double t[4] = {40, 200, 120, 160}, d[4] = {100, 50, 250, 64};  // b, g, r, a
  struct Case {
    D3DTEXTUREOP op;
    DWORD arg1, arg2;
    // Takes texture and diffuse in this fixed order, whichever argument slot each is in. In stage
    // 0, D3DTA_CURRENT is the diffuse colour, as no stage comes before it.
    double (*formula)(double texture, double diffuse);
  } cases[] = {
      {D3DTOP_DISABLE, D3DTA_TEXTURE, D3DTA_DIFFUSE, [](double, double df) { return df; }},
      {D3DTOP_SELECTARG1, D3DTA_TEXTURE, D3DTA_DIFFUSE, [](double tx, double) { return tx; }},
      {D3DTOP_SELECTARG2, D3DTA_TEXTURE, D3DTA_DIFFUSE, [](double, double df) { return df; }},
      {D3DTOP_SELECTARG1, D3DTA_CURRENT, D3DTA_TEXTURE, [](double, double df) { return df; }},
      {D3DTOP_MODULATE, D3DTA_TEXTURE, D3DTA_DIFFUSE, [](double tx, double df) { return tx * df / 255; }},
      {D3DTOP_MODULATE2X, D3DTA_TEXTURE, D3DTA_CURRENT,
       [](double tx, double df) { return std::min(255.0, 2 * tx * df / 255); }},
      {D3DTOP_ADD, D3DTA_DIFFUSE, D3DTA_TEXTURE,
       [](double tx, double df) { return std::min(255.0, tx + df); }},
  };
  // The values make the operations differ clearly. Modulating green gives 200 * 50 / 255 = 39.2
  // and twice that 78.4, while adding red gives 120 + 250, which has to stop at 255.
  const raster::Texture texture =
      Solid(uint32_t(t[3]) << 24 | uint32_t(t[2]) << 16 | uint32_t(t[1]) << 8 | uint32_t(t[0]));
  const D3DCOLOR diffuse = uint32_t(d[3]) << 24 | uint32_t(d[2]) << 16 | uint32_t(d[1]) << 8 | uint32_t(d[0]);
  for (const Case& k : cases) {
    SCOPED_TRACE(testing::Message() << "op " << k.op << " args " << k.arg1 << ", " << k.arg2);
    // Colour, drawn opaque.
    Canvas c(8, 8);
    c.Clear(0);
    raster::RenderState s = Plain();
    s.stage0.texture = &texture;
    s.stage0.colorOp = k.op;
    s.stage0.colorArg1 = k.arg1;
    s.stage0.colorArg2 = k.arg2;
    Quad(c.rasterizer, s, 0, 0, 8, 8, diffuse);
    const Rgb got = c.At(3, 3);
    EXPECT_NEAR(got.b, k.formula(t[0], d[0]), 1.5);
    EXPECT_NEAR(got.g, k.formula(t[1], d[1]), 1.5);
    EXPECT_NEAR(got.r, k.formula(t[2], d[2]), 1.5);
    // Alpha, seen through blending white with it over black.
    if (k.op == D3DTOP_DISABLE) continue;  // disabling alpha alone is undefined
    Canvas a(8, 8);
    a.Clear(0);
    // The colour is now the diffuse one, drawn white, and the destination factor is zero, so each
    // channel ends up as the stage's alpha. For modulate that is 160 * 64 / 255 = 40.2.
    s.stage0.colorOp = D3DTOP_SELECTARG1;
    s.stage0.colorArg1 = D3DTA_DIFFUSE;
    s.stage0.alphaOp = k.op;
    s.stage0.alphaArg1 = k.arg1;
    s.stage0.alphaArg2 = k.arg2;
    s.alphaBlendEnable = TRUE;
    s.srcBlend = D3DBLEND_SRCALPHA;
    s.destBlend = D3DBLEND_ZERO;
    Quad(a.rasterizer, s, 0, 0, 8, 8, (diffuse & 0xFF000000) | 0xFFFFFF);
    EXPECT_NEAR(a.At(3, 3).g, k.formula(t[3], d[3]), 1.5);
  }
}

// Without a texture, operations that read it give the diffuse colour and alpha; a texture that
// cannot be sampled reads as opaque white.
TEST(RasterStage, WithoutATextureTheStageGivesTheDiffuseColourAndAlpha) {
  // Never loaded, so it stands for a texture that exists but has nothing to sample.
  const raster::Texture unusable;
  // The cast gives both list entries the same pointer type, without which the type of the list
  // could not be deduced.
  for (const raster::Texture* t : {static_cast<const raster::Texture*>(nullptr), &unusable}) {
    Canvas c(8, 8);
    c.Clear(0);
    raster::RenderState s = LayerDefault(t);
    // The alpha is taken from the texture alone, which tells the two cases apart.
    s.stage0.alphaOp = D3DTOP_SELECTARG1;
    s.alphaBlendEnable = TRUE;
    s.srcBlend = D3DBLEND_SRCALPHA;
    s.destBlend = D3DBLEND_ZERO;
    s.ditherEnable = FALSE;
    Quad(c.rasterizer, s, 0, 0, 8, 8, 0x80336699);
    // Unusable reads as white with alpha 1, so the diffuse colour passes unchanged. With no
    // texture the diffuse alpha 0x80 applies: 0x33 is 51, and 51 * 128 / 255 = 25.6 rounds to 26,
    // or 0x1A.
    EXPECT_EQ(c.Raw(2, 2), t ? 0x336699u : 0x1A334Du) << (t ? "unusable" : "none");
  }
}

TEST(RasterStage, SpecularIsAddedWhenEnabled) {
  for (BOOL on : {TRUE, FALSE}) {
    Canvas c(8, 8);
    c.Clear(0);
    raster::RenderState s = Plain();
    s.specularEnable = on;
    D3DTLVERTEX v[3] = {V(0, 0, 0xFF202020), V(16, 0, 0xFF202020), V(0, 16, 0xFF202020)};
    for (auto& x : v) x.specular = 0xFFF01000;
    c.rasterizer.Draw(s, D3DPT_TRIANGLELIST, v, 3, nullptr, 0);
    c.rasterizer.Flush();
    // The sum must saturate in each channel and not carry into the next: red 0x20 + 0xF0 would be
    // 0x110 and stops at 0xFF, green is 0x20 + 0x10 = 0x30.
    EXPECT_EQ(c.Raw(2, 2), on ? 0xFF3020u : 0x202020u);
  }
}

TEST(RasterStage, AlphaTestDropsPixelsAndTheirDepth) {
  Canvas c(8, 8);
  c.Clear(0);
  raster::RenderState s = Plain();
  s.alphaTestEnable = TRUE;
  s.alphaFunc = D3DCMP_GREATER;
  s.alphaRef = 0x80;
  Quad(c.rasterizer, s, 0, 0, 4, 8, 0x80FF0000);  // alpha at the reference: dropped
  Quad(c.rasterizer, s, 4, 0, 8, 8, 0x81FF0000);
  EXPECT_EQ(c.Raw(1, 1), 0u);
  // A dropped pixel has to leave the depth alone as well, or an invisible part would hide what is
  // drawn behind it later.
  EXPECT_EQ(c.Z(1, 1), 0xFFFF);
  EXPECT_EQ(c.Raw(5, 1), 0xFF0000u);
  EXPECT_EQ(c.Z(5, 1), 0);
}

TEST(RasterShading, FlatTakesTheFirstVertexGouraudInterpolates) {
  const D3DTLVERTEX v[3] = {V(0, 0, 0xFFFF0000), V(16, 0, 0xFF00FF00), V(0, 16, 0xFF0000FF)};
  for (D3DSHADEMODE mode : {D3DSHADE_FLAT, D3DSHADE_GOURAUD}) {
    Canvas c(16, 16);
    c.Clear(0);
    raster::RenderState s = Plain();
    s.shadeMode = mode;
    c.rasterizer.Draw(s, D3DPT_TRIANGLELIST, v, 3, nullptr, 0);
    c.rasterizer.Flush();
    // At (4, 4) the corners weigh 1/2, 1/4 and 1/4.
    const Rgb got = c.At(4, 4);
    const Rgb want = mode == D3DSHADE_FLAT ? Rgb{255, 0, 0} : Rgb{127.5, 63.75, 63.75};
    EXPECT_NEAR(got.r, want.r, 1.0) << mode;
    EXPECT_NEAR(got.g, want.g, 1.0) << mode;
    EXPECT_NEAR(got.b, want.b, 1.0) << mode;
  }
}

TEST(RasterShading, PerspectiveCorrectTextureCoordinates) {
  // A 2-texel ramp across a triangle whose right side is four times as far away: half-way along
  // the screen the texture coordinate is 1/5 of the way, not 1/2.
  const uint32_t ramp[2] = {0xFF000000, 0xFFFFFFFF};
  raster::Texture texture;
  ASSERT_TRUE(texture.Load(ramp, 8, 2, 1, Format::X8R8G8B8));
  Canvas c(64, 64);
  c.Clear(0);
  raster::RenderState s = Plain();
  s.stage0.texture = &texture;
  s.stage0.colorArg1 = D3DTA_TEXTURE;
  s.stage0.magFilter = D3DTFG_LINEAR;
  s.stage0.minFilter = D3DTFN_LINEAR;
  s.stage0.addressU = D3DTADDRESS_CLAMP;
  // u runs from the centre of texel 0 (0.25) to that of texel 1 (0.75).
  const D3DTLVERTEX v[3] = {V(0, 0, ~0u, 0.25f, 0, 0, 1.0f), V(64, 0, ~0u, 0.75f, 0, 0, 0.25f),
                            V(0, 64, ~0u, 0.25f, 0, 0, 1.0f)};
  // Texture coordinate times rhw and rhw itself are what run linearly. Half-way they are (0.25 * 1
  // + 0.75 * 0.25) / 2 = 0.21875 and 0.625, so u = 0.35, a fifth of the way from 0.25 to 0.75.
  c.rasterizer.Draw(s, D3DPT_TRIANGLELIST, v, 3, nullptr, 0);
  c.rasterizer.Flush();
  // At x = 32 on row 0: t = 0.5 on screen; with rhw 1 and 0.25 the coordinate is 0.2 of the way.
  EXPECT_NEAR(c.At(32, 0).g, 0.2 * 255, 3.0);
  // Without the correction u itself runs linearly and the middle is the even mix of both texels.
  s.texturePerspective = FALSE;
  c.Clear(0);
  c.rasterizer.Draw(s, D3DPT_TRIANGLELIST, v, 3, nullptr, 0);
  c.rasterizer.Flush();
  EXPECT_NEAR(c.At(32, 0).g, 0.5 * 255, 3.0);
}

// --- Sampling -------------------------------------------------------------------------------------

TEST(RasterSampling, PointBilinearWrapAndClamp) {
  // Two texels, black then white, stretched over 8 pixels (texel centres at x = 1.5 and 5.5).
  const uint32_t texels[2] = {0xFF000000, 0xFFFFFFFF};
  raster::Texture texture;
  ASSERT_TRUE(texture.Load(texels, 8, 2, 1, Format::X8R8G8B8));
  struct Case {
    D3DTEXTUREMAGFILTER filter;
    D3DTEXTUREADDRESS address;
    float uRight;
    // The expected grey of each pixel. Bilinear with clamping at x = 2: 2.5 / 8 * 2 - 0.5 = 0.125,
    // so 0.125 * 255 = 31.875. With wrapping, x = 0 lies at -0.375 and takes that share from the
    // white texel on the other side, giving 95.625.
    double row[8];
  } cases[] = {
      {D3DTFG_POINT, D3DTADDRESS_WRAP, 1, {0, 0, 0, 0, 255, 255, 255, 255}},
      {D3DTFG_POINT, D3DTADDRESS_WRAP, 2, {0, 0, 255, 255, 0, 0, 255, 255}},  // repeats
      {D3DTFG_POINT, D3DTADDRESS_CLAMP, 2, {0, 0, 255, 255, 255, 255, 255, 255}},
      {D3DTFG_LINEAR, D3DTADDRESS_CLAMP, 1, {0, 0, 31.875, 95.625, 159.375, 223.125, 255, 255}},
      {D3DTFG_LINEAR,
       D3DTADDRESS_WRAP,
       1,
       {95.625, 31.875, 31.875, 95.625, 159.375, 223.125, 223.125, 159.375}},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(testing::Message() << "filter " << k.filter << " address " << k.address << " u "
                                    << k.uRight);
    Canvas c(8, 1);
    c.Clear(0);
    raster::RenderState s = Plain();
    s.stage0.texture = &texture;
    s.stage0.colorArg1 = D3DTA_TEXTURE;
    // Setting the magnification filter is enough, as each texel covers at least two pixels in
    // every case.
    s.stage0.magFilter = k.filter;
    s.stage0.addressU = s.stage0.addressV = k.address;
    // Edges at -0.5 and 7.5 put the eight pixel centres symmetrically into the quad, at (x + 0.5)
    // / 8 of its width.
    Quad(c.rasterizer, s, -0.5f, -0.5f, 7.5f, 0.5f, 0xFFFFFFFF, 0, k.uRight, 1);
    for (int x = 0; x < 8; ++x) EXPECT_NEAR(c.At(x, 0).g, k.row[x], 1.5) << x;
  }
}

TEST(RasterSampling, EveryTextureFormatReadsAsItsColours) {
  struct Case {
    Format format;
    uint32_t texel;
    // Narrow channels are widened by repeating their bits, so alpha 8 in A4R4G4B4 becomes 0x88.
    // Unused bits must not leak into alpha: X1R5G5B5 and X8R8G8B8 read as 0xFF whatever their top
    // bits hold.
    uint32_t argb;
  } cases[] = {
      {Format::R5G6B5, 0xF81F, 0xFFFF00FF},       {Format::X1R5G5B5, 0x83E0, 0xFF00FF00},
      {Format::A1R5G5B5, 0x001F, 0x000000FF},     {Format::A4R4G4B4, 0x8F0F, 0x88FF00FF},
      {Format::X8R8G8B8, 0x00123456, 0xFF123456}, {Format::A8R8G8B8, 0x40123456, 0x40123456},
  };
  for (const Case& k : cases) {
    raster::Texture texture;
    // A 16-bit texel is the low half of the 32-bit value, which comes first in memory on a
    // little-endian machine. The pitch of 4 is then longer than the row, which Load has to accept.
    ASSERT_TRUE(texture.Load(&k.texel, 4, 1, 1, k.format));
    EXPECT_EQ(texture.Texels(false, false)[0], k.argb) << int(k.format);
  }
  raster::Texture texture;
  const uint32_t one = 0;
  EXPECT_FALSE(texture.Load(&one, 4, 0, 1, Format::X8R8G8B8));
  EXPECT_FALSE(texture.Load(&one, 2, 1, 1, Format::X8R8G8B8));  // pitch shorter than a row
  EXPECT_FALSE(texture.Load(nullptr, 4, 1, 1, Format::X8R8G8B8));
}

// --- Fill modes and primitives --------------------------------------------------------------------

TEST(RasterFill, WireframeDrawsTheEdgesPointDrawsTheCorners) {
  const D3DTLVERTEX v[3] = {V(2, 2, 1), V(13, 2, 1), V(2, 13, 1)};
  for (D3DFILLMODE mode : {D3DFILL_WIREFRAME, D3DFILL_POINT}) {
    Canvas c(16, 16);
    c.Clear(0);
    raster::RenderState s = Counting();
    s.fillMode = mode;
    c.rasterizer.Draw(s, D3DPT_TRIANGLELIST, v, 3, nullptr, 0);
    c.rasterizer.Flush();
    EXPECT_TRUE(c.Touched(2, 2));
    EXPECT_TRUE(c.Touched(13, 2));
    EXPECT_TRUE(c.Touched(2, 13));
    EXPECT_EQ(c.Touched(7, 2), mode == D3DFILL_WIREFRAME);  // top edge
    EXPECT_EQ(c.Touched(2, 7), mode == D3DFILL_WIREFRAME);  // left edge
    // The slanted edge runs from (13, 2) to (2, 13), where x + y is 15.
    EXPECT_EQ(c.Touched(7, 8), mode == D3DFILL_WIREFRAME);  // the diagonal
    EXPECT_FALSE(c.Touched(5, 5));                          // inside
    int drawn = 0;
    for (int y = 0; y < 16; ++y)
      for (int x = 0; x < 16; ++x) drawn += c.Touched(x, y);
    // Each edge covers 12 pixels, from 2 to 13. The three corners belong to two edges each but
    // count once here, which gives 36 - 3 = 33.
    EXPECT_EQ(drawn, mode == D3DFILL_POINT ? 3 : 3 * 12 - 3);
  }
}

TEST(RasterFill, LinesShadeAlongTheirLengthPointsTakeTheNearestPixel) {
  Canvas c(16, 16);
  c.Clear(0);
  raster::RenderState s = Plain();
  const D3DTLVERTEX line[2] = {V(2, 3, 0xFF000000), V(12, 5, 0xFFC8C8C8)};
  c.rasterizer.Draw(s, D3DPT_LINELIST, line, 2, nullptr, 0);
  // The nearest pixel to 8.4, 10.6 is (8, 11). A coordinate exactly half-way goes up, so 13.5
  // becomes 14, while 12.49 still becomes 12.
  const D3DTLVERTEX points[2] = {V(8.4f, 10.6f, 0xFF0000FF), V(13.5f, 12.49f, 0xFF00FF00)};
  c.rasterizer.Draw(s, D3DPT_POINTLIST, points, 2, nullptr, 0);
  c.rasterizer.Flush();
  int drawn = 0;
  for (int y = 0; y < 16; ++y)
    for (int x = 0; x < 16; ++x) drawn += c.Touched(x, y);
  EXPECT_EQ(drawn, 11 - 1 + 2);  // one pixel per column 2..12 (the black end stays black), two points
  EXPECT_EQ(c.Raw(2, 3), 0u);
  EXPECT_NEAR(c.At(7, 4).g, 100, 1.0);  // half-way along
  EXPECT_NEAR(c.At(12, 5).g, 200, 1.0);
  EXPECT_EQ(c.Raw(8, 11), 0x0000FFu);
  EXPECT_EQ(c.Raw(14, 12), 0x00FF00u);
}

TEST(RasterFill, StripsAndFansCoverLikeTheirTriangles) {
  // The strip's second triangle, vertices 1, 2, 3, turns counter-clockwise as stored. Direct3D
  // reverses every other triangle of a strip, and without that the culling below would remove the
  // lower right half.
  const D3DTLVERTEX strip[4] = {V(0, 0, 1), V(8, 0, 1), V(0, 8, 1), V(8, 8, 1)};
  const D3DTLVERTEX fan[4] = {V(0, 0, 1), V(8, 0, 1), V(8, 8, 1), V(0, 8, 1)};
  for (auto [type, vertices] : {std::pair{D3DPT_TRIANGLESTRIP, strip}, std::pair{D3DPT_TRIANGLEFAN, fan}}) {
    Canvas c(8, 8);
    c.Clear(0);
    raster::RenderState s = Counting();
    s.cullMode = D3DCULL_CCW;  // both keep a clockwise turn for every triangle
    c.rasterizer.Draw(s, type, vertices, 4, nullptr, 0);
    c.rasterizer.Flush();
    for (int y = 0; y < 8; ++y)
      for (int x = 0; x < 8; ++x) ASSERT_EQ(c.Raw(x, y), 1u) << type << " " << x << "," << y;
  }
}

TEST(RasterFill, BadInputDrawsNothing) {
  Canvas c(8, 8);
  c.Clear(0);
  const float nan = std::numeric_limits<float>::quiet_NaN();
  const D3DTLVERTEX bad[] = {V(nan, 0, 1),   V(8, 0, 1), V(0, 8, 1), V(1e30f, 0, 1), V(8, 0, 1),
                             V(0, 1e30f, 1), V(0, 0, 1), V(0, 0, 1), V(0, 0, 1)};
  // Three triangles, each unusable in its own way: a corner that is not a number, corners at 1e30,
  // and three corners in the same place, which enclose no area.
  c.rasterizer.Draw(Counting(), D3DPT_TRIANGLELIST, bad, 9, nullptr, 0);
  // Index 40 points past the three vertices supplied, so the triangle has to be refused before a
  // vertex is read through it.
  const WORD outOfRange[3] = {0, 1, 40};
  const D3DTLVERTEX good[3] = {V(0, 0, 1), V(8, 0, 1), V(0, 8, 1)};
  c.rasterizer.Draw(Counting(), D3DPT_TRIANGLELIST, good, 3, outOfRange, 3);
  c.rasterizer.Draw(Counting(), D3DPT_TRIANGLELIST, good, 2, nullptr, 0);  // too few vertices
  c.rasterizer.Flush();
  for (int y = 0; y < 8; ++y)
    for (int x = 0; x < 8; ++x) ASSERT_EQ(c.Raw(x, y), 0u);

  raster::Rasterizer r;
  uint16_t pixels[4];
  EXPECT_FALSE(r.SetTarget({pixels, 2, 2, 2, Format::R5G6B5}, nullptr));  // pitch shorter than a row
  // Two pixels of 4 bytes need a pitch of 8, so 4 is too short here, though it is exactly right
  // for the R5G6B5 target in the next line.
  EXPECT_FALSE(r.SetTarget({pixels, 4, 2, 2, Format::A8R8G8B8}, nullptr));
  EXPECT_TRUE(r.SetTarget({pixels, 4, 2, 2, Format::R5G6B5}, nullptr));
}

TEST(RasterFill, ClearFillsRectanglesWithinTheViewport) {
  Canvas c(8, 8, Format::R5G6B5);
  // Colour and depth both start at 0, so each pixel the second clear reaches shows up in both
  // buffers.
  c.Clear(0, 0.0f);
  // Right and bottom edges are exclusive. The viewport spans 1 to 6 each way, so the first
  // rectangle meets it in pixel (1, 1) alone and the second, which also runs past the target, in
  // (6, 6) alone.
  const D3DRECT rects[2] = {{{0}, {0}, {2}, {2}}, {{6}, {6}, {20}, {20}}};
  const D3DVIEWPORT7 vp = {1, 1, 6, 6, 0.0f, 1.0f};
  c.rasterizer.Clear(D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 2, rects, vp, 0xFFFFFFFF, 1.0f);
  c.rasterizer.Flush();
  for (int y = 0; y < 8; ++y) {
    for (int x = 0; x < 8; ++x) {
      const bool in = (x == 1 && y == 1) || (x == 6 && y == 6);
      EXPECT_EQ(c.Raw(x, y), in ? 0xFFFFu : 0u) << x << "," << y;
      EXPECT_EQ(c.Z(x, y), in ? 0xFFFF : 0) << x << "," << y;
    }
  }
}

// "All threads" is as many as the CPUs the process may run on, not the machine's.
TEST(RasterThreads, AllThreadsFollowTheAffinity) {
  cpu_set_t original;
  ASSERT_EQ(sched_getaffinity(0, sizeof original, &original), 0);
  // Up to two CPUs out of those allowed at the start, since asking for any other could fail. With
  // just one available the loop below runs once.
  std::vector<int> cpus;
  for (int cpu = 0; cpu < CPU_SETSIZE && cpus.size() < 2; ++cpu)
    if (CPU_ISSET(cpu, &original)) cpus.push_back(cpu);
  for (size_t n = 1; n <= cpus.size(); ++n) {
    cpu_set_t some;
    CPU_ZERO(&some);
    for (size_t i = 0; i < n; ++i) CPU_SET(cpus[i], &some);
    ASSERT_EQ(sched_setaffinity(0, sizeof some, &some), 0);
    // Created after the mask is set, so that the count is taken under the restricted affinity.
    raster::Rasterizer rasterizer;
    rasterizer.SetThreads(0);
    EXPECT_EQ(rasterizer.Threads(), int(n));
  }
  // Puts the old mask back, otherwise later tests in the same process would stay confined to these
  // CPUs.
  ASSERT_EQ(sched_setaffinity(0, sizeof original, &original), 0);
}

TEST(RasterThreads, EveryThreadCountDrawsTheSameImage) {
  raster::Texture texture = Solid(0xC0A08060, 64);
  std::vector<uint8_t> first;
  for (int threads : {1, 2, 5, 0}) {
    // 61 rows divide evenly by neither 2 nor 5, so the threads' shares cannot all be equal.
    Canvas c(97, 61, Format::R5G6B5);
    c.rasterizer.SetThreads(threads);
    c.Clear(0);
    raster::RenderState s = LayerDefault(&texture);
    s.alphaBlendEnable = TRUE;
    s.srcBlend = D3DBLEND_SRCALPHA;
    s.destBlend = D3DBLEND_ONE;
    for (int i = 0; i < 20; ++i) {
      // The quads overlap one another and hang over all four edges of the target. Each one adds to
      // a dithered 16-bit result, so a changed drawing order or dither position can alter the
      // image.
      const float x = float((i * 37) % 90) - 10.3f, y = float((i * 23) % 50) - 5.6f;
      const D3DTLVERTEX v[4] = {V(x, y + 30, 0x80FFFFFF, 0, 1), V(x, y, 0x80FFFFFF, 0, 0),
                                V(x + 30, y + 30, 0x80FFFFFF, 1, 1), V(x + 30, y, 0x80FFFFFF, 1, 0)};
      static const WORD indices[6] = {0, 1, 2, 1, 3, 2};
      // The vertices go out of scope before the Flush after the loop, so Draw may not hold on to
      // the caller's array.
      c.rasterizer.Draw(s, D3DPT_TRIANGLELIST, v, 4, indices, 6);
    }
    c.rasterizer.Flush();
    // The single-threaded image comes first and is the reference; the others must equal it byte
    // for byte, without tolerance.
    if (first.empty())
      first = c.color;
    else
      EXPECT_EQ(c.color, first) << threads << " threads";
  }
}

}  // namespace
