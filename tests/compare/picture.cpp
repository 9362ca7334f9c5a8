// picture.cpp -- reading and writing the comparison's pictures (libpng; BMP by hand).
#include "picture.h"

#include <png.h>

#include <algorithm>
#include <cstdio>
#include <memory>

namespace compare {

namespace {

using File = std::unique_ptr<FILE, int (*)(FILE*)>;

// Goes from the last byte down, so the first byte ends up lowest and the host's byte order plays
// no part: 18 00 read with bytes = 2 gives 0x18, or 24. The result holds at most four bytes.
uint32_t Le(const unsigned char* p, int bytes) {
  uint32_t value = 0;
  for (int i = bytes - 1; i >= 0; --i) value = value << 8 | p[i];
  return value;
}

bool ReadPng(const std::string& path, Picture* picture, std::string* error) {
  png_image image = {};
  image.version = PNG_IMAGE_VERSION;
  // Reads just the header, which fills in the size; the pixels come with png_image_finish_read
  // once the format and the buffer are set.
  if (!png_image_begin_read_from_file(&image, path.c_str())) {
    *error = path + ": " + image.message;
    return false;
  }
  image.format = PNG_FORMAT_BGRA;
  picture->width = static_cast<int>(image.width);
  picture->height = static_cast<int>(image.height);
  picture->pixels.assign(static_cast<size_t>(picture->width) * picture->height, 0);
  // Read as 0xAARRGGBB words; the alpha is dropped (the pictures compared are opaque).
  if (!png_image_finish_read(&image, nullptr, picture->pixels.data(), 0, nullptr)) {
    *error = path + ": " + image.message;
    png_image_free(&image);
    return false;
  }
  // Clears the top byte so that pixels from a PNG have the same 0x00RRGGBB form as those from a
  // BMP and can be compared as whole words.
  for (uint32_t& pixel : picture->pixels) pixel &= 0xFFFFFF;
  return true;
}

// Expects the file at its start, which is why ReadPicture rewinds after looking at the magic
// bytes.
bool ReadBmp(FILE* file, Picture* picture, std::string* error) {
  unsigned char header[54];
  if (std::fread(header, 1, sizeof header, file) != sizeof header) {
    *error = "BMP header cut short";
    return false;
  }
  uint32_t offset = Le(header + 10, 4);
  int32_t width = static_cast<int32_t>(Le(header + 18, 4));
  int32_t height = static_cast<int32_t>(Le(header + 22, 4));
  uint32_t bits = Le(header + 28, 2);
  uint32_t compression = Le(header + 30, 4);
  if (width <= 0 || width > 16384 || height == 0 || height > 16384 || height < -16384 ||
      (bits != 24 && bits != 32) || compression != 0) {
    *error = "only uncompressed 24- and 32-bit BMPs are read";
    return false;
  }
  // A negative height marks rows stored top to bottom; a positive one means the bottom row comes
  // first.
  bool topDown = height < 0;
  int rows = topDown ? -height : height;
  size_t bytesPerPixel = bits / 8;
  // BMP rows are padded to a multiple of four bytes: 5 pixels of 24 bits take 15 bytes, and (15 +
  // 3) & ~3 gives 16.
  size_t stride = (width * bytesPerPixel + 3) & ~size_t{3};
  std::vector<unsigned char> row(stride);
  if (std::fseek(file, static_cast<long>(offset), SEEK_SET) != 0) {
    *error = "BMP pixels missing";
    return false;
  }
  picture->width = width;
  picture->height = rows;
  picture->pixels.assign(static_cast<size_t>(width) * rows, 0);
  for (int r = 0; r < rows; ++r) {
    if (std::fread(row.data(), 1, stride, file) != stride) {
      *error = "BMP pixels cut short";
      return false;
    }
    // Turns a bottom-up file over, as Picture keeps its rows top to bottom: with 3 rows, file row
    // 0 lands in row 2.
    int y = topDown ? r : rows - 1 - r;
    // The bytes lie blue, green, red, so three of them read by Le give 0x00RRGGBB; the fourth byte
    // of a 32-bit pixel is skipped.
    for (int x = 0; x < width; ++x)
      picture->pixels[static_cast<size_t>(y) * width + x] = Le(row.data() + x * bytesPerPixel, 3);
  }
  return true;
}

}  // namespace

bool ReadPicture(const std::string& path, Picture* picture, std::string* error) {
  File file(std::fopen(path.c_str(), "rb"), std::fclose);
  if (!file) {
    *error = "cannot open " + path;
    return false;
  }
  unsigned char magic[8] = {};
  size_t got = std::fread(magic, 1, sizeof magic, file.get());
  std::rewind(file.get());
  // ReadPng opens the file again by its path, so this handle matters to the BMP branch alone.
  if (got == sizeof magic && png_sig_cmp(magic, 0, sizeof magic) == 0) return ReadPng(path, picture, error);
  if (got >= 2 && magic[0] == 'B' && magic[1] == 'M') return ReadBmp(file.get(), picture, error);
  *error = path + " is neither a PNG nor a BMP";
  return false;
}

bool WritePng(const std::string& path, const Picture& picture) {
  if (picture.width <= 0 || picture.height <= 0) return false;
  std::vector<png_byte> rgb;
  rgb.reserve(picture.pixels.size() * 3);
  for (uint32_t pixel : picture.pixels) {
    rgb.push_back(static_cast<png_byte>(pixel >> 16));
    rgb.push_back(static_cast<png_byte>(pixel >> 8));
    rgb.push_back(static_cast<png_byte>(pixel));
  }
  png_image image = {};
  image.version = PNG_IMAGE_VERSION;
  image.width = static_cast<png_uint_32>(picture.width);
  image.height = static_cast<png_uint_32>(picture.height);
  image.format = PNG_FORMAT_RGB;
  return png_image_write_to_file(&image, path.c_str(), 0, rgb.data(), 0, nullptr) != 0;
}

// Rows lie end to end in `to`, so left + from.width must not exceed its width, or a row would run
// on into the next one.
void Paste(const Picture& from, int left, Picture* to) {
  for (int y = 0; y < from.height; ++y)
    std::copy_n(&from.pixels[static_cast<size_t>(y) * from.width], from.width,
                &to->pixels[static_cast<size_t>(y) * to->width + left]);
}

}  // namespace compare
