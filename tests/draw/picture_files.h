// Picture files made by the tests themselves (BMP files of 24 and 8 bits, pack records) and the
// pixels of any surface.
#pragma once

#include <windows.h>
#include <ddraw.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace pictures {

// A picture as rows of COLORREF from the top row.
struct Picture {
  int width = 0, height = 0;
  std::vector<COLORREF> pixels;
  COLORREF At(int x, int y) const { return pixels[static_cast<size_t>(y) * width + x]; }
};

inline void Put16(std::string& data, size_t at, uint32_t v) {
  data[at] = static_cast<char>(v);
  data[at + 1] = static_cast<char>(v >> 8);
}
inline void Put32(std::string& data, size_t at, uint32_t v) {
  for (int i = 0; i < 4; ++i) data[at + i] = static_cast<char>(v >> (8 * i));
}

// A bottom-up BMP file: 24 bits a pixel, or 8 bits with a palette of the picture's colours (at
// most 256 of them).
inline std::string BmpFile(const Picture& picture, int bits) {
  std::vector<COLORREF> palette;
  if (bits == 8)
    for (COLORREF c : picture.pixels)
      if (std::find(palette.begin(), palette.end(), c) == palette.end()) palette.push_back(c);
  const int stride = ((picture.width * bits / 8) + 3) & ~3;
  const size_t offset = 54 + palette.size() * 4;
  std::string data(offset + static_cast<size_t>(stride) * picture.height, '\0');
  data[0] = 'B';
  data[1] = 'M';
  Put32(data, 2, static_cast<uint32_t>(data.size()));
  Put32(data, 10, static_cast<uint32_t>(offset));
  Put32(data, 14, 40);
  Put32(data, 18, picture.width);
  Put32(data, 22, picture.height);
  Put16(data, 26, 1);
  Put16(data, 28, bits);
  Put32(data, 46, static_cast<uint32_t>(palette.size()));
  for (size_t i = 0; i < palette.size(); ++i) {
    data[54 + 4 * i] = static_cast<char>(GetBValue(palette[i]));
    data[54 + 4 * i + 1] = static_cast<char>(GetGValue(palette[i]));
    data[54 + 4 * i + 2] = static_cast<char>(GetRValue(palette[i]));
  }
  for (int y = 0; y < picture.height; ++y)
    for (int x = 0; x < picture.width; ++x) {
      COLORREF c = picture.At(x, picture.height - 1 - y);
      char* p = &data[offset + static_cast<size_t>(y) * stride + static_cast<size_t>(x) * bits / 8];
      if (bits == 8) {
        *p = static_cast<char>(std::find(palette.begin(), palette.end(), c) - palette.begin());
      } else {
        p[0] = static_cast<char>(GetBValue(c));
        p[1] = static_cast<char>(GetGValue(c));
        p[2] = static_cast<char>(GetRValue(c));
      }
    }
  return data;
}

inline void WriteFile(const std::filesystem::path& path, const std::string& bytes) {
  std::ofstream(path, std::ios::binary) << bytes;
}

// One pack record: size, name and NUL, then 15-bit pixels row by row.
inline std::string PackRecord(int width, int height, const std::string& name,
                              const std::vector<uint16_t>& pixels) {
  std::string data(4, '\0');
  Put16(data, 0, width);
  Put16(data, 2, height);
  data += name;
  data += '\0';
  for (uint16_t p : pixels) {
    data += static_cast<char>(p);
    data += static_cast<char>(p >> 8);
  }
  return data;
}

// The raw pixel (x, y) of a surface, in its own format.
inline DWORD SurfacePixel(IDirectDrawSurface7* surface, int x, int y) {
  DDSURFACEDESC2 desc = {};
  desc.dwSize = sizeof desc;
  if (surface->Lock(nullptr, &desc, DDLOCK_WAIT, nullptr) != DD_OK) return 0xDEADBEEF;
  const BYTE* p = static_cast<const BYTE*>(desc.lpSurface) + y * desc.lPitch;
  DWORD bytes = desc.ddpfPixelFormat.dwRGBBitCount / 8;
  DWORD value =
      bytes == 2 ? reinterpret_cast<const WORD*>(p)[x] : reinterpret_cast<const DWORD*>(p)[x] & 0xFFFFFF;
  surface->Unlock(nullptr);
  return value;
}

}  // namespace pictures
