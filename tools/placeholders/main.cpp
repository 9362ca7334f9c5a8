// main.cpp -- zo_placeholders: stand-in pictures for the resource script until the real art is
// made. Writes placeholder_IDB_BITMAP1.bmp to placeholder_IDB_BITMAP10.bmp (nine 256 x 256 lights
// and a 150 x 164 logo, black with a plain mark) and placeholder_MAIN.ico into a folder.
//
//   zo_placeholders folder
#include <cmath>
#include <cstdint>
#include <fstream>
#include <iostream>
#include <string>
#include <vector>

namespace {

struct Rgb {
  uint8_t r, g, b;
};

// One hue per light, so that the stand-ins can be told apart on screen.
const Rgb kHues[9] = {{255, 64, 64}, {255, 160, 32}, {240, 240, 64}, {64, 255, 64},  {64, 240, 240},
                      {64, 96, 255}, {176, 64, 255}, {255, 64, 200}, {255, 255, 255}};

void Put16(std::vector<uint8_t>& out, uint16_t v) {
  out.push_back(static_cast<uint8_t>(v));
  out.push_back(static_cast<uint8_t>(v >> 8));
}

void Put32(std::vector<uint8_t>& out, uint32_t v) {
  Put16(out, static_cast<uint16_t>(v));
  Put16(out, static_cast<uint16_t>(v >> 16));
}

void InfoHeader(std::vector<uint8_t>& out, int width, int height, int bits) {
  Put32(out, 40);
  Put32(out, static_cast<uint32_t>(width));
  Put32(out, static_cast<uint32_t>(height));
  Put16(out, 1);
  Put16(out, static_cast<uint16_t>(bits));
  for (int i = 0; i < 6; ++i) Put32(out, 0);
}

// A light: a disc of the light's hue in the middle of black.
Rgb LightPixel(int x, int y, int size, Rgb hue) {
  double d = std::hypot(x + 0.5 - size / 2.0, y + 0.5 - size / 2.0);
  return d < size / 8.0 ? hue : Rgb{0, 0, 0};
}

// The logo: a grey frame and cross on black.
Rgb LogoPixel(int x, int y, int width, int height) {
  bool frame = x < 2 || y < 2 || x >= width - 2 || y >= height - 2;
  bool cross = std::abs(x * height - y * width) < width * 2 ||
               std::abs((width - 1 - x) * height - y * width) < width * 2;
  return frame || cross ? Rgb{160, 160, 160} : Rgb{0, 0, 0};
}

std::vector<uint8_t> Bitmap(int width, int height, int index) {
  size_t stride = (static_cast<size_t>(width) * 3 + 3) / 4 * 4;
  std::vector<uint8_t> out;
  out.push_back('B');
  out.push_back('M');
  Put32(out, static_cast<uint32_t>(54 + stride * height));
  Put32(out, 0);
  Put32(out, 54);
  InfoHeader(out, width, height, 24);
  for (int row = height - 1; row >= 0; --row) {
    size_t start = out.size();
    for (int x = 0; x < width; ++x) {
      Rgb p = index <= 9 ? LightPixel(x, row, width, kHues[index - 1]) : LogoPixel(x, row, width, height);
      out.push_back(p.b);
      out.push_back(p.g);
      out.push_back(p.r);
    }
    out.resize(start + stride, 0);
  }
  return out;
}

// A 32 x 32 icon of 32 bits: an orange disc on black, fully opaque.
std::vector<uint8_t> Icon() {
  const int size = 32;
  std::vector<uint8_t> image;
  InfoHeader(image, size, size * 2, 32);  // the height counts the colour image and the mask
  for (int row = size - 1; row >= 0; --row)
    for (int x = 0; x < size; ++x) {
      Rgb p = std::hypot(x + 0.5 - size / 2.0, row + 0.5 - size / 2.0) < 10 ? kHues[1] : Rgb{0, 0, 0};
      image.push_back(p.b);
      image.push_back(p.g);
      image.push_back(p.r);
      image.push_back(255);
    }
  image.resize(image.size() + size * 4, 0);  // the mask: every pixel shown
  std::vector<uint8_t> out;
  Put16(out, 0);
  Put16(out, 1);
  Put16(out, 1);
  out.push_back(size);
  out.push_back(size);
  out.push_back(0);
  out.push_back(0);
  Put16(out, 1);
  Put16(out, 32);
  Put32(out, static_cast<uint32_t>(image.size()));
  Put32(out, 6 + 16);
  out.insert(out.end(), image.begin(), image.end());
  return out;
}

bool Write(const std::string& path, const std::vector<uint8_t>& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  if (out.flush()) return true;
  std::cerr << path << ": cannot write\n";
  return false;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::cerr << "usage: zo_placeholders folder\n";
    return 2;
  }
  std::string dir = argv[1];
  for (int i = 1; i <= 10; ++i) {
    std::vector<uint8_t> bmp = i <= 9 ? Bitmap(256, 256, i) : Bitmap(150, 164, i);
    if (!Write(dir + "/placeholder_IDB_BITMAP" + std::to_string(i) + ".bmp", bmp)) return 1;
  }
  return Write(dir + "/placeholder_MAIN.ico", Icon()) ? 0 : 1;
}
