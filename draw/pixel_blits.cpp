// pixel_blits.cpp -- software copies of a sprite onto the back buffer that work pixel by pixel:
// mirrors, blends, fades, brightness and colour changes, blurs, displacement and smears.
#include "draw/zo_draw.h"

namespace zoDraw {

namespace {

// Column sums of the box blur, one per channel; areas wider than this are cut.
constexpr int MaxBlurWidth = 4096;
int BlurColumns[3][MaxBlurWidth];

// The locked source and back buffer of one blit and the part of it that is drawn, or nothing to
// draw. `state` is 1 when locked, -1 when a lock failed, 0 when the blit was clipped away.
struct Blit {
  PixelLock source, back;
  BlitArea area;
  int state;
};

Blit Begin(int x, int y, int index, int left, int top, int right, int bottom) {
  Blit b{};
  if (!ClipToScreen(x, y, left, top, right, bottom, &b.area)) return b;
  if (!LockBlit(index, &b.source, &b.back)) {
    b.state = -1;
    return b;
  }
  b.state = 1;
  if (!ClipToSource(b.source, &b.area) || !ClipToBack(b.back, &b.area)) {
    UnlockBlit(b.source, b.back);
    b.state = 0;
  }
  return b;
}

const WORD* SourceRow(const Blit& b, int r) {
  return b.source.bits + (b.area.top + r) * b.source.pitch + b.area.left;
}
WORD* BackRow(const Blit& b, int r) {
  return b.back.bits + (b.area.y + r) * b.back.pitch + b.area.x;
}

// Runs `mix` over every non-zero source pixel of the clipped blit: it gets the source and back
// buffer pixels and the pixel's column and row in the given rectangle, and returns the new back
// buffer pixel.
template <typename Mix>
int Blend(int x, int y, int index, int left, int top, int right, int bottom, Mix mix) {
  Blit b = Begin(x, y, index, left, top, right, bottom);
  if (b.state <= 0) return b.state == 0 ? 1 : 0;
  for (int r = 0; r < b.area.height; ++r) {
    const WORD* s = SourceRow(b, r);
    WORD* d = BackRow(b, r);
    int row = b.area.top + r - top;
    for (int k = 0; k < b.area.width; ++k)
      if (s[k] != 0) d[k] = mix(s[k], d[k], b.area.left + k - left, row);
  }
  UnlockBlit(b.source, b.back);
  return 1;
}

// FadeMixTable per channel with the given t of each channel.
WORD FadeMix(WORD s, WORD d, const int (&t)[3]) {
  const BYTE* a = PixelSplitTable[s];
  const BYTE* b = PixelSplitTable[d];
  return static_cast<WORD>(FadeMixTable[t[0] * 1024 + a[0] * 32 + b[0]] |
                           FadeMixTable[32768 + t[1] * 1024 + a[1] * 32 + b[1]] |
                           FadeMixTable[65536 + t[2] * 1024 + a[2] * 32 + b[2]]);
}

int FadeLevels(int x, int y, const int (&level)[3], int index, int left, int top, int right, int bottom) {
  const int t[3] = {31 - ClampLevel(level[0]), 31 - ClampLevel(level[1]), 31 - ClampLevel(level[2])};
  return Blend(x, y, index, left, top, right, bottom,
               [&](WORD s, WORD d, int, int) { return FadeMix(s, d, t); });
}

// The number of whole steps a position lies past the start (0 before it).
int StepsPast(int position, int start, int step) {
  if (step < 1) step = 1;
  return position < start ? 0 : (position - start) / step;
}

int Brighten(int x, int y, const float (&factor)[3], int index, int left, int top, int right, int bottom) {
  return Blend(x, y, index, left, top, right, bottom, [&](WORD s, WORD, int, int) {
    int v[3];
    for (int c = 0; c < 3; ++c) v[c] = ToPixels(static_cast<float>(ChannelOf(s, c)) * factor[c]);
    return FromChannels(v);
  });
}

int DarkenBy(int x, int y, const int (&amount)[3], int index, int left, int top, int right, int bottom) {
  const int a[3] = {ClampLevel(amount[0]), ClampLevel(amount[1]), ClampLevel(amount[2])};
  return Blend(x, y, index, left, top, right, bottom, [&](WORD s, WORD, int, int) {
    const BYTE* p = PixelSplitTable[s];
    return static_cast<WORD>(SubtractTable[p[0] * 32 + a[0]] | SubtractTable[1024 + p[1] * 32 + a[1]] |
                             SubtractTable[2048 + p[2] * 32 + a[2]]);
  });
}

}  // namespace

int PutMirror(int x, int y, int mode, int index, int left, int top, int right, int bottom) {
  BlitArea a;
  if (!ClipToScreen(x, y, left, top, right, bottom, &a)) return 1;
  PixelLock source, back;
  if (!LockBlit(index, &source, &back)) return 0;
  ClipToBack(back, &a);
  const bool across = mode == 1 || mode == 3, down = mode == 2 || mode == 3;
  for (int r = 0; r < a.height; ++r) {
    int sy = down ? top + bottom - 1 - (a.top + r) : a.top + r;
    if (sy < 0 || sy >= source.height) continue;
    const WORD* s = source.bits + sy * source.pitch;
    WORD* d = back.bits + (a.y + r) * back.pitch + a.x;
    for (int k = 0; k < a.width; ++k) {
      int sx = across ? left + right - 1 - (a.left + k) : a.left + k;
      if (sx >= 0 && sx < source.width && s[sx] != 0) d[k] = s[sx];
    }
  }
  UnlockBlit(source, back);
  return 1;
}

int HalfBlendRect(int left, int top, int right, int bottom, DWORD colour) {
  RECT clip;
  if (!ScreenClip(&clip)) return 1;
  if (left < clip.left) left = clip.left;
  if (top < clip.top) top = clip.top;
  if (right > clip.right) right = clip.right;
  if (bottom > clip.bottom) bottom = clip.bottom;
  if (left >= right || top >= bottom) return 1;
  PixelLock back;
  if (!LockPixels(BackSurface, &back)) return 0;
  if (right > back.width) right = back.width;
  if (bottom > back.height) bottom = back.height;
  const DWORD half = PixelInfo.HalfMask;
  const DWORD added = (colour >> 1) & half;
  for (int y = top; y < bottom; ++y) {
    WORD* d = back.bits + y * back.pitch;
    for (int x = left; x < right; ++x) d[x] = static_cast<WORD>(((d[x] >> 1) & half) + added);
  }
  UnlockPixels(back);
  return 1;
}

int HalfBlend(int x, int y, int index, int left, int top, int right, int bottom) {
  const DWORD half = PixelInfo.HalfMask;
  return Blend(x, y, index, left, top, right, bottom, [=](WORD s, WORD d, int, int) {
    return static_cast<WORD>(((s >> 1) & half) + ((d >> 1) & half));
  });
}

int AlphaBlend(int x, int y, float alpha, int index, int left, int top, int right, int bottom) {
  return AlphaBlendRGB(x, y, alpha, alpha, alpha, index, left, top, right, bottom);
}

int AlphaBlendRGB(int x, int y, float red, float green, float blue, int index, int left, int top, int right,
                  int bottom) {
  const float alpha[3] = {red, green, blue};
  return Blend(x, y, index, left, top, right, bottom,
               [&](WORD s, WORD d, int, int) { return AlphaMix(s, d, alpha); });
}

int FadeBlend(int x, int y, int level, int index, int left, int top, int right, int bottom) {
  const int levels[3] = {level, level, level};
  return FadeLevels(x, y, levels, index, left, top, right, bottom);
}

int FadeBlendRGB(int x, int y, int red, int green, int blue, int index, int left, int top, int right,
                 int bottom) {
  const int levels[3] = {red, green, blue};
  return FadeLevels(x, y, levels, index, left, top, right, bottom);
}

// The source weight 1 - A falls by 1/32 every `step` rows or columns past `start`: A starts at
// 1 - alpha and never goes below 0.
int GradientBlend(int x, int y, float red, float green, float blue, int vertical, int start, int step,
                  int index, int left, int top, int right, int bottom) {
  const float alpha[3] = {red, green, blue};
  return Blend(x, y, index, left, top, right, bottom, [&](WORD s, WORD d, int column, int row) {
    float lowered = static_cast<float>(StepsPast(vertical ? row : column, start, step)) / 32.0f;
    int v[3];
    for (int c = 0; c < 3; ++c) {
      float a = 1.0f - alpha[c] - lowered;
      if (a < 0.0f) a = 0.0f;
      v[c] = ToPixels(static_cast<float>(ChannelOf(d, c)) * a +
                      static_cast<float>(ChannelOf(s, c)) * (1.0f - a));
    }
    return FromChannels(v);
  });
}

int GradientFade(int x, int y, int red, int green, int blue, int vertical, int start, int step, int index,
                 int left, int top, int right, int bottom) {
  const int first[3] = {31 - ClampLevel(red), 31 - ClampLevel(green), 31 - ClampLevel(blue)};
  return Blend(x, y, index, left, top, right, bottom, [&](WORD s, WORD d, int column, int row) {
    int past = StepsPast(vertical ? row : column, start, step);
    int t[3];
    for (int c = 0; c < 3; ++c) t[c] = first[c] - past > 0 ? first[c] - past : 0;
    return FadeMix(s, d, t);
  });
}

int AddBlend(int x, int y, int index, int left, int top, int right, int bottom) {
  return AddBlendLevel(x, y, 1.0f, index, left, top, right, bottom);
}

int AddBlendLevel(int x, int y, float alpha, int index, int left, int top, int right, int bottom) {
  const int t = ClampLevel(ToPixels(31.0f - alpha * 31.0f)) * 1024;
  return Blend(x, y, index, left, top, right, bottom, [=](WORD s, WORD d, int, int) {
    const BYTE* a = PixelSplitTable[s];
    const BYTE* b = PixelSplitTable[d];
    return static_cast<WORD>(FadeAddTable[t + a[0] * 32 + b[0]] | FadeAddTable[32768 + t + a[1] * 32 + b[1]] |
                             FadeAddTable[65536 + t + a[2] * 32 + b[2]]);
  });
}

int SubtractBlend(int x, int y, int index, int left, int top, int right, int bottom) {
  return Blend(x, y, index, left, top, right, bottom, [](WORD s, WORD d, int, int) {
    const BYTE* a = PixelSplitTable[s];
    const BYTE* b = PixelSplitTable[d];
    return static_cast<WORD>(SubtractTable[b[0] * 32 + a[0]] | SubtractTable[1024 + b[1] * 32 + a[1]] |
                             SubtractTable[2048 + b[2] * 32 + a[2]]);
  });
}

// Each source pixel is averaged with the back buffer beside it wherever the source is empty
// there, so that a keyed sprite's outline blends into what lies under it.
int EdgeSmooth(int x, int y, int index, int left, int top, int right, int bottom) {
  Blit b = Begin(x, y, index, left, top, right, bottom);
  if (b.state <= 0) return b.state == 0 ? 1 : 0;
  const int w = b.area.width, h = b.area.height;
  const int dx[4] = {-1, 1, 0, 0}, dy[4] = {0, 0, -1, 1};
  for (int r = 0; r < h; ++r) {
    const WORD* s = SourceRow(b, r);
    WORD* d = BackRow(b, r);
    for (int k = 0; k < w; ++k) {
      if (s[k] == 0) continue;
      const BYTE* p = PixelSplitTable[s[k]];
      int sum[3] = {p[0], p[1], p[2]}, count = 1;
      for (int n = 0; n < 4; ++n) {
        int nk = k + dx[n], nr = r + dy[n];
        if (nk < 0 || nk >= w || nr < 0 || nr >= h || SourceRow(b, nr)[nk] != 0) continue;
        const BYTE* q = PixelSplitTable[BackRow(b, nr)[nk]];
        for (int c = 0; c < 3; ++c) sum[c] += q[c];
        ++count;
      }
      d[k] = count == 1 ? s[k] : JoinComponents(sum[0] / count, sum[1] / count, sum[2] / count);
    }
  }
  UnlockBlit(b.source, b.back);
  return 1;
}

int ChannelMask(int x, int y, int red, int green, int blue, int index, int left, int top, int right,
                int bottom) {
  const WORD mask = static_cast<WORD>((red ? PixelInfo.RedMask : 0) | (green ? PixelInfo.GreenMask : 0) |
                                      (blue ? PixelInfo.BlueMask : 0));
  return Blend(x, y, index, left, top, right, bottom,
               [=](WORD s, WORD, int, int) { return static_cast<WORD>(s & mask); });
}

int Brightness(int x, int y, float factor, int index, int left, int top, int right, int bottom) {
  const float factors[3] = {factor, factor, factor};
  return Brighten(x, y, factors, index, left, top, right, bottom);
}

int BrightnessRGB(int x, int y, float red, float green, float blue, int index, int left, int top, int right,
                  int bottom) {
  const float factors[3] = {red, green, blue};
  return Brighten(x, y, factors, index, left, top, right, bottom);
}

int Darken(int x, int y, int amount, int index, int left, int top, int right, int bottom) {
  const int amounts[3] = {amount, amount, amount};
  return DarkenBy(x, y, amounts, index, left, top, right, bottom);
}

int DarkenRGB(int x, int y, int red, int green, int blue, int index, int left, int top, int right,
              int bottom) {
  const int amounts[3] = {red, green, blue};
  return DarkenBy(x, y, amounts, index, left, top, right, bottom);
}

// The block of each pixel starts at it and is cut at the area's right and bottom edges. Column
// sums over the rows of the current block make the work per pixel constant.
int BoxBlur(int x, int y, int size, int index, int left, int top, int right, int bottom) {
  if (size < 1) return 1;
  Blit b = Begin(x, y, index, left, top, right, bottom);
  if (b.state <= 0) return b.state == 0 ? 1 : 0;
  const int w = b.area.width < MaxBlurWidth ? b.area.width : MaxBlurWidth, h = b.area.height;
  for (int c = 0; c < 3; ++c)
    for (int k = 0; k < w; ++k) BlurColumns[c][k] = 0;
  const int firstRows = size < h ? size : h;
  for (int r = 0; r < firstRows; ++r)
    for (int k = 0; k < w; ++k)
      for (int c = 0; c < 3; ++c) BlurColumns[c][k] += PixelSplitTable[SourceRow(b, r)[k]][c];
  for (int r = 0; r < h; ++r) {
    const int rows = (r + size < h ? r + size : h) - r;
    const WORD* s = SourceRow(b, r);
    WORD* d = BackRow(b, r);
    int sum[3] = {0, 0, 0};
    const int firstColumns = size < w ? size : w;
    for (int k = 0; k < firstColumns; ++k)
      for (int c = 0; c < 3; ++c) sum[c] += BlurColumns[c][k];
    for (int k = 0; k < w; ++k) {
      const int count = ((k + size < w ? k + size : w) - k) * rows;
      if (s[k] != 0) d[k] = JoinComponents(sum[0] / count, sum[1] / count, sum[2] / count);
      for (int c = 0; c < 3; ++c) {
        sum[c] -= BlurColumns[c][k];
        if (k + size < w) sum[c] += BlurColumns[c][k + size];
      }
    }
    for (int k = 0; k < w; ++k)
      for (int c = 0; c < 3; ++c) {
        BlurColumns[c][k] -= PixelSplitTable[s[k]][c];
        if (r + size < h) BlurColumns[c][k] += PixelSplitTable[SourceRow(b, r + size)[k]][c];
      }
  }
  UnlockBlit(b.source, b.back);
  return 1;
}

int Greyscale(int x, int y, int index, int left, int top, int right, int bottom) {
  return Blend(x, y, index, left, top, right, bottom, [](WORD s, WORD, int, int) {
    const BYTE* p = PixelSplitTable[s];
    int grey = ThirdTable[p[0] + p[1] + p[2]];
    return JoinComponents(grey, grey, grey);
  });
}

// Each back-buffer pixel under a source pixel takes the one k rows below it, k from the source's
// red; the rows below have not been moved yet when a row is done.
int Displace(int x, int y, float alpha, int index, int left, int top, int right, int bottom) {
  Blit b = Begin(x, y, index, left, top, right, bottom);
  if (b.state <= 0) return b.state == 0 ? 1 : 0;
  const int lowered = ToPixels(31.0f - alpha * 31.0f);
  for (int r = 0; r < b.area.height; ++r) {
    const WORD* s = SourceRow(b, r);
    WORD* d = BackRow(b, r);
    for (int k = 0; k < b.area.width; ++k) {
      if (s[k] == 0) continue;
      long long shift = static_cast<long long>(PixelSplitTable[s[k]][0]) - lowered;
      if (shift < 1 || r + shift >= b.area.height) shift = 0;
      d[k] = BackRow(b, r + static_cast<int>(shift))[k];
    }
  }
  UnlockBlit(b.source, b.back);
  return 1;
}

// The source runs for `length` pixels from its start edge, then its last pixel read repeats to
// the end: the screen's edge for types 0 (from the left) and 2 (from the top), the rectangle's
// for types 1 (from the right) and 3 (from the bottom).
int Smear(int x, int y, int type, int length, int index, int left, int top, int right, int bottom) {
  if (type < 0 || type > 3) return 1;
  const int sw = right - left, sh = bottom - top;
  const bool across = type <= 1;
  // The far edge of the drawn area, as a width and height measured from (x, y).
  const int w = type == 0 ? ScreenWidth - x : sw, h = type == 2 ? ScreenHeight - y : sh;
  BlitArea a;
  if (!ClipToScreen(x, y, 0, 0, w, h, &a)) return 1;
  PixelLock source, back;
  if (!LockBlit(index, &source, &back)) return 0;
  ClipToBack(back, &a);
  // Lines run along the smear: rows for types 0 and 1, columns for 2 and 3.
  const int lines = across ? sh : sw, span = across ? w : h, read = across ? sw : sh;
  for (int line = 0; line < lines; ++line) {
    WORD last = 0;
    for (int n = 0; n < span; ++n) {
      // n counts from the start edge; i is the position from the area's left or top.
      const int i = type == 1 || type == 3 ? span - 1 - n : n;
      if (n < length && n < read) {
        int sx = across ? left + i : left + line, sy = across ? top + line : top + i;
        last = sx >= 0 && sx < source.width && sy >= 0 && sy < source.height
                   ? source.bits[sy * source.pitch + sx]
                   : 0;
      }
      const int dx = (across ? i : line) - a.left, dy = (across ? line : i) - a.top;
      if (last == 0 || dx < 0 || dx >= a.width || dy < 0 || dy >= a.height) continue;
      back.bits[(a.y + dy) * back.pitch + a.x + dx] = last;
    }
  }
  UnlockBlit(source, back);
  return 1;
}

}  // namespace zoDraw
