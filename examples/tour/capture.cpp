// capture.cpp -- the back buffer written as a PNG picture: the tour's headless captures.
#include <windows.h>
#include <ddraw.h>

#include <crt.h>
#include <cstdlib>
#include <cstring>
#include <vector>

#include <zlib.h>

#include "draw/zo_draw.h"
#include "examples/tour/tour.h"

namespace {

// PNG stores its integers most significant byte first, so 258 goes out as 0, 0, 1, 2.
void PutBigEndian(std::vector<BYTE>& out, DWORD value) {
  for (int shift = 24; shift >= 0; shift -= 8) out.push_back(static_cast<BYTE>(value >> shift));
}

// The length field counts the data alone, while the CRC covers the type and the data. That is why
// `start` is taken after the length has been written.
void PutChunk(std::vector<BYTE>& out, const char* type, const BYTE* data, size_t size) {
  PutBigEndian(out, static_cast<DWORD>(size));
  size_t start = out.size();
  out.insert(out.end(), type, type + 4);
  out.insert(out.end(), data, data + size);
  uLong crc = crc32(0L, out.data() + start, static_cast<uInt>(size + 4));
  PutBigEndian(out, static_cast<DWORD>(crc));
}

// Scales a channel from its own width to 0..255, rounding down: 16 of a maximum of 31 gives 131. A
// maximum of 0 yields 0 rather than a division by zero.
BYTE Channel(DWORD pixel, DWORD mask, WORD shift, DWORD max) {
  if (max == 0) return 0;
  return static_cast<BYTE>(((pixel & mask) >> shift) * 255 / max);
}

// Picks the neighbour nearest to a + b - c. Ties must resolve in the order a, b, c, because a PNG
// decoder repeats the same choice to undo the filter.
int Paeth(int a, int b, int c) {
  int p = a + b - c;
  int pa = std::abs(p - a), pb = std::abs(p - b), pc = std::abs(p - c);
  if (pa <= pb && pa <= pc) return a;
  return pb <= pc ? b : c;
}

// Each row gets the filter whose output has the smallest sum of magnitudes: PNG's usual choice.
void FilterRow(std::vector<BYTE>& out, const BYTE* row, const BYTE* above, int bytes) {
  std::vector<BYTE> best, trial(bytes);
  long bestCost = -1;
  for (int type = 0; type < 5; ++type) {
    long cost = 0;
    for (int i = 0; i < bytes; ++i) {
      // Three bytes back is the same channel of the pixel to the left; neighbours outside the
      // picture count as 0.
      int left = i >= 3 ? row[i - 3] : 0;
      int up = above != nullptr ? above[i] : 0;
      int corner = (i >= 3 && above != nullptr) ? above[i - 3] : 0;
      int predictor = type == 1   ? left
                      : type == 2 ? up
                      : type == 3 ? (left + up) / 2
                      : type == 4 ? Paeth(left, up, corner)
                                  : 0;
      // The difference wraps modulo 256 and the decoder's addition wraps it back: 5 predicted as
      // 10 is stored as 251, which costs 5 below.
      trial[i] = static_cast<BYTE>(row[i] - predictor);
      cost += trial[i] < 128 ? trial[i] : 256 - trial[i];
    }
    // The strict comparison keeps the lower filter type on a tie; -1 means no candidate yet.
    if (bestCost < 0 || cost < bestCost) {
      bestCost = cost;
      // The filter type has to lead the row, as the decoder reads it first.
      best.assign(1, static_cast<BYTE>(type));
      best.insert(best.end(), trial.begin(), trial.end());
    }
  }
  out.insert(out.end(), best.begin(), best.end());
}

}  // namespace

int WriteBackBufferPng(const char* path) {
  DDSURFACEDESC2 desc;
  std::memset(&desc, 0, sizeof desc);
  // DirectDraw checks this size, so it must be set before Lock.
  desc.dwSize = sizeof desc;
  if (FAILED(zoDraw::BackSurface->Lock(nullptr, &desc, DDLOCK_WAIT | DDLOCK_READONLY, nullptr))) return 0;
  const int width = static_cast<int>(desc.dwWidth), height = static_cast<int>(desc.dwHeight);
  const int bytesPerPixel = static_cast<int>(desc.ddpfPixelFormat.dwRGBBitCount / 8);
  const PixelFormatInfo& f = zoDraw::PixelInfo;
  std::vector<BYTE> rgb(static_cast<size_t>(width) * height * 3);
  for (int y = 0; y < height; ++y) {
    // Rows are lPitch bytes apart, which can be more than the visible pixels take.
    const BYTE* line = static_cast<const BYTE*>(desc.lpSurface) + static_cast<size_t>(y) * desc.lPitch;
    for (int x = 0; x < width; ++x) {
      DWORD pixel = 0;
      std::memcpy(&pixel, line + x * bytesPerPixel, bytesPerPixel);
      BYTE* out = &rgb[(static_cast<size_t>(y) * width + x) * 3];
      out[0] = Channel(pixel, f.RedMask, f.RedShift, f.RedMax);
      out[1] = Channel(pixel, f.GreenMask, f.GreenShift, f.GreenMax);
      out[2] = Channel(pixel, f.BlueMask, f.BlueShift, f.BlueMax);
    }
  }
  zoDraw::BackSurface->Unlock(nullptr);

  std::vector<BYTE> filtered;
  // One extra byte a row holds its filter type.
  filtered.reserve(rgb.size() + height);
  for (int y = 0; y < height; ++y)
    FilterRow(filtered, &rgb[static_cast<size_t>(y) * width * 3],
              y > 0 ? &rgb[static_cast<size_t>(y - 1) * width * 3] : nullptr, width * 3);
  // Starts as the worst-case capacity; compress2 replaces it with the real length, so the IDAT
  // chunk takes packedSize and not packed.size().
  uLongf packedSize = compressBound(static_cast<uLong>(filtered.size()));
  std::vector<BYTE> packed(packedSize);
  if (compress2(packed.data(), &packedSize, filtered.data(), static_cast<uLong>(filtered.size()), 9) != Z_OK)
    return 0;

  static const BYTE Signature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
  std::vector<BYTE> png(Signature, Signature + 8);
  std::vector<BYTE> header;
  PutBigEndian(header, static_cast<DWORD>(width));
  PutBigEndian(header, static_cast<DWORD>(height));
  const BYTE rest[5] = {8, 2, 0, 0, 0};  // 8 bits a channel, RGB, deflate, adaptive filters, no interlace
  header.insert(header.end(), rest, rest + 5);
  PutChunk(png, "IHDR", header.data(), header.size());
  PutChunk(png, "IDAT", packed.data(), packedSize);
  PutChunk(png, "IEND", nullptr, 0);

  FILE* file = crt::fopen(path, "wb");
  if (file == nullptr) return 0;
  size_t written = crt::fwrite(png.data(), 1, png.size(), file);
  // fclose comes first so that the file is closed even after a short write, and a failed final
  // flush also returns 0.
  return (crt::fclose(file) == 0 && written == png.size()) ? 1 : 0;
}
