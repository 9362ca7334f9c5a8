// packs.cpp -- pack files of pictures: the current pack file, finding a picture by name, loading
// and swapping it into the sprite table, and building a pack from the BMP files of a folder.
#include <crt.h>
#include <cstring>

#include "draw/zo_draw.h"
#include "system/zo_system.h"

namespace {

// A name read from a record or asked for is held up to this many characters.
constexpr size_t NameSize = 128;
// A picture's name goes into a sprite entry's name field.
constexpr size_t MaxPictureName = sizeof(SpriteObject::name) - 1;

char PackPath[256] = "";
// One row of 16-bit pixels on their way between a pack file and a surface.
WORD RowBuffer[65536];

// The bytes from the file's position to its end (0 when that cannot be told); the position stays.
unsigned long long RemainingBytes(FILE* file) {
  long here = crt::ftell(file);
  if (here < 0 || crt::fseek(file, 0, SEEK_END) != 0) return 0;
  long end = crt::ftell(file);
  if (crt::fseek(file, here, SEEK_SET) != 0 || end < here) return 0;
  return static_cast<unsigned long long>(end - here);
}

// Reads one record's name up to and including its NUL. A name longer than the buffer holds is
// read to its end and marked cut, so it matches nothing. False when the file ends inside it.
bool ReadName(FILE* file, char* name, bool* cut) {
  size_t length = 0;
  int c;
  *cut = false;
  while ((c = crt::fgetc(file)) != EOF && c != '\0') {
    if (length + 1 < NameSize)
      name[length++] = static_cast<char>(c);
    else
      *cut = true;
  }
  name[length] = '\0';
  return c != EOF;
}

// Opens the current pack and leaves it at the pixels of the first record named `wanted` (upper
// case), with that record's size. Null, after the report, when there is no such record or its
// pixels are not all in the file.
FILE* FindPicture(const char* where, const char* wanted, WORD* width, WORD* height) {
  FILE* file = crt::fopen(PackPath, "rb");
  if (file == nullptr) {
    ReportError(where, "パックファイル名が指定されていません");
    return nullptr;
  }
  for (;;) {
    if (crt::fread(width, 2, 1, file) != 1 || crt::fread(height, 2, 1, file) != 1) break;
    char name[NameSize];
    bool cut;
    if (!ReadName(file, name, &cut)) break;
    // A record that claims more pixels than the file holds ends the search: it is refused
    // before anything is made for it, and nothing after it can be read.
    unsigned long long bytes = 2ull * *width * *height;
    if (bytes > RemainingBytes(file)) break;
    if (!cut && std::strcmp(name, wanted) == 0) return file;
    if (crt::fseek(file, static_cast<long>(bytes), SEEK_CUR) != 0) break;
  }
  crt::fclose(file);
  ReportError(where, "BMPファイルを読み込めません");
  return nullptr;
}

// The display's pixel for a 15-bit pack pixel. A 16-bit display takes each 5-bit value in the
// top bits of its channel; a deeper one gets it scaled to the channel's full range.
DWORD DisplayPixel(WORD pixel, int bytes) {
  const PixelFormatInfo& p = zoDraw::PixelInfo;
  DWORD red = (pixel >> 10) & 0x1F, green = (pixel >> 5) & 0x1F, blue = pixel & 0x1F;
  if (bytes == 2) return (red << p.RedShift5) | (green << p.GreenShift5) | (blue << p.BlueShift5);
  return ((red * p.RedMax + 15) / 31) << p.RedShift | ((green * p.GreenMax + 15) / 31) << p.GreenShift |
         ((blue * p.BlueMax + 15) / 31) << p.BlueShift;
}

// Reads the w x h pixels at the file's position into the locked surface.
bool ReadPixels(FILE* file, const DDSURFACEDESC2& desc, int w, int h) {
  int bytes = static_cast<int>(desc.ddpfPixelFormat.dwRGBBitCount / 8);
  BYTE* row = static_cast<BYTE*>(desc.lpSurface);
  for (int y = 0; y < h; ++y, row += desc.lPitch) {
    if (crt::fread(RowBuffer, 2, w, file) != static_cast<size_t>(w)) return false;
    BYTE* out = row;
    for (int x = 0; x < w; ++x, out += bytes) {
      DWORD value = DisplayPixel(RowBuffer[x], bytes);
      if (bytes == 2) {
        *reinterpret_cast<WORD*>(out) = static_cast<WORD>(value);
      } else if (bytes == 4) {
        *reinterpret_cast<DWORD*>(out) = value;
      } else {
        out[0] = static_cast<BYTE>(value);
        out[1] = static_cast<BYTE>(value >> 8);
        out[2] = static_cast<BYTE>(value >> 16);
      }
    }
  }
  return true;
}

// Fills the target entry (already holding a blank surface of the type) with the picture at the
// file's position, through a staging surface of the picture's own size; the file is closed. 1,
// or 0 with the target released.
int FillFromPack(const char* where, FILE* file, int target, int type, const char* name, WORD w, WORD h) {
  int staging = zoDraw::CreateObject(w, h, SpriteVideo);
  if (staging == 0) {
    crt::fclose(file);
    zoDraw::ReleaseObject(target);
    return 0;
  }
  SpriteObject& stage = zoDraw::SpriteTable[staging];
  DDSURFACEDESC2 desc;
  std::memset(&desc, 0, sizeof desc);
  desc.dwSize = sizeof desc;
  bool read = false;
  if (stage.surface->Lock(nullptr, &desc, DDLOCK_WAIT, nullptr) == DD_OK) {
    read = ReadPixels(file, desc, w, h);
    stage.surface->Unlock(nullptr);
    // The record was measured before the staging surface was made: a file cut since reads short.
    if (!read) ReportError(where, "BMPファイルを読み込めません");
  }
  crt::fclose(file);
  SpriteObject& sprite = zoDraw::SpriteTable[target];
  int copied = 0;
  if (read) {
    RECT from = {0, 0, w, h};
    RECT to = {0, 0, sprite.width, sprite.height};
    for (int attempt = 0; attempt < 10 && !copied; ++attempt) {
      HRESULT hr = sprite.surface->Blt(&to, stage.surface, &from, DDBLT_WAIT, nullptr);
      if (hr == DD_OK)
        copied = 1;
      else if (hr == DDERR_SURFACELOST)
        zoDraw::RestoreAll();
    }
    if (!copied) ReportError(where, "サーフェース間で展開できません");
  }
  zoDraw::ReleaseObject(staging);
  if (!copied) {
    zoDraw::ReleaseObject(target);
    return 0;
  }
  zoDraw::ApplyKeySetting(sprite);
  zoSystem::CopyText(sprite.name, sizeof sprite.name, name);
  sprite.fromPack = 1;
  sprite.reloadType = zoDraw::ReloadTypeFor(type);
  sprite.width = w;
  sprite.height = h;
  return 1;
}

// The requested name upper-cased into `wanted`; false, after the report, when it does not fit a
// sprite entry's name. An empty name would leave the entry looking free while it holds a
// picture, so no record is looked up for it.
bool WantedName(const char* where, const char* name, char (&wanted)[NameSize]) {
  if (std::strlen(name) > MaxPictureName) {
    ReportError(where, "ファイル名またはリソース名が長すぎます");
    return false;
  }
  if (name[0] == '\0') {
    ReportError(where, "BMPファイルを読み込めません");
    return false;
  }
  zoSystem::CopyText(wanted, sizeof wanted, name);
  CharUpperBuffA(wanted, static_cast<DWORD>(std::strlen(wanted)));
  return true;
}

// Pack pixel of a GDI colour: reduced to 5 bits a channel, and never black unless it was black.
WORD PackPixel(COLORREF colour) {
  if ((colour & 0xFFFFFF) == 0) return 0;
  WORD red = GetRValue(colour) >> 3, green = GetGValue(colour) >> 3, blue = GetBValue(colour) >> 3;
  if (red == 0 && green == 0 && blue == 0) blue = 1;
  return static_cast<WORD>(red << 10 | green << 5 | blue);
}

// Appends the picture of the BMP file `relative` (to the program folder) to the pack.
void AppendPicture(const char* packName, const char* relative) {
  int index = zoDraw::LoadObject(relative, SpriteSystem);
  if (index == 0) return;
  SpriteObject& sprite = zoDraw::SpriteTable[index];
  HDC dc;
  if (sprite.surface->GetDC(&dc) == DD_OK) {
    char path[256];
    zoSystem::CopyText(path, sizeof path, zoSystem::GetModulePath(0));
    zoSystem::AppendText(path, sizeof path, packName);
    FILE* file = crt::fopen(path, "ab");
    if (file != nullptr) {
      const char* name = std::strrchr(relative, '\\');
      name = name != nullptr ? name + 1 : relative;
      crt::fwrite(&sprite.width, 2, 1, file);
      crt::fwrite(&sprite.height, 2, 1, file);
      crt::fwrite(name, 1, std::strlen(name) + 1, file);
      for (int y = 0; y < sprite.height; ++y) {
        for (int x = 0; x < sprite.width; ++x) RowBuffer[x] = PackPixel(::GetPixel(dc, x, y));
        crt::fwrite(RowBuffer, 2, sprite.width, file);
      }
      crt::fclose(file);
    }
    sprite.surface->ReleaseDC(dc);
  }
  zoDraw::ReleaseObject(index);
}

int DisplayBitsFromGDI() {
  HDC dc = GetDC(MainWindow);
  int bits = GetDeviceCaps(dc, BITSPIXEL);
  ReleaseDC(MainWindow, dc);
  return bits;
}

}  // namespace

namespace zoDraw {

void SetPackFile(const char* name) {
  zoSystem::CopyText(PackPath, sizeof PackPath, zoSystem::GetModulePath(0));
  zoSystem::AppendText(PackPath, sizeof PackPath, name);
}

int LoadPack(const char* name, int type) {
  const char* where = "zoDraw::LoadPack";
  char wanted[NameSize];
  if (!WantedName(where, name, wanted)) return 0;
  WORD w, h;
  FILE* file = FindPicture(where, wanted, &w, &h);
  if (file == nullptr) return 0;
  int target = CreateObject(w, h, type);
  if (target == 0) {
    crt::fclose(file);
    return 0;
  }
  return FillFromPack(where, file, target, type, wanted, w, h) ? target : 0;
}

int SwapPack(const char* name, int index, int type) {
  const char* where = "zoDraw::SwapPack";
  char wanted[NameSize];
  if (!WantedName(where, name, wanted)) return 0;
  WORD w, h;
  FILE* file = FindPicture(where, wanted, &w, &h);
  if (file == nullptr) return 0;
  SpriteObject& sprite = SpriteTable[index];
  if (sprite.surface != nullptr) {
    sprite.surface->Release();
    sprite.surface = nullptr;
  }
  sprite.name[0] = '\0';
  // The entry is claimed again before the staging surface looks for a free one.
  if (!CreateBlank(index, w, h, type)) {
    crt::fclose(file);
    sprite.name[0] = '\0';
    return ReportError(where, "スプライトを作成できません");
  }
  return FillFromPack(where, file, index, type, wanted, w, h) ? index : 0;
}

int Convert(const char* packName, const char* folder, int fresh) {
  if (DisplayBitsFromGDI() <= 16) return ReportError("zoDraw::Convert", "画面をフルカラーにして下さい");
  char path[256];
  if (fresh) {
    zoSystem::CopyText(path, sizeof path, zoSystem::GetModulePath(0));
    zoSystem::AppendText(path, sizeof path, packName);
    crt::remove(path);
  }
  zoSystem::CopyText(path, sizeof path, zoSystem::GetModulePath(0));
  if (folder[0] != '\0') {
    zoSystem::AppendText(path, sizeof path, folder);
    zoSystem::AppendText(path, sizeof path, "\\*.BMP");
  } else {
    zoSystem::AppendText(path, sizeof path, "*.BMP");
  }
  WIN32_FIND_DATAA found;
  HANDLE search = FindFirstFileA(path, &found);
  if (search == INVALID_HANDLE_VALUE) return 1;
  do {
    char relative[256] = "";
    if (folder[0] != '\0') {
      zoSystem::CopyText(relative, sizeof relative, folder);
      zoSystem::AppendText(relative, sizeof relative, "\\");
    }
    zoSystem::AppendText(relative, sizeof relative, found.cFileName);
    CharUpperBuffA(relative, static_cast<DWORD>(std::strlen(relative)));
    AppendPicture(packName, relative);
  } while (FindNextFileA(search, &found));
  FindClose(search);
  return 1;
}

}  // namespace zoDraw
