// png.cpp -- writing a captured frame as a PNG file with libpng.
#include "host/headless/png.h"

#include <png.h>

#include <cstdio>
#include <vector>

namespace host {

// Writes the frame as an 8-bit RGB PNG one row at a time, leaving out each pixel's top byte, and
// closes the file on success and failure alike.
bool WritePng(const char* path, const uint32_t* pixels, int width, int height) {
  if (path == nullptr || pixels == nullptr || width <= 0 || height <= 0) return false;
  FILE* file = std::fopen(path, "wb");
  if (file == nullptr) return false;
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png != nullptr ? png_create_info_struct(png) : nullptr;
  // Built before setjmp, so a jump back from libpng does not skip its destructor.
  std::vector<png_byte> row(static_cast<size_t>(width) * 3);
  bool ok = png != nullptr && info != nullptr;
  // With no error handler given, libpng reports a failure by jumping back here with a nonzero
  // value, which leads to the else branch.
  if (ok && setjmp(png_jmpbuf(png)) == 0) {
    png_init_io(png, file);
    png_set_IHDR(png, info, width, height, 8, PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    for (int y = 0; y < height; ++y) {
      const uint32_t* source = pixels + static_cast<size_t>(y) * width;
      for (int x = 0; x < width; ++x) {
        // The casts keep the low byte: 0x00123456 becomes 0x12, 0x34, 0x56.
        row[3 * x] = static_cast<png_byte>(source[x] >> 16);
        row[3 * x + 1] = static_cast<png_byte>(source[x] >> 8);
        row[3 * x + 2] = static_cast<png_byte>(source[x]);
      }
      png_write_row(png, row.data());
    }
    png_write_end(png, nullptr);
  } else {
    ok = false;
  }
  png_destroy_write_struct(&png, &info);
  // fclose comes first so that it runs even when `ok` is false; its result also catches a failed
  // final flush.
  return std::fclose(file) == 0 && ok;
}

}  // namespace host
