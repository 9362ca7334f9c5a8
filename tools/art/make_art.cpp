// make_art.cpp -- draws the light show's pictures: nine lens-flare glows (256 x 256), the logo
// (150 x 164) and the icon, also as the PNG that desktops show for the installed program.
// Deterministic: the same font file gives the same bytes.
//
//   make_art <output folder> [font file]
//
// The glows are mostly dark so that dozens of them added on top of each other stay a picture
// of coloured lights: a small hot core, faint wide falloff, thin rings, streaks and iris
// shapes, each in its own hue, fading to black well inside the square.
#include <ft2build.h>
#include FT_FREETYPE_H
#include <png.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

namespace {

constexpr double Pi = 3.14159265358979323846;

// Components are linear sums and may pass 1 while light is added up; Byte clamps them only on
// output. The centre of WarmCore reaches 0.95 + 0.32 + 0.07 = 1.34 in red and is written as 255.
struct Colour {
  double r, g, b;
};

Colour operator*(Colour c, double k) {
  return {c.r * k, c.g * k, c.b * k};
}
Colour operator+(Colour a, Colour b) {
  return {a.r + b.r, a.g + b.g, a.b + b.b};
}

// Pixels are stored row by row from the top and start black. at() does no range check, so callers
// keep x and y inside the picture.
struct Picture {
  int width, height;
  std::vector<Colour> pixels;
  Picture(int w, int h) : width(w), height(h), pixels(static_cast<size_t>(w) * h, Colour{0, 0, 0}) {}
  Colour& at(int x, int y) { return pixels[static_cast<size_t>(y) * width + x]; }
};

// Gives 0 up to e0, 1 from e1 on and a soft S-curve between; halfway, t = 0.5 gives 0.5. The two
// edges must differ because of the division.
double Smoothstep(double e0, double e1, double x) {
  double t = std::clamp((x - e0) / (e1 - e0), 0.0, 1.0);
  return t * t * (3 - 2 * t);
}

double Gauss(double x, double width) {
  return std::exp(-(x * x) / (width * width));
}

// A hue wheel colour for hue in [0, 1).
Colour Hue(double h) {
  // Each channel is a clamped ramp. At h = 0 they come to 2, 0 and -2 before clamping, which is
  // pure red; at h = 1/3 only green is left.
  double r = std::clamp(std::fabs(h * 6 - 3) - 1, 0.0, 1.0);
  double g = std::clamp(2 - std::fabs(h * 6 - 2), 0.0, 1.0);
  double b = std::clamp(2 - std::fabs(h * 6 - 4), 0.0, 1.0);
  return {r, g, b};
}

// Distance to the edge of a regular polygon of `sides` with unit inradius, rotated by `turn`.
double PolygonRadius(double x, double y, int sides, double turn) {
  double a = std::atan2(y, x) + turn;
  double sector = 2 * Pi / sides;
  // fmod keeps the sign of its argument, so the sector is added and fmod taken again to bring
  // negative angles into range. Subtracting half a sector measures the angle from the middle of
  // the nearest side, and the cosine below projects the point onto that side's normal. A hexagon's
  // corner, 30 degrees off and 1.155 away, therefore gives 1.
  double local = std::fmod(std::fmod(a, sector) + sector, sector) - sector / 2;
  return std::hypot(x, y) * std::cos(local);
}

// The glow at normalised position (x, y), |r| = 1 at the square's inscribed circle.
using Glow = Colour (*)(double x, double y);

Colour WarmCore(double x, double y) {
  double r = std::hypot(x, y);
  Colour gold{1.0, 0.78, 0.42};
  return Colour{1, 1, 0.95} * (0.95 * Gauss(r, 0.06)) + gold * (0.32 * Gauss(r, 0.22)) +
         gold * (0.07 * Gauss(r, 0.55));
}

Colour AzureRing(double x, double y) {
  double r = std::hypot(x, y);
  Colour azure{0.30, 0.62, 1.0};
  return azure * (0.42 * Gauss(r - 0.62, 0.035)) + azure * (0.10 * Gauss(r - 0.62, 0.14)) +
         Colour{0.8, 0.9, 1.0} * (0.45 * Gauss(r, 0.05)) + azure * (0.05 * Gauss(r, 0.4));
}

Colour StarBurst(double x, double y) {
  double r = std::hypot(x, y);
  double a = std::atan2(y, x);
  double rays = 0;
  for (int k = 0; k < 4; ++k) {
    // remainder wraps the difference into -Pi to Pi, so the ray pointing left stays whole where
    // atan2 jumps from Pi to -Pi.
    double main = std::fabs(std::remainder(a - k * Pi / 2, 2 * Pi));
    double diagonal = std::fabs(std::remainder(a - Pi / 4 - k * Pi / 2, 2 * Pi));
    // Angle times radius is the arc length from the ray, so a ray keeps its thickness instead of
    // widening like a wedge. With the factor 60 it falls to 1/e at 1/60, about two pixels in a
    // 256-pixel glow.
    rays += 0.9 * std::exp(-main * r * 60) + 0.35 * std::exp(-diagonal * r * 90);
  }
  Colour ice{0.75, 0.92, 1.0};
  return ice * (rays * Gauss(r, 0.55) * 0.6) + Colour{1, 1, 1} * (0.9 * Gauss(r, 0.05)) +
         ice * (0.10 * Gauss(r, 0.25));
}

Colour TealIris(double x, double y) {
  double p = PolygonRadius(x, y, 6, 0.2);
  // The fill fades out between 0.40 and 0.46, under the bright rim at 0.44, so the two join
  // without a gap.
  double inside = 1 - Smoothstep(0.40, 0.46, p);
  double edge = Gauss(p - 0.44, 0.02);
  Colour teal{0.20, 0.85, 0.65};
  return teal * (0.16 * inside + 0.32 * edge) + teal * (0.05 * Gauss(std::hypot(x, y), 0.6));
}

Colour RoseOrb(double x, double y) {
  double r = std::hypot(x, y);
  Colour rose{1.0, 0.38, 0.70};
  return Colour{1.0, 0.85, 0.92} * (0.7 * Gauss(r, 0.07)) + rose * (0.28 * Gauss(r, 0.28)) +
         rose * (0.06 * Gauss(r, 0.6));
}

Colour RainbowHalo(double x, double y) {
  double r = std::hypot(x, y);
  // The spectrum spreads across the ring's width, red outside, violet inside.
  double t = std::clamp((r - 0.72) / 0.22 + 0.5, 0.0, 1.0);
  // t runs from 0 at radius 0.61 to 1 at 0.83. The hue stops at 0.80 because going on to 1 would
  // bring red back on the inner side.
  Colour spectrum = Hue(0.80 * (1 - t));
  return spectrum * (0.30 * Gauss(r - 0.72, 0.10)) + Colour{1, 1, 1} * (0.25 * Gauss(r, 0.04));
}

Colour BlueStreak(double x, double y) {
  double r = std::hypot(x, y);
  Colour blue{0.35, 0.55, 1.0};
  // Multiplying a narrow falloff in y by a wide one in x makes a horizontal streak; adding them
  // would give a cross-shaped haze.
  return blue * (0.85 * Gauss(y, 0.018) * Gauss(x, 0.75)) + blue * (0.20 * Gauss(y, 0.07) * Gauss(x, 0.45)) +
         Colour{0.85, 0.92, 1.0} * (0.8 * Gauss(r, 0.06));
}

Colour EmberRings(double x, double y) {
  double r = std::hypot(x, y);
  Colour ember{1.0, 0.42, 0.16};
  double rings = Gauss(r - 0.30, 0.02) * 0.30 + Gauss(r - 0.52, 0.018) * 0.22 + Gauss(r - 0.74, 0.016) * 0.15;
  return ember * rings + ember * (0.45 * Gauss(r, 0.09)) + Colour{1, 0.8, 0.5} * (0.5 * Gauss(r, 0.035));
}

Colour VioletSparkle(double x, double y) {
  double r = std::hypot(x, y);
  double a = std::atan2(y, x);
  double p = PolygonRadius(x, y, 8, 0.0);
  Colour violet{0.62, 0.38, 1.0};
  double iris = (1 - Smoothstep(0.26, 0.31, p)) * 0.14 + Gauss(p - 0.29, 0.015) * 0.25;
  double sparkle = 0;
  // Six rays 60 degrees apart, built from arc length as in StarBurst but thinner because of the
  // larger factor.
  for (int k = 0; k < 6; ++k)
    sparkle += std::exp(-std::fabs(std::remainder(a - k * Pi / 3, 2 * Pi)) * r * 110);
  return violet * iris + Colour{0.85, 0.75, 1.0} * (sparkle * 0.35 * Gauss(r, 0.35)) +
         Colour{1, 0.95, 1} * (0.6 * Gauss(r, 0.045));
}

// The position decides the file name: main writes entry 0 to IDB_BITMAP1.bmp and entry 8 to
// IDB_BITMAP9.bmp. Its loop counts to 9 by itself, so a change in length must be made there too.
const Glow Glows[9] = {WarmCore,    AzureRing,  StarBurst,  TealIris,     RoseOrb,
                       RainbowHalo, BlueStreak, EmberRings, VioletSparkle};

Picture DrawGlow(Glow glow) {
  Picture p(256, 256);
  // 4 x 4 samples per pixel keep the thin rings smooth.
  for (int y = 0; y < 256; ++y)
    for (int x = 0; x < 256; ++x) {
      Colour sum{0, 0, 0};
      for (int sy = 0; sy < 4; ++sy)
        for (int sx = 0; sx < 4; ++sx) {
          // Samples sit at the centres of the sub-cells: x = 0 with sx = 0 gives (0.125 - 128) /
          // 128, about -0.999, which mirrors the last sample on the right.
          double nx = ((x + (sx + 0.5) / 4) - 128) / 128;
          double ny = ((y + (sy + 0.5) / 4) - 128) / 128;
          // Forces black from radius 0.98 outwards, whatever the glow returns, so no square
          // outline appears when pictures are added together.
          double window = 1 - Smoothstep(0.78, 0.98, std::hypot(nx, ny));
          sum = sum + glow(nx, ny) * (window / 16);
        }
      p.at(x, y) = sum;
    }
  return p;
}

// Renders `text` centred on `centreX` with its baseline at `baseline`, as coverage added in
// `colour`, with a soft glow around the strokes.
void DrawText(Picture& p, FT_Face face, const char* text, int pixelSize, int centreX, int baseline,
              Colour colour) {
  FT_Set_Pixel_Sizes(face, 0, pixelSize);
  int width = 0;
  // The first pass only measures, so that the text can be centred. Advances are in 1/64 pixel, and
  // both passes cut them to whole pixels the same way, which keeps the measured width equal to the
  // drawn one.
  for (const char* c = text; *c; ++c) {
    FT_Load_Char(face, static_cast<unsigned char>(*c), FT_LOAD_DEFAULT);
    width += static_cast<int>(face->glyph->advance.x >> 6);
  }
  // Coverage is kept apart from the picture because the halo must read the bare strokes of
  // neighbouring pixels, not pixels that have already been coloured.
  std::vector<double> coverage(static_cast<size_t>(p.width) * p.height, 0.0);
  int pen = centreX - width / 2;
  for (const char* c = text; *c; ++c) {
    // Each byte is taken as one character code, so multi-byte text would not work here. The cast
    // keeps bytes above 127 from turning negative.
    FT_Load_Char(face, static_cast<unsigned char>(*c), FT_LOAD_RENDER);
    FT_Bitmap& b = face->glyph->bitmap;
    for (unsigned row = 0; row < b.rows; ++row)
      for (unsigned col = 0; col < b.width; ++col) {
        int x = pen + face->glyph->bitmap_left + static_cast<int>(col);
        // bitmap_top counts upwards from the baseline while rows count downwards: with the
        // baseline at 28 and a top of 17, the glyph starts in row 11.
        int y = baseline - face->glyph->bitmap_top + static_cast<int>(row);
        if (x < 0 || y < 0 || x >= p.width || y >= p.height) continue;
        coverage[static_cast<size_t>(y) * p.width + x] = b.buffer[row * b.pitch + col] / 255.0;
      }
    pen += static_cast<int>(face->glyph->advance.x >> 6);
  }
  const int spread = 4;
  for (int y = 0; y < p.height; ++y)
    for (int x = 0; x < p.width; ++x) {
      double halo = 0;
      for (int dy = -spread; dy <= spread; ++dy)
        for (int dx = -spread; dx <= spread; ++dx) {
          int sx = x + dx, sy = y + dy;
          if (sx < 0 || sy < 0 || sx >= p.width || sy >= p.height) continue;
          // Inside a fully covered area the 9 x 9 weights add up to about 15, so the factor 0.06
          // below brings the halo to about 0.9.
          halo += coverage[static_cast<size_t>(sy) * p.width + sx] * Gauss(std::hypot(dx, dy), 2.2);
        }
      double core = coverage[static_cast<size_t>(y) * p.width + x];
      p.at(x, y) =
          p.at(x, y) + colour * (0.06 * halo) + Colour{1, 1, 1} * (0.85 * core) + colour * (0.15 * core);
    }
}

// The light show puts the logo at (490, 367) in a 640 x 480 screen, so only its top 113 rows
// are seen: the name stands at the top, the emblem below it may run off the screen.
Picture DrawLogo(FT_Face face) {
  Picture p(150, 164);
  for (int y = 0; y < 164; ++y)
    for (int x = 0; x < 150; ++x) {
      // The emblem is centred on (75, 92) with 30 pixels to the unit. The fade below ends at
      // radius 1.12, about 34 pixels, so it starts near row 58, just under the second line's
      // baseline at 54.
      double nx = (x + 0.5 - 75) / 30, ny = (y + 0.5 - 92) / 30;
      double r = std::hypot(nx, ny);
      double a = std::atan2(ny, nx);
      double rays = 0;
      for (int k = 0; k < 4; ++k) rays += std::exp(-std::fabs(std::remainder(a - k * Pi / 2, 2 * Pi)) * r * 40);
      Colour c = Colour{0.4, 0.75, 1.0} * (0.75 * Gauss(r - 0.62, 0.05)) +
                 Colour{0.9, 0.95, 1.0} * (rays * 0.5 * Gauss(r, 0.7)) + Colour{1, 1, 1} * Gauss(r, 0.14) +
                 Colour{1.0, 0.7, 0.35} * (0.35 * Gauss(r, 0.32));
      p.at(x, y) = c * (1 - Smoothstep(0.9, 1.12, r));
    }
  DrawText(p, face, "Quillamor", 24, 75, 28, Colour{0.45, 0.75, 1.0});
  DrawText(p, face, "vestane", 24, 75, 54, Colour{0.45, 0.75, 1.0});
  return p;
}

// Coordinates are relative to the size, so one design serves every icon. Scaling them by 0.9 and
// 0.95 enlarges the shapes slightly. There is one sample per pixel and no fade at the border, as
// the background fills the square.
Picture DrawIcon(int size) {
  Picture p(size, size);
  for (int y = 0; y < size; ++y)
    for (int x = 0; x < size; ++x) {
      double nx = (x + 0.5 - size / 2.0) / (size / 2.0), ny = (y + 0.5 - size / 2.0) / (size / 2.0);
      Colour background{0.02, 0.03, 0.10};
      Colour c = background + StarBurst(nx * 0.9, ny * 0.9) * 1.2 + AzureRing(nx * 0.95, ny * 0.95) * 0.8;
      p.at(x, y) = c;
    }
  return p;
}

// Clamping comes before the conversion, so sums above 1 saturate at 255 instead of wrapping round
// to dark values.
uint8_t Byte(double v) {
  return static_cast<uint8_t>(std::lround(std::clamp(v, 0.0, 1.0) * 255));
}

// Low byte first, as the BMP and ICO formats require; bits above the lowest 16 are dropped.
void Put16(std::vector<uint8_t>& out, uint32_t v) {
  out.push_back(v & 0xFF);
  out.push_back((v >> 8) & 0xFF);
}
void Put32(std::vector<uint8_t>& out, uint32_t v) {
  Put16(out, v & 0xFFFF);
  Put16(out, v >> 16);
}

// A bottom-up BITMAPINFOHEADER DIB of 24 or 32 bits; `icon` doubles the height and adds the
// AND mask as icons store them.
std::vector<uint8_t> Dib(Picture& p, int bits, bool icon) {
  std::vector<uint8_t> out;
  // Rows are padded to a multiple of 4 bytes: 150 pixels of 24 bits take 450 bytes and are stored
  // as 452.
  int stride = ((p.width * bits / 8) + 3) & ~3;
  // The mask has one bit per pixel, also padded to 4 bytes: 16 pixels take 4 bytes a row, 48 take
  // 8.
  int maskStride = ((p.width + 31) / 32) * 4;
  uint32_t imageSize = static_cast<uint32_t>(stride * p.height + (icon ? maskStride * p.height : 0));
  Put32(out, 40);
  Put32(out, static_cast<uint32_t>(p.width));
  Put32(out, static_cast<uint32_t>(icon ? p.height * 2 : p.height));
  Put16(out, 1);
  Put16(out, static_cast<uint32_t>(bits));
  Put32(out, 0);
  Put32(out, imageSize);
  Put32(out, 2835);
  Put32(out, 2835);
  Put32(out, 0);
  Put32(out, 0);
  // A positive height in the header means the bottom row comes first.
  for (int y = p.height - 1; y >= 0; --y) {
    size_t start = out.size();
    for (int x = 0; x < p.width; ++x) {
      Colour c = p.at(x, y);
      out.push_back(Byte(c.b));
      out.push_back(Byte(c.g));
      out.push_back(Byte(c.r));
      if (bits == 32) out.push_back(255);
    }
    while (out.size() - start < static_cast<size_t>(stride)) out.push_back(0);
  }
  // A zero mask bit means the pixel is drawn, so the whole square shows.
  if (icon) out.insert(out.end(), static_cast<size_t>(maskStride) * p.height, 0);
  return out;
}

bool WriteFile(const std::string& path, const std::vector<uint8_t>& bytes) {
  FILE* f = std::fopen(path.c_str(), "wb");
  if (f == nullptr) return false;
  bool ok = std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
  // fclose stands first so that the file is closed even after a short write. Its result counts
  // because buffered bytes may only reach the disk then.
  return std::fclose(f) == 0 && ok;
}

bool WriteBmp(const std::string& path, Picture& p) {
  std::vector<uint8_t> dib = Dib(p, 24, false);
  std::vector<uint8_t> file;
  file.push_back('B');
  file.push_back('M');
  Put32(file, static_cast<uint32_t>(14 + dib.size()));
  Put32(file, 0);
  // The pixels start right after the two headers, since a 24-bit picture written here has no
  // colour table.
  Put32(file, 14 + 40);
  file.insert(file.end(), dib.begin(), dib.end());
  return WriteFile(path, file);
}

bool WriteIco(const std::string& path, std::vector<Picture>& images) {
  std::vector<std::vector<uint8_t>> dibs;
  // All images are encoded first because the directory, which comes before them, needs their sizes
  // and offsets.
  for (Picture& p : images) dibs.push_back(Dib(p, 32, true));
  std::vector<uint8_t> file;
  Put16(file, 0);
  Put16(file, 1);
  Put16(file, static_cast<uint32_t>(images.size()));
  // The first image follows the 6-byte header and the 16-byte entries: with three images, at 54.
  uint32_t offset = 6 + 16 * static_cast<uint32_t>(images.size());
  for (size_t i = 0; i < images.size(); ++i) {
    // Sizes have one byte each; 256 would become 0, which the format reads as 256, and larger
    // images cannot be described.
    file.push_back(static_cast<uint8_t>(images[i].width));
    file.push_back(static_cast<uint8_t>(images[i].height));
    file.push_back(0);
    file.push_back(0);
    Put16(file, 1);
    Put16(file, 32);
    Put32(file, static_cast<uint32_t>(dibs[i].size()));
    Put32(file, offset);
    offset += static_cast<uint32_t>(dibs[i].size());
  }
  // The order must match the directory loop, which added up the offsets.
  for (auto& d : dibs) file.insert(file.end(), d.begin(), d.end());
  return WriteFile(path, file);
}

// An opaque 8-bit RGB PNG.
bool WritePng(const std::string& path, Picture& p) {
  FILE* file = std::fopen(path.c_str(), "wb");
  if (file == nullptr) return false;
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png != nullptr ? png_create_info_struct(png) : nullptr;
  // libpng reports errors by jumping back to this setjmp with a non-zero value. ok then becomes
  // false, and control skips the writing and falls through to the cleanup.
  bool ok = info != nullptr && setjmp(png_jmpbuf(png)) == 0;
  if (ok) {
    png_init_io(png, file);
    png_set_IHDR(png, info, static_cast<png_uint_32>(p.width), static_cast<png_uint_32>(p.height), 8,
                 PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    std::vector<png_byte> row(static_cast<size_t>(p.width) * 3);
    for (int y = 0; y < p.height; ++y) {
      for (int x = 0; x < p.width; ++x) {
        const Colour& c = p.at(x, y);
        row[x * 3] = Byte(c.r);
        row[x * 3 + 1] = Byte(c.g);
        row[x * 3 + 2] = Byte(c.b);
      }
      png_write_row(png, row.data());
    }
    png_write_end(png, nullptr);
  }
  // Reached on success and on failure alike; it also accepts a null png from a failed creation.
  png_destroy_write_struct(&png, &info);
  return std::fclose(file) == 0 && ok;
}

}  // namespace

// Returns 2 for missing arguments and 1 when the font cannot be opened or a file cannot be
// written. The output folder must exist, as fopen does not create it.
int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: make_art <output folder> [font file]\n");
    return 2;
  }
  std::string out = argv[1];
  const char* fontPath = argc > 2 ? argv[2] : "/usr/share/fonts/opentype/ipafont-gothic/ipagp.ttf";
  FT_Library library;
  FT_Face face;
  if (FT_Init_FreeType(&library) != 0 || FT_New_Face(library, fontPath, 0, &face) != 0) {
    std::fprintf(stderr, "make_art: cannot open the font %s\n", fontPath);
    return 1;
  }
  bool ok = true;
  for (int i = 0; i < 9; ++i) {
    Picture glow = DrawGlow(Glows[i]);
    // The write stands to the left of && ok, so later pictures are still attempted after one
    // fails, while the failure is remembered.
    ok = WriteBmp(out + "/IDB_BITMAP" + std::to_string(i + 1) + ".bmp", glow) && ok;
  }
  Picture logo = DrawLogo(face);
  ok = WriteBmp(out + "/IDB_BITMAP10.bmp", logo) && ok;
  std::vector<Picture> icons = {DrawIcon(32), DrawIcon(16), DrawIcon(48)};
  ok = WriteIco(out + "/MAIN.ico", icons) && ok;
  Picture large = DrawIcon(128);
  ok = WritePng(out + "/quillamorvestane.png", large) && ok;
  // The face belongs to the library and is released before it.
  FT_Done_Face(face);
  FT_Done_FreeType(library);
  if (!ok) std::fprintf(stderr, "make_art: cannot write into %s\n", out.c_str());
  return ok ? 0 : 1;
}
