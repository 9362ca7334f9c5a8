// load_image.cpp -- LoadImageA for bitmaps: from the program's bitmap resources or from BMP files.
#include <windows.h>
#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <vector>

#include "gdi/bmp.h"
#include "gdi/dc.h"
#include "gdi/objects.h"
#include "kernel/files.h"
#include "kernel/paths.h"
#include "user/resources.h"

namespace gdi {
namespace {

// Bitmap files larger than this are refused unread.
constexpr long kMaxFileBytes = 256L << 20;

bool ReadWholeFile(LPCSTR name, std::vector<uint8_t>* bytes) {
  // Only a file: a FIFO or a device of that name neither blocks nor loads.
  int fd = files::OpenRegular(paths::ToPosix(name), O_RDONLY, nullptr);
  FILE* file = fd >= 0 ? fdopen(fd, "rb") : nullptr;
  if (file == nullptr) {
    if (fd >= 0) close(fd);
    SetLastError(ERROR_FILE_NOT_FOUND);
    return false;
  }
  long size = -1;
  if (std::fseek(file, 0, SEEK_END) == 0) size = std::ftell(file);
  bool ok = size >= 0 && size <= kMaxFileBytes && std::fseek(file, 0, SEEK_SET) == 0;
  if (ok) {
    bytes->resize(static_cast<size_t>(size));
    ok = std::fread(bytes->data(), 1, bytes->size(), file) == bytes->size();
  }
  std::fclose(file);
  if (!ok) SetLastError(ERROR_INVALID_DATA);
  return ok;
}

// A new bitmap holding the picture resized (pixels replicated or dropped) and converted.
HBITMAP Convert(const Bitmap& picture, int width, int height, UINT flags) {
  const uint32_t noMasks[3] = {0, 0, 0};
  HBITMAP result;
  if (flags & LR_MONOCHROME) {
    result = NewDeviceBitmap(width, height, 1, noMasks);
  } else if (flags & LR_CREATEDIBSECTION) {
    BITMAPINFOHEADER h = picture.header;
    h.biWidth = width;
    h.biHeight = h.biHeight < 0 ? -height : height;
    result = NewDibSection(h, picture.masks, picture.palette, nullptr);
  } else {
    // A device bitmap in the screen's format, as without LR_CREATEDIBSECTION on Windows.
    Device screen = ScreenDevice();
    const uint32_t masks[3] = {screen.redMask, screen.greenMask, screen.blueMask};
    result = NewDeviceBitmap(width, height, screen.bitsPerPixel, masks);
  }
  if (result == nullptr) return nullptr;
  Surface from = picture.Pixels();
  Surface to = handles::Get<Bitmap>(result, handles::Kind::Bitmap)->Pixels();
  bool same = SameFormat(from, to);
  for (int y = 0; y < height; ++y) {
    int sy = static_cast<int>(int64_t{y} * from.height / height);
    for (int x = 0; x < width; ++x) {
      int sx = static_cast<int>(int64_t{x} * from.width / width);
      uint32_t v = ReadPixel(from, sx, sy);
      WritePixel(to, x, y, same ? v : ColorToPixel(to, PixelToColor(from, v)));
    }
  }
  return result;
}

}  // namespace
}  // namespace gdi

using namespace gdi;

HANDLE WINAPI LoadImageA(HINSTANCE hInst, LPCSTR name, UINT type, int cx, int cy, UINT fuLoad) {
  // Icons and cursors are not provided here, nor the flags that recolour an image with the
  // system colours.
  const UINT known = LR_MONOCHROME | LR_LOADFROMFILE | LR_DEFAULTSIZE | LR_CREATEDIBSECTION | LR_SHARED;
  if (type != IMAGE_BITMAP || (fuLoad & ~known) != 0 || name == nullptr || cx < 0 || cy < 0) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  std::vector<uint8_t> file;
  bmp::Dib dib;
  if (fuLoad & LR_LOADFROMFILE) {
    if (!ReadWholeFile(name, &file)) return nullptr;
    if (!bmp::ParseFile(file.data(), file.size(), &dib)) {
      SetLastError(ERROR_INVALID_DATA);
      return nullptr;
    }
  } else {
    // The program is the only module, so any module handle names its resources; with none the
    // system's own bitmaps are meant, and there are none.
    const resources::Resource* resource = hInst == nullptr ? nullptr : resources::Find(RT_BITMAP, name);
    if (resource == nullptr) {
      SetLastError(ERROR_RESOURCE_NAME_NOT_FOUND);
      return nullptr;
    }
    if (!bmp::ParsePacked(resource->data, resource->size, &dib)) {
      SetLastError(ERROR_INVALID_DATA);
      return nullptr;
    }
  }
  HBITMAP picture = bmp::CreateSection(dib);
  if (picture == nullptr) return nullptr;
  auto bitmap = handles::Get<Bitmap>(picture, handles::Kind::Bitmap);
  int width = cx != 0 ? cx : bitmap->width;
  int height = cy != 0 ? cy : bitmap->height;
  if ((fuLoad & LR_CREATEDIBSECTION) && !(fuLoad & LR_MONOCHROME) && width == bitmap->width &&
      height == bitmap->height)
    return picture;
  HBITMAP converted = Convert(*bitmap, width, height, fuLoad);
  DeleteObject(picture);
  return converted;
}
