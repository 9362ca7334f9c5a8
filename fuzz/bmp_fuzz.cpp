// bmp_fuzz.cpp -- the bytes as a BMP file beside the program: loaded by LoadObject as a plain
// picture and as a texture, and turned into a pack by Convert, on a 32-bit display.
#include <cstddef>
#include <cstdint>

#include "draw/zo_draw.h"
#include "fuzz/fuzz_host.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  fuzz::StartDisplay(32);
  zoDraw::SetPackFile("input.pak");
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz::WriteInput("input.bmp", data, size);
  for (int type : {SpriteSystem, SpriteTexture}) {
    int index = zoDraw::LoadObject("input.bmp", type);
    if (index != 0) zoDraw::ReleaseObject(index);
  }
  if (zoDraw::Convert("input.pak", "", 1) == 1) {
    int index = zoDraw::LoadPack("input.bmp", SpriteSystem);
    if (index != 0) zoDraw::ReleaseObject(index);
  }
  fuzz::ForgetReports();
  return 0;
}
