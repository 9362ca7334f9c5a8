// pack_fuzz.cpp -- the bytes as a wave pack read by LoadPack, and as wave resources (type
// "WAVE" and RT_RCDATA) read by LoadObject.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "fuzz/fuzz_host.h"
#include "sound/zo_sound.h"
#include "user/resources.h"

namespace {

// Two entries as the resource compiler would register them; their bytes are each input.
resources::Resource Table[] = {
    {{0, "WAVE"}, {0, "FUZZWAVE"}, nullptr, 0},
    {{10, nullptr}, {0, "FUZZDATA"}, nullptr, 0},
};

const std::string LongName(127, 'W');
const char* const PackNames[] = {"boom.wav", "CLAP.WAV", "", "A", LongName.c_str()};

// Releases the object a load made, if it made one.
void Drop(int n) {
  if (n >= 0) zoSound::ReleaseObject(n);
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  fuzz::Start();
  resources::Register(Table, sizeof Table / sizeof Table[0]);
  zoSound::SetPack("input.pak");
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz::WriteInput("input.pak", data, size);
  for (const char* name : PackNames) Drop(zoSound::LoadPack(name, 2));
  // A copy of its own, so reading past the input's end is caught.
  std::vector<unsigned char> bytes(data, data + size);
  for (resources::Resource& entry : Table) {
    entry.data = bytes.data();
    entry.size = bytes.size();
  }
  Drop(zoSound::LoadObject("fuzzwave", 1));
  Drop(zoSound::LoadObject("fuzzdata", -2));
  for (resources::Resource& entry : Table) {
    entry.data = nullptr;
    entry.size = 0;
  }
  fuzz::ForgetReports();
  return 0;
}
