// scene_pack.cpp -- pack files: four pictures written into a pack beside the program, found in it
// by name and loaded as sprites; one entry is refilled from the pack by SwapPack every second.
#include <crt.h>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "draw/zo_draw.h"
#include "examples/tour/tour.h"
#include "system/zo_system.h"
#include "text/zo_text.h"

namespace {

struct PackPicture {
  const char* name;
  int width, height;
};

const PackPicture Pictures[] = {
    {"WHEEL.BMP", 128, 128}, {"CHECKER.BMP", 128, 128}, {"DUSK.BMP", 160, 96}, {"RINGS.BMP", 112, 112}};
constexpr int PictureCount = sizeof Pictures / sizeof Pictures[0];

int Loaded[PictureCount];
int Swapped = 0;
int SwappedShows = 0;

// A 15-bit pack pixel from 0 to 31 a channel; a dark pixel keeps a touch of blue, so that only
// true black is transparent, as the pack writer has it.
WORD PackPixel(int red, int green, int blue) {
  if (red == 0 && green == 0 && blue == 0) return 0;
  WORD pixel = static_cast<WORD>(red << 10 | green << 5 | blue);
  return pixel != 0 ? pixel : 1;
}

int Clamp31(double v) {
  return v < 0 ? 0 : v > 31 ? 31 : static_cast<int>(v);
}

// The pixel (x, y) of picture n, drawn from a formula.
WORD PicturePixel(int n, int x, int y, int w, int h) {
  double dx = x - w / 2.0, dy = y - h / 2.0, r = std::sqrt(dx * dx + dy * dy);
  switch (n) {
    case 0: {  // a colour wheel, transparent outside its disc
      if (r > w / 2.0 - 1) return 0;
      double a = std::atan2(dy, dx);
      return PackPixel(Clamp31(16 + 15 * std::cos(a)), Clamp31(16 + 15 * std::cos(a - 2.1)),
                       Clamp31(16 + 15 * std::cos(a + 2.1)));
    }
    case 1:  // a checker board
      return ((x / 16 + y / 16) & 1) ? PackPixel(31, 31, 31) : PackPixel(6, 10, 28);
    case 2: {  // a sunset sky over a dark sea
      if (y > h * 2 / 3) return PackPixel(2, 3, 8 + (x + y) % 3);
      return PackPixel(31, Clamp31(28 - 30.0 * y / h), Clamp31(6 + 20.0 * y / h));
    }
    default: {  // rings, with black between them
      int ring = static_cast<int>(r) / 8;
      if (ring % 2 == 1 || r > w / 2.0) return 0;
      return PackPixel(31 - ring * 4, 8 + ring * 3, ring * 5);
    }
  }
}

// The pack, as records of width, height, upper-case name and 15-bit pixels.
int WritePack(const char* path) {
  FILE* file = crt::fopen(path, "wb");
  if (file == nullptr) return 0;
  WORD row[160];
  for (int n = 0; n < PictureCount; ++n) {
    const PackPicture& p = Pictures[n];
    WORD size[2] = {static_cast<WORD>(p.width), static_cast<WORD>(p.height)};
    crt::fwrite(size, 2, 2, file);
    crt::fwrite(p.name, 1, std::strlen(p.name) + 1, file);
    for (int y = 0; y < p.height; ++y) {
      for (int x = 0; x < p.width; ++x) row[x] = PicturePixel(n, x, y, p.width, p.height);
      crt::fwrite(row, 2, p.width, file);
    }
  }
  crt::fclose(file);
  return 1;
}

}  // namespace

int OpenPack() {
  char path[MAX_PATH];
  zoSystem::CopyText(path, sizeof path, zoSystem::GetModulePath(0));
  zoSystem::AppendText(path, sizeof path, "tour.pak");
  if (!WritePack(path)) return 0;
  zoDraw::SetPackFile("tour.pak");
  zoDraw::SetKeyColor(0);
  for (int n = 0; n < PictureCount; ++n) {
    Loaded[n] = zoDraw::LoadPack(Pictures[n].name, SpriteSystem);
    if (Loaded[n] == 0) return 0;
  }
  // The names in a pack are upper case; a request in any case finds them.
  Swapped = zoDraw::LoadPack("rings.bmp", SpriteSystem);
  SwappedShows = PictureCount - 1;
  return Swapped != 0;
}

void DrawPack() {
  zoDraw::Clear();
  zoDraw::FillRect(0, 230, zoDraw::ScreenWidth, 232, 0x39E7);
  int x = 24;
  for (int n = 0; n < PictureCount; ++n) {
    const SpriteObject& sprite = zoDraw::SpriteTable[Loaded[n]];
    zoDraw::Put(x, 200 - sprite.height, Loaded[n], 0, 0, sprite.width, sprite.height);
    char line[64];
    std::snprintf(line, sizeof line, "%s %dx%d", sprite.name, sprite.width, sprite.height);
    PictureLabel(x, 208, line);
    x += sprite.width + 24;
  }
  // Once a second the swapped entry takes the next picture of the pack.
  if (SceneFrames % 60 == 59) {
    SwappedShows = (SwappedShows + 1) % PictureCount;
    zoDraw::SwapPack(Pictures[SwappedShows].name, Swapped, SpriteSystem);
  }
  const SpriteObject& swapped = zoDraw::SpriteTable[Swapped];
  zoDraw::Put(320 - swapped.width / 2, 250, Swapped, 0, 0, swapped.width, swapped.height);
  char line[96];
  std::snprintf(line, sizeof line, "entry %d, refilled by SwapPack: %s", Swapped, swapped.name);
  PictureLabel(320 - 130, 420, line);
  zoText::SetFont(1, 14, 0, 0, 0, 0);
  zoText::SetColor(RGB(160, 200, 255), RGB(0, 0, 0), 1);
  zoText::Print(24, 16, "tour.pak: four pictures in one file, found by name (LoadPack)");
  zoText::EndFont();
}

void ClosePack() {
  for (int n = 0; n < PictureCount; ++n) zoDraw::ReleaseObject(Loaded[n]);
  zoDraw::ReleaseObject(Swapped);
}
