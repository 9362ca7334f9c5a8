// wave_fuzz.cpp -- the bytes as a WAV file: read by ReadWaveFile, then loaded as a wave object.
#include <cstddef>
#include <cstdint>

#include "fuzz/fuzz_host.h"
#include "sound/zo_sound.h"
#include "system/zo_system.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  fuzz::Start();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz::WriteInput("input.wav", data, size);
  char path[256];
  zoSystem::CopyText(path, sizeof path, zoSystem::GetModulePath(0));
  zoSystem::AppendText(path, sizeof path, "input.wav");
  WAVEFORMATEX* format = nullptr;
  DWORD formatSize = 0, dataSize = 0;
  BYTE* samples = nullptr;
  if (ReadWaveFile(path, &format, &formatSize, &samples, &dataSize) == 0) {
    // Everything the reader claims to hand back must be readable.
    volatile BYTE sink = 0;
    for (DWORD i = 0; i < formatSize; ++i) sink = sink ^ reinterpret_cast<const BYTE*>(format)[i];
    for (DWORD i = 0; i < dataSize; ++i) sink = sink ^ samples[i];
  }
  GlobalFree(format);
  GlobalFree(samples);
  int n = zoSound::LoadObject("input.wav", 2);
  if (n >= 0) zoSound::ReleaseObject(n);
  fuzz::ForgetReports();
  return 0;
}
