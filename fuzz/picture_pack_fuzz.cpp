// picture_pack_fuzz.cpp -- the bytes as a picture pack read by LoadPack and SwapPack, for every
// sprite type, on a 5-6-5 display.
#include <cstddef>
#include <cstdint>
#include <string>

#include "draw/zo_draw.h"
#include "fuzz/fuzz_host.h"

namespace {

const std::string LongName(31, 'P');
const char* const Names[] = {"A", "pic.bmp", "", LongName.c_str()};

// The entry every input swaps pictures into.
int Target = 0;

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  fuzz::StartDisplay(16);
  zoDraw::SetPackFile("input.pak");
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz::WriteInput("input.pak", data, size);
  for (const char* name : Names) {
    for (int type = SpriteSystem; type <= SpriteTexture; ++type) {
      int index = zoDraw::LoadPack(name, type);
      if (index != 0) zoDraw::ReleaseObject(index);
    }
    // A swap that fails after letting the old picture go leaves the entry empty.
    if (Target == 0 || zoDraw::SpriteTable[Target].surface == nullptr) {
      if (Target != 0) zoDraw::SpriteTable[Target].name[0] = '\0';
      Target = zoDraw::CreateObject(4, 4, SpriteSystem);
    }
    zoDraw::SwapPack(name, Target, SpriteVideo);
  }
  fuzz::ForgetReports();
  return 0;
}
