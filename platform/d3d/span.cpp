// span.cpp -- the pixel pipeline: a row of a primitive in chunks of 16 pixels, every stage a
// short fixed-length loop over the chunk that the compiler turns into vector code.
#include "d3d/span.h"

#include <cmath>
#include <cstring>
#include <type_traits>

namespace raster::detail {
namespace {

#define ZO_INLINE inline __attribute__((always_inline))
// Span functions are built for three instruction sets and picked for the machine at load time.
#if defined(__GNUC__) && !defined(__clang__)
#define ZO_SPAN __attribute__((target_clones("arch=x86-64-v4", "arch=x86-64-v3", "default")))
#else
#define ZO_SPAN
#endif

constexpr int N = 16;

// One chunk's fragments as they pass the stages. Channels are blue, green, red, alpha, 0 to 255.
struct Chunk {
  alignas(32) uint16_t mask[N];  // 0xFFFF: the pixel is still drawn
  alignas(32) uint16_t z[N];
  alignas(32) uint16_t zOld[N];
  alignas(32) uint16_t diffuse[4][N];
  alignas(32) uint16_t specular[3][N];
  alignas(32) int32_t s[N];  // texel coordinates, kTexShift fraction bits
  alignas(32) int32_t t[N];
  alignas(32) uint16_t tex[4][N];
  alignas(32) uint16_t out[4][N];
  alignas(32) uint16_t dst[4][N];
  alignas(32) uint32_t raw[N];  // the target's pixels as read
};

// Where a row's attributes start and how they step, per pixel.
struct Ramps {
  // Affine: fixed point, stepped in modular arithmetic.
  uint32_t z, zStep;
  uint32_t diffuse[4], diffuseStep[4];
  uint32_t specular[3], specularStep[3];
  uint32_t s, sStep, t, tStep;
  // Perspective: planes of value times rhw, and rhw.
  float w, wStep, sw, swStep, tw, twStep;
  float diffuseW[4], diffuseWStep[4], specularW[3], specularWStep[3];
};

// Ordered 4 x 4 dither thresholds for To5 and To6, repeated along each row so that row y from
// column x reads Dither(y, x)[0 .. N - 1].
constexpr uint16_t kBayer[4][4] = {{0, 8, 2, 10}, {12, 4, 14, 6}, {3, 11, 1, 9}, {15, 7, 13, 5}};
struct DitherRows {
  uint16_t rows[4][N + 3];
  uint16_t none[N];
};
constexpr DitherRows kDither = [] {
  DitherRows d{};
  for (int y = 0; y < 4; ++y)
    for (int i = 0; i < N + 3; ++i) d.rows[y][i] = uint16_t(kBayer[y][i & 3] * 64);
  for (uint16_t& t : d.none) t = 8 * 64;
  return d;
}();
ZO_INLINE const uint16_t* Dither(bool on, int y, int x) {
  return on ? &kDither.rows[y & 3][x & 3] : kDither.none;
}
constexpr uint32_t kZMax = (65535u << kZShift) | ((1u << kZShift) - 1);
constexpr uint32_t kColorMax = (255u << kColorShift) | ((1u << kColorShift) - 1);

ZO_INLINE uint16_t Min255(uint32_t v) {
  return uint16_t(v < 255 ? v : 255);
}
// a * b / 255 rounded, for two 0..255 values.
ZO_INLINE uint16_t Mul255(uint16_t a, uint16_t b) {
  const uint16_t t = uint16_t(a * b + 128);
  return uint16_t(uint16_t(t + (t >> 8)) >> 8);
}

// The first n of N values from memory; the rest of the chunk reads as zero.
template <class T>
ZO_INLINE void LoadChunk(T* out, const void* from, int n) {
  std::memcpy(out, from, size_t(n) * sizeof(T));
  if (n < N) std::memset(out + n, 0, size_t(N - n) * sizeof(T));
}

// A double clamped into [lo, hi] before it becomes an integer; NaN gives lo.
ZO_INLINE int64_t ToFixed(double v, double scale, double lo, double hi) {
  double f = v * scale;
  f = f >= lo ? f : lo;
  f = f <= hi ? f : hi;
  return int64_t(f);
}

template <class F>
ZO_INLINE void Compare(D3DCMPFUNC func, F body) {
  switch (func) {
    case D3DCMP_NEVER:
      body([](uint16_t, uint16_t) { return false; });
      break;
    case D3DCMP_LESS:
      body([](uint16_t a, uint16_t b) { return a < b; });
      break;
    case D3DCMP_EQUAL:
      body([](uint16_t a, uint16_t b) { return a == b; });
      break;
    case D3DCMP_LESSEQUAL:
      body([](uint16_t a, uint16_t b) { return a <= b; });
      break;
    case D3DCMP_GREATER:
      body([](uint16_t a, uint16_t b) { return a > b; });
      break;
    case D3DCMP_NOTEQUAL:
      body([](uint16_t a, uint16_t b) { return a != b; });
      break;
    case D3DCMP_GREATEREQUAL:
      body([](uint16_t a, uint16_t b) { return a >= b; });
      break;
    default:
      body([](uint16_t, uint16_t) { return true; });
      break;
  }
}

// --- Attributes ---------------------------------------------------------------------------------

// A fixed-point value clamped into [0, max] and shifted down.
ZO_INLINE uint16_t Level(uint32_t v, uint32_t max, int shift) {
  const int32_t s = int32_t(v);
  return uint16_t((s < 0 ? 0 : (uint32_t(s) > max ? max : uint32_t(s))) >> shift);
}

ZO_INLINE void Ramp(uint16_t* out, uint32_t start, uint32_t step, uint32_t max, int shift) {
  if (step == 0) {
    const uint16_t c = Level(start, max, shift);
    for (int i = 0; i < N; ++i) out[i] = c;
    return;
  }
  for (int i = 0; i < N; ++i) {
    int32_t v = int32_t(start + uint32_t(i) * step);
    v = v < 0 ? 0 : v;
    v = uint32_t(v) > max ? int32_t(max) : v;
    out[i] = uint16_t(uint32_t(v) >> shift);
  }
}

ZO_INLINE void RampTex(int32_t* out, uint32_t start, uint32_t step) {
  for (int i = 0; i < N; ++i) out[i] = int32_t(start + uint32_t(i) * step);
}

ZO_INLINE void AffineAttributes(const Config& c, Ramps& r, Chunk& k) {
  if (c.zTest || c.zWrite) {
    Ramp(k.z, r.z, r.zStep, kZMax, kZShift);
    r.z += N * r.zStep;
  }
  for (int ch = 0; ch < 4; ++ch) {
    Ramp(k.diffuse[ch], r.diffuse[ch], r.diffuseStep[ch], kColorMax, kColorShift);
    r.diffuse[ch] += N * r.diffuseStep[ch];
  }
  if (c.specular) {
    for (int ch = 0; ch < 3; ++ch) {
      Ramp(k.specular[ch], r.specular[ch], r.specularStep[ch], kColorMax, kColorShift);
      r.specular[ch] += N * r.specularStep[ch];
    }
  }
  if (c.textured) {
    RampTex(k.s, r.s, r.sStep);
    RampTex(k.t, r.t, r.tStep);
    r.s += N * r.sStep;
    r.t += N * r.tStep;
  }
}

// Texel coordinate to fixed point: wrapped into [0, size) or clamped near it, never overflowing.
ZO_INLINE int32_t TexFixed(float v, float size, float invSize, Address a) {
  if (a == Address::Clamp) {
    v = v >= -2.0f ? v : -2.0f;
    v = v <= size + 1.0f ? v : size + 1.0f;
  } else {
    v = v - std::floor(v * invSize) * size;
    v = v >= 0.0f ? v : 0.0f;
    v = v < size ? v : 0.0f;
  }
  return int32_t(v * float(1 << kTexShift));
}

ZO_INLINE uint16_t ColorFromW(float v) {
  v = v >= 0.0f ? v : 0.0f;
  v = v <= 255.0f ? v : 255.0f;
  return uint16_t(v);
}

ZO_INLINE void PerspectiveAttributes(const Config& c, const Shader& sh, Ramps& r, Chunk& k) {
  if (c.zTest || c.zWrite) {
    Ramp(k.z, r.z, r.zStep, kZMax, kZShift);
    r.z += N * r.zStep;
  }
  alignas(32) float inv[N];
  for (int i = 0; i < N; ++i) inv[i] = 1.0f / (r.w + float(i) * r.wStep);
  r.w += N * r.wStep;
  for (int ch = 0; ch < 4; ++ch) {
    for (int i = 0; i < N; ++i)
      k.diffuse[ch][i] = ColorFromW((r.diffuseW[ch] + float(i) * r.diffuseWStep[ch]) * inv[i] + 0.5f);
    r.diffuseW[ch] += N * r.diffuseWStep[ch];
  }
  if (c.specular) {
    for (int ch = 0; ch < 3; ++ch) {
      for (int i = 0; i < N; ++i)
        k.specular[ch][i] = ColorFromW((r.specularW[ch] + float(i) * r.specularWStep[ch]) * inv[i] + 0.5f);
      r.specularW[ch] += N * r.specularWStep[ch];
    }
  }
  if (c.textured) {
    const float w = float(sh.texWidth), h = float(sh.texHeight);
    const float iw = 1.0f / w, ih = 1.0f / h;
    for (int i = 0; i < N; ++i) k.s[i] = TexFixed((r.sw + float(i) * r.swStep) * inv[i], w, iw, c.addressU);
    for (int i = 0; i < N; ++i) k.t[i] = TexFixed((r.tw + float(i) * r.twStep) * inv[i], h, ih, c.addressV);
    r.sw += N * r.swStep;
    r.tw += N * r.twStep;
  }
}

// --- Texture ------------------------------------------------------------------------------------

// Whole texel and fraction along one axis, addressed; `frac` is zeroed where clamping makes the
// footprint a single texel.
ZO_INLINE int32_t AddressTexel(int32_t fixed, int size, Address a, uint16_t& frac) {
  int32_t c = fixed >> kTexShift;
  frac = uint16_t((fixed >> (kTexShift - 8)) & 255);
  switch (a) {
    case Address::WrapPow2:
      return c & (size - 1);
    case Address::Wrap: {
      int32_t q = int32_t(std::floor(float(c) / float(size)));
      c -= q * size;
      c += c < 0 ? size : 0;
      c -= c >= size ? size : 0;
      return c;
    }
    case Address::Clamp:
    default:
      if (c < 0) {
        c = 0;
        frac = 0;
      }
      return c < size - 1 ? c : size - 1;
  }
}

// a + (b - a) * f / 256 in 16-bit lanes: the weighted sum never exceeds 255 * 256.
ZO_INLINE uint16_t Lerp(uint16_t a, uint16_t b, uint16_t f) {
  return uint16_t(uint16_t(a * uint16_t(256 - f) + b * f + 128) >> 8);
}

// Colour keying: a pixel goes where keyed texels weigh half its footprint or more.
ZO_INLINE void KeyOut(const Config& c, const Shader& sh, const uint32_t* index, const uint16_t* fu,
                      const uint16_t* fv, Chunk& k) {
  const uint8_t* keys = sh.keys;
  const int pitch = sh.texWidth + 1;
  for (int i = 0; i < N; ++i) {
    const uint8_t* p = keys + index[i];
    const uint16_t covered = c.bilinear ? Lerp(Lerp(p[0], p[1], fu[i]), Lerp(p[pitch], p[pitch + 1], fu[i]), fv[i])
                                        : p[0];
    k.mask[i] &= covered >= 128 ? 0 : 0xFFFF;
  }
}

ZO_INLINE void Sample(const Config& c, const Shader& sh, Chunk& k) {
  const uint32_t* tex = sh.texels;
  const int pitch = sh.texWidth + 1;
  alignas(32) uint32_t index[N];
  alignas(32) uint16_t fu[N], fv[N];
  for (int i = 0; i < N; ++i) {
    int32_t u = AddressTexel(k.s[i], sh.texWidth, c.addressU, fu[i]);
    int32_t v = AddressTexel(k.t[i], sh.texHeight, c.addressV, fv[i]);
    index[i] = uint32_t(v * pitch + u);
  }
  if (c.colorKey) KeyOut(c, sh, index, fu, fv, k);
  if (!c.bilinear) {
    alignas(32) uint32_t texel[N];
    for (int i = 0; i < N; ++i) texel[i] = tex[index[i]];
    for (int ch = 0; ch < 4; ++ch)
      for (int i = 0; i < N; ++i) k.tex[ch][i] = uint16_t((texel[i] >> (8 * ch)) & 255);
    return;
  }
  alignas(32) uint32_t t00[N], t01[N], t10[N], t11[N];
  for (int i = 0; i < N; ++i) {
    const uint32_t* p = tex + index[i];
    t00[i] = p[0];
    t01[i] = p[1];
    t10[i] = p[pitch];
    t11[i] = p[pitch + 1];
  }
  for (int ch = 0; ch < 4; ++ch) {
    const int shift = 8 * ch;
    for (int i = 0; i < N; ++i) {
      uint16_t top = Lerp(uint16_t((t00[i] >> shift) & 255), uint16_t((t01[i] >> shift) & 255), fu[i]);
      uint16_t bottom = Lerp(uint16_t((t10[i] >> shift) & 255), uint16_t((t11[i] >> shift) & 255), fu[i]);
      k.tex[ch][i] = Lerp(top, bottom, fv[i]);
    }
  }
}

// --- Texture stage 0, specular, alpha test ---------------------------------------------------------

ZO_INLINE const uint16_t* ArgOf(Chunk& k, Arg a, int ch) {
  return a == Arg::Texture ? k.tex[ch] : k.diffuse[ch];
}

ZO_INLINE void Combine(Op op, const uint16_t* a, const uint16_t* b, uint16_t* out) {
  switch (op) {
    case Op::Select:
      for (int i = 0; i < N; ++i) out[i] = a[i];
      break;
    case Op::Modulate:
      for (int i = 0; i < N; ++i) out[i] = Mul255(a[i], b[i]);
      break;
    case Op::Modulate2x:
      for (int i = 0; i < N; ++i) out[i] = Min255(uint16_t(Mul255(a[i], b[i]) << 1));
      break;
    case Op::Add:
      for (int i = 0; i < N; ++i) out[i] = Min255(uint16_t(a[i] + b[i]));
      break;
  }
}

ZO_INLINE void Stage0(const Config& c, Chunk& k) {
  for (int ch = 0; ch < 3; ++ch)
    Combine(c.colorOp, ArgOf(k, c.color1, ch), ArgOf(k, c.color2, ch), k.out[ch]);
  Combine(c.alphaOp, ArgOf(k, c.alpha1, 3), ArgOf(k, c.alpha2, 3), k.out[3]);
  if (c.specular) {
    for (int ch = 0; ch < 3; ++ch)
      for (int i = 0; i < N; ++i) k.out[ch][i] = Min255(uint16_t(k.out[ch][i] + k.specular[ch][i]));
  }
}

// --- Target -------------------------------------------------------------------------------------

ZO_INLINE void ReadTarget(Format f, const uint8_t* row, int n, Chunk& k) {
  if (f == Format::X8R8G8B8) {
    LoadChunk(k.raw, row, n);
    for (int ch = 0; ch < 3; ++ch)
      for (int i = 0; i < N; ++i) k.dst[ch][i] = uint16_t((k.raw[i] >> (8 * ch)) & 255);
    return;
  }
  alignas(32) uint16_t p[N];
  LoadChunk(p, row, n);
  for (int i = 0; i < N; ++i) k.raw[i] = p[i];
  if (f == Format::X1R5G5B5) {
    for (int i = 0; i < N; ++i) {
      uint16_t b = p[i] & 31, g = (p[i] >> 5) & 31, r = (p[i] >> 10) & 31;
      k.dst[0][i] = uint16_t((b << 3) | (b >> 2));
      k.dst[1][i] = uint16_t((g << 3) | (g >> 2));
      k.dst[2][i] = uint16_t((r << 3) | (r >> 2));
    }
  } else {
    for (int i = 0; i < N; ++i) {
      uint16_t b = p[i] & 31, g = (p[i] >> 5) & 63, r = p[i] >> 11;
      k.dst[0][i] = uint16_t((b << 3) | (b >> 2));
      k.dst[1][i] = uint16_t((g << 2) | (g >> 4));
      k.dst[2][i] = uint16_t((r << 3) | (r >> 2));
    }
  }
}

// A blend factor per pixel for one channel, 0..255 for 0.0 to 1.0. The targets have no alpha:
// destination alpha reads as one, so D3DBLEND_SRCALPHASAT is min(As, 1 - 1) = 0.
ZO_INLINE void BlendFactor(D3DBLEND f, const Chunk& k, int ch, uint16_t* out) {
  switch (f) {
    case D3DBLEND_ZERO:
    case D3DBLEND_INVDESTALPHA:
    case D3DBLEND_SRCALPHASAT:
      for (int i = 0; i < N; ++i) out[i] = 0;
      break;
    case D3DBLEND_SRCCOLOR:
      for (int i = 0; i < N; ++i) out[i] = k.out[ch][i];
      break;
    case D3DBLEND_INVSRCCOLOR:
      for (int i = 0; i < N; ++i) out[i] = uint16_t(255 - k.out[ch][i]);
      break;
    case D3DBLEND_SRCALPHA:
      for (int i = 0; i < N; ++i) out[i] = k.out[3][i];
      break;
    case D3DBLEND_INVSRCALPHA:
      for (int i = 0; i < N; ++i) out[i] = uint16_t(255 - k.out[3][i]);
      break;
    case D3DBLEND_DESTCOLOR:
      for (int i = 0; i < N; ++i) out[i] = k.dst[ch][i];
      break;
    case D3DBLEND_INVDESTCOLOR:
      for (int i = 0; i < N; ++i) out[i] = uint16_t(255 - k.dst[ch][i]);
      break;
    case D3DBLEND_ONE:
    case D3DBLEND_DESTALPHA:
    default:
      for (int i = 0; i < N; ++i) out[i] = 255;
      break;
  }
}

ZO_INLINE void Blend(const Config& c, Chunk& k) {
  for (int ch = 0; ch < 3; ++ch) {
    alignas(32) uint16_t fs[N], fd[N];
    BlendFactor(c.srcBlend, k, ch, fs);
    BlendFactor(c.destBlend, k, ch, fd);
    for (int i = 0; i < N; ++i)
      k.out[ch][i] = Min255(uint16_t(Mul255(k.out[ch][i], fs[i]) + Mul255(k.dst[ch][i], fd[i])));
  }
}

// 0..255 to 5 or 6 bits against a threshold t, 0..15 in steps of 64 (8 steps round to nearest):
// the scaled value and the threshold share one 16-bit sum.
ZO_INLINE uint16_t To5(uint16_t v, uint16_t t) {
  return uint16_t(uint16_t(v * 249 + (t << 1)) >> 11);
}
ZO_INLINE uint16_t To6(uint16_t v, uint16_t t) {
  return uint16_t(uint16_t(v * 253 + t) >> 10);
}

ZO_INLINE void WriteTarget(Format f, const uint16_t* dither, uint8_t* row, int n, Chunk& k) {
  if (f == Format::X8R8G8B8) {
    alignas(32) uint32_t p[N];
    for (int i = 0; i < N; ++i) {
      uint32_t v = uint32_t(k.out[0][i]) | uint32_t(k.out[1][i]) << 8 | uint32_t(k.out[2][i]) << 16;
      p[i] = k.mask[i] ? v : k.raw[i];
    }
    std::memcpy(row, p, size_t(n) * 4);
    return;
  }
  alignas(32) uint16_t p[N];
  if (f == Format::X1R5G5B5) {
    for (int i = 0; i < N; ++i) {
      uint16_t v = uint16_t(To5(k.out[2][i], dither[i]) << 10 | To5(k.out[1][i], dither[i]) << 5 |
                            To5(k.out[0][i], dither[i]));
      p[i] = k.mask[i] ? v : uint16_t(k.raw[i]);
    }
  } else {
    for (int i = 0; i < N; ++i) {
      uint16_t v = uint16_t(To5(k.out[2][i], dither[i]) << 11 | To6(k.out[1][i], dither[i]) << 5 |
                            To5(k.out[0][i], dither[i]));
      p[i] = k.mask[i] ? v : uint16_t(k.raw[i]);
    }
  }
  std::memcpy(row, p, size_t(n) * 2);
}

ZO_INLINE bool Any(const uint16_t* mask) {
  uint16_t any = 0;
  for (int i = 0; i < N; ++i) any |= mask[i];
  return any != 0;
}

// --- The span -----------------------------------------------------------------------------------

ZO_INLINE uint32_t Modular(double v, double scale) {
  return uint32_t(uint64_t(ToFixed(v, scale, -4.0e18, 4.0e18)));
}

ZO_INLINE void StartRamps(const Config& c, const Prim& p, double x, double y, Ramps& r) {
  r.z = uint32_t(ToFixed(p.z.At(x, y) + 0.5, 1 << kZShift, 0.0, kZMax));
  r.zStep = uint32_t(p.zStep);
  if (!c.perspective) {
    for (int ch = 0; ch < 4; ++ch) {
      r.diffuse[ch] = uint32_t(ToFixed(p.diffuse[ch].At(x, y) + 0.5, 1 << kColorShift, 0.0, kColorMax));
      r.diffuseStep[ch] = uint32_t(p.diffuseStep[ch]);
    }
    if (c.specular) {
      for (int ch = 0; ch < 3; ++ch) {
        r.specular[ch] = uint32_t(ToFixed(p.specular[ch].At(x, y) + 0.5, 1 << kColorShift, 0.0, kColorMax));
        r.specularStep[ch] = uint32_t(p.specularStep[ch]);
      }
    }
    if (c.textured) {
      r.s = Modular(p.s.At(x, y), 1 << kTexShift);
      r.t = Modular(p.t.At(x, y), 1 << kTexShift);
      r.sStep = p.sStep;
      r.tStep = p.tStep;
    }
    return;
  }
  r.w = float(p.w.At(x, y));
  r.wStep = float(p.w.dx);
  for (int ch = 0; ch < 4; ++ch) {
    r.diffuseW[ch] = float(p.diffuse[ch].At(x, y));
    r.diffuseWStep[ch] = float(p.diffuse[ch].dx);
  }
  if (c.specular) {
    for (int ch = 0; ch < 3; ++ch) {
      r.specularW[ch] = float(p.specular[ch].At(x, y));
      r.specularWStep[ch] = float(p.specular[ch].dx);
    }
  }
  if (c.textured) {
    r.sw = float(p.s.At(x, y));
    r.swStep = float(p.s.dx);
    r.tw = float(p.t.At(x, y));
    r.twStep = float(p.t.dx);
  }
}

template <class Source>
ZO_SPAN void Span(const Prim& p, int y, int x0, int x1) {
  const Config c = Source::Get(p);
  const Shader& sh = *p.shader;
  const int bpp = c.target == Format::X8R8G8B8 ? 4 : 2;
  uint8_t* row = sh.color + ptrdiff_t(y) * sh.colorPitch + ptrdiff_t(x0) * bpp;
  uint16_t* zRow = (c.zTest || c.zWrite)
                       ? reinterpret_cast<uint16_t*>(sh.depth + ptrdiff_t(y) * sh.depthPitch) + x0
                       : nullptr;
  const uint16_t* dither = Dither(c.dither, y, x0);

  Ramps r{};
  StartRamps(c, p, x0, y, r);
  for (int x = x0; x < x1; x += N) {
    const int n = x1 - x < N ? x1 - x : N;
    uint8_t* at = row + ptrdiff_t(x - x0) * bpp;
    uint16_t* zAt = zRow ? zRow + (x - x0) : nullptr;
    Chunk k;
    for (int i = 0; i < N; ++i) k.mask[i] = i < n ? 0xFFFF : 0;
    if (c.perspective)
      PerspectiveAttributes(c, sh, r, k);
    else
      AffineAttributes(c, r, k);

    bool drawn = true;
    if (c.zTest) {
      LoadChunk(k.zOld, zAt, n);
      Compare(c.zFunc, [&](auto pass) {
        for (int i = 0; i < N; ++i) k.mask[i] &= pass(k.z[i], k.zOld[i]) ? 0xFFFF : 0;
      });
      drawn = Any(k.mask);
    }
    if (drawn) {
      if (c.textured) Sample(c, sh, k);
      Stage0(c, k);
      if (c.alphaTest) {
        const uint16_t ref = uint16_t(c.alphaRef & 255);
        Compare(c.alphaFunc, [&](auto pass) {
          for (int i = 0; i < N; ++i) k.mask[i] &= pass(k.out[3][i], ref) ? 0xFFFF : 0;
        });
        drawn = Any(k.mask);
      }
    }
    if (drawn) {
      ReadTarget(c.target, at, n, k);
      if (c.blend) Blend(c, k);
      WriteTarget(c.target, dither, at, n, k);
      if (c.zWrite) {
        if (!c.zTest) LoadChunk(k.zOld, zAt, n);
        alignas(32) uint16_t zNew[N];
        for (int i = 0; i < N; ++i) zNew[i] = k.mask[i] ? k.z[i] : k.zOld[i];
        std::memcpy(zAt, zNew, size_t(n) * 2);
      }
    }
  }
}

struct General {
  static Config Get(const Prim& p) { return p.config; }
};

template <Config C>
struct Fixed {
  static constexpr Config Get(const Prim&) { return C; }
};

// The light show's flat: texture times vertex colour and alpha, bilinear and wrapped, Z-tested
// and written, added onto the target weighted by its alpha.
constexpr Config Additive(Format target, bool dither) {
  Config c;
  c.target = target;
  c.dither = dither;
  c.zTest = true;
  c.zFunc = D3DCMP_LESSEQUAL;
  c.zWrite = true;
  c.textured = true;
  c.bilinear = true;
  c.colorOp = Op::Modulate;
  c.color1 = Arg::Texture;
  c.color2 = Arg::Diffuse;
  c.alphaOp = Op::Modulate;
  c.alpha1 = Arg::Texture;
  c.alpha2 = Arg::Diffuse;
  c.blend = true;
  c.srcBlend = D3DBLEND_SRCALPHA;
  c.destBlend = D3DBLEND_ONE;
  return c;
}

constexpr Config kAdditive565 = Additive(Format::R5G6B5, true);
constexpr Config kAdditive565Plain = Additive(Format::R5G6B5, false);
constexpr Config kAdditive8888 = Additive(Format::X8R8G8B8, false);

using Alias16 = uint16_t __attribute__((may_alias));

// The chunks of a flat span once its texel pairs are fetched. Over an opaque texture the alpha
// is the vertex alpha alone, so colour and alpha fold into one factor per channel.
template <Config C, bool Opaque, class Pixel>
ZO_INLINE void FlatChunks(Pixel* row, uint16_t* zRow, uint16_t z, const uint16_t* diffuse,
                          const uint16_t* dither, const uint64_t* pair, const uint16_t* fu, int length) {
  uint16_t weight[3];
  for (int ch = 0; ch < 3; ++ch) weight[ch] = Opaque ? Mul255(diffuse[ch], diffuse[3]) : diffuse[ch];
  for (int c = 0; c < length; c += N) {
    const int m = length - c < N ? length - c : N;
    Pixel* at = row + c;
    uint16_t* zAt = zRow + c;
    alignas(32) uint16_t zOld[N];
    alignas(32) Pixel old[N];
    if (m == N) {
      std::memcpy(zOld, zAt, sizeof zOld);
      std::memcpy(old, at, sizeof old);
    } else {
      for (int i = 0; i < N; ++i) {
        zOld[i] = i < m ? zAt[i] : 0;
        old[i] = i < m ? at[i] : 0;
      }
    }
    alignas(32) uint16_t zNew[N];
    alignas(32) Pixel pixel[N];
    const uint64_t* pairs = pair + c;
    const uint16_t* fus = fu + c;
    for (int i = 0; i < N; ++i) {
      const uint32_t left = uint32_t(pairs[i]), right = uint32_t(pairs[i] >> 32);
      uint16_t texel[4];
      for (int ch = 0; ch < (Opaque ? 3 : 4); ++ch)
        texel[ch] = Lerp(uint16_t((left >> (8 * ch)) & 255), uint16_t((right >> (8 * ch)) & 255), fus[i]);
      const uint16_t alpha = Opaque ? 255 : Mul255(texel[3], diffuse[3]);
      uint16_t dst[3];
      if constexpr (C.target == Format::X8R8G8B8) {
        for (int ch = 0; ch < 3; ++ch) dst[ch] = uint16_t((old[i] >> (8 * ch)) & 255);
      } else {
        const uint16_t b5 = old[i] & 31, g6 = (old[i] >> 5) & 63, r5 = old[i] >> 11;
        dst[0] = uint16_t((b5 << 3) | (b5 >> 2));
        dst[1] = uint16_t((g6 << 2) | (g6 >> 4));
        dst[2] = uint16_t((r5 << 3) | (r5 >> 2));
      }
      uint16_t out[3];
      for (int ch = 0; ch < 3; ++ch) {
        const uint16_t src = Mul255(texel[ch], weight[ch]);
        out[ch] = Min255(uint16_t((Opaque ? src : Mul255(src, alpha)) + dst[ch]));
      }
      Pixel v;
      if constexpr (C.target == Format::X8R8G8B8)
        v = uint32_t(out[0]) | uint32_t(out[1]) << 8 | uint32_t(out[2]) << 16;
      else
        v = uint16_t(To5(out[2], dither[i]) << 11 | To6(out[1], dither[i]) << 5 | To5(out[0], dither[i]));
      const bool pass = z <= zOld[i];
      pixel[i] = pass ? v : old[i];
      zNew[i] = pass ? z : zOld[i];
    }
    if (m == N) {
      std::memcpy(zAt, zNew, sizeof zNew);
      std::memcpy(at, pixel, sizeof pixel);
    } else {
      for (int i = 0; i < m; ++i) {
        zAt[i] = zNew[i];
        at[i] = pixel[i];
      }
    }
  }
}

// A texel coordinate's whole texel, wrapped into [0, size): by a mask for powers of two, else
// by the remainder (as the staged pipeline's Wrap does).
ZO_INLINE uint32_t WrapTexel(uint32_t fixed, int size, bool pow2) {
  if (pow2) return (fixed >> kTexShift) & uint32_t(size - 1);
  int32_t c = int32_t(fixed) >> kTexShift;
  c %= size;
  return uint32_t(c < 0 ? c + size : c);
}

// The light show's flat: one texture row pair, one depth and one colour along the whole span
// (a screen-aligned quad). The two texture rows are blended into one first, so each pixel reads
// one texel pair; the rest of a chunk is a single loop without gathers. Other spans of the same
// configuration take the staged pipeline. Textures may have any size: each axis wraps by its
// mask or by its remainder (the configuration's addressing may be Wrap where C's is WrapPow2).
template <Config C>
ZO_SPAN void FlatSpan(const Prim& p, int y, int x0, int x1) {
  const bool pow2U = p.config.addressU == Address::WrapPow2, pow2V = p.config.addressV == Address::WrapPow2;
  if (p.tStep != 0 || p.zStep != 0 ||
      (p.diffuseStep[0] | p.diffuseStep[1] | p.diffuseStep[2] | p.diffuseStep[3]))
    return pow2U && pow2V ? Span<Fixed<C>>(p, y, x0, x1) : Span<General>(p, y, x0, x1);
  using Pixel = std::conditional_t<C.target == Format::X8R8G8B8, uint32_t, uint16_t>;
  const Shader& sh = *p.shader;
  Pixel* row = reinterpret_cast<Pixel*>(sh.color + ptrdiff_t(y) * sh.colorPitch) + x0;
  uint16_t* zRow = reinterpret_cast<uint16_t*>(sh.depth + ptrdiff_t(y) * sh.depthPitch) + x0;
  const int width = sh.texWidth, height = sh.texHeight, pitch = width + 1;

  Ramps r{};
  StartRamps(C, p, x0, y, r);
  const uint16_t z = Level(r.z, kZMax, kZShift);
  uint16_t diffuse[4];
  for (int ch = 0; ch < 4; ++ch) diffuse[ch] = Level(r.diffuse[ch], kColorMax, kColorShift);
  const uint16_t* dither = Dither(C.dither, y, x0);

  // The columns the span reads, and the two rows blended over them.
  const int n = x1 - x0;
  const uint32_t sLast = r.s + uint32_t(n - 1) * r.sStep;
  const bool forward = int32_t(r.sStep) >= 0;
  // A span that wraps round the texture (its last column may even equal its first) reads all of it.
  const int32_t lo = int32_t(forward ? r.s : sLast) >> kTexShift, hi = int32_t(forward ? sLast : r.s) >> kTexShift;
  int first = int(WrapTexel(forward ? r.s : sLast, width, pow2U));
  int last = first + (hi - lo);
  if (int64_t(n) * std::abs(int64_t(int32_t(r.sStep))) >= (int64_t(width) << kTexShift) || hi - lo >= width ||
      last >= width) {
    first = 0;
    last = width - 1;
  }
  const uint32_t* rows = sh.texels + size_t(WrapTexel(r.t, height, pow2V)) * pitch;
  const uint16_t fv = uint16_t((r.t >> (kTexShift - 8)) & 255);
  // The next row down most likely reads the rows below these: have them on their way.
  const uint32_t* below = sh.texels + size_t(WrapTexel(r.t + (2u << kTexShift), height, pow2V)) * pitch;
  for (int c = first; c <= last + 1; c += 16) __builtin_prefetch(below + c);
  alignas(32) uint32_t blended[4097];
  {
    const Alias16* top = reinterpret_cast<const Alias16*>(rows + first);
    const Alias16* bottom = reinterpret_cast<const Alias16*>(rows + pitch + first);
    Alias16* out = reinterpret_cast<Alias16*>(blended + first);
    const int count = 2 * (last - first + 2);
    for (int j = 0; j < count; ++j) {
      const uint16_t lo = Lerp(top[j] & 255, bottom[j] & 255, fv);
      const uint16_t hi = Lerp(top[j] >> 8, bottom[j] >> 8, fv);
      out[j] = uint16_t(lo | hi << 8);
    }
  }

  // Pixels go in runs: where each reads, then the texel pairs (scalar loads, all of them before
  // the vector loop needs the first), then the chunks.
  constexpr int kRun = 1024;
  alignas(64) uint16_t fu[kRun];
  alignas(64) uint32_t column[kRun];
  alignas(64) uint64_t pair[kRun];
  for (int run = x0; run < x1; run += kRun) {
    const int length = x1 - run < kRun ? x1 - run : kRun;
    const int padded = (length + N - 1) / N * N;
    if (pow2U) {
      for (int i = 0; i < padded; ++i) {
        const uint32_t s = r.s + uint32_t(i < length ? i : length - 1) * r.sStep;
        fu[i] = uint16_t((s >> (kTexShift - 8)) & 255);
        column[i] = WrapTexel(s, width, true);
      }
    } else {
      for (int i = 0; i < padded; ++i) {
        const uint32_t s = r.s + uint32_t(i < length ? i : length - 1) * r.sStep;
        fu[i] = uint16_t((s >> (kTexShift - 8)) & 255);
        column[i] = WrapTexel(s, width, false);
      }
    }
    for (int i = 0; i < padded; ++i) std::memcpy(&pair[i], blended + column[i], 8);
    r.s += uint32_t(length) * r.sStep;

    if (sh.texOpaque)
      FlatChunks<C, true>(row, zRow, z, diffuse, dither, pair, fu, length);
    else
      FlatChunks<C, false>(row, zRow, z, diffuse, dither, pair, fu, length);
    row += length;
    zRow += length;
  }
}

}  // namespace

SpanFn SelectSpan(const Config& config) {
  // The flat's fast span takes textures of any size that wrap.
  Config flat = config;
  if (flat.addressU == Address::Wrap) flat.addressU = Address::WrapPow2;
  if (flat.addressV == Address::Wrap) flat.addressV = Address::WrapPow2;
  if (flat == kAdditive565) return FlatSpan<kAdditive565>;
  if (flat == kAdditive565Plain) return FlatSpan<kAdditive565Plain>;
  if (flat == kAdditive8888) return FlatSpan<kAdditive8888>;
  return Span<General>;
}

void ClearSpan(const Prim& p, int y, int x0, int x1) {
  const Shader& sh = *p.shader;
  if (p.clearFlags & D3DCLEAR_TARGET) {
    uint8_t* row = sh.color + ptrdiff_t(y) * sh.colorPitch;
    if (sh.colorFormat == Format::X8R8G8B8) {
      uint32_t* q = reinterpret_cast<uint32_t*>(row);
      for (int x = x0; x < x1; ++x) q[x] = p.clearColor;
    } else {
      uint16_t* q = reinterpret_cast<uint16_t*>(row);
      for (int x = x0; x < x1; ++x) q[x] = uint16_t(p.clearColor);
    }
  }
  if ((p.clearFlags & D3DCLEAR_ZBUFFER) && sh.depth) {
    uint16_t* q = reinterpret_cast<uint16_t*>(sh.depth + ptrdiff_t(y) * sh.depthPitch);
    for (int x = x0; x < x1; ++x) q[x] = p.clearZ;
  }
}

}  // namespace raster::detail
