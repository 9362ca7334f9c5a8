// picture.h -- pictures for the comparison with the Windows program: X8R8G8B8 pixels read from and
// written to PNG and BMP files.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace compare {

struct Picture {
  int width = 0;
  int height = 0;
  std::vector<uint32_t> pixels;  // rows top to bottom, 0x00RRGGBB

  uint32_t At(int x, int y) const { return pixels[static_cast<size_t>(y) * width + x]; }
};

// A PNG (8 bits per channel, any colour type) or an uncompressed 24- or 32-bit BMP; false with
// `error` set when the file is neither or cannot be read.
bool ReadPicture(const std::string& path, Picture* picture, std::string* error);
bool WritePng(const std::string& path, const Picture& picture);
// Copies `from` into `to` with its top left corner at column `left`, row 0 (it must fit).
void Paste(const Picture& from, int left, Picture* to);

}  // namespace compare
