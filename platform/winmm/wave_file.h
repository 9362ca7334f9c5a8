// wave_file.h -- reading RIFF WAVE sounds through mmio, from a file or from bytes in memory.
#pragma once

#include <windows.h>

#include <cstddef>
#include <cstdint>
#include <vector>

namespace wave {

struct Sound {
  WAVEFORMATEX format{};  // the first 16 bytes of the "fmt " chunk; cbSize 0
  std::vector<uint8_t> samples;
};

// Reads the RIFF WAVE form at the current position of `file`: its "fmt " chunk (at least 16
// bytes) and its "data" chunk. A data chunk that claims more than the file holds gives what is
// there, cut to whole frames; false when no frame is left or a chunk is missing or malformed.
bool Read(HMMIO file, Sound* sound);
// A Windows path.
bool ReadFile(const char* path, Sound* sound);
// Never reads outside data[0, size): any bytes are safe to hand in.
bool ReadMemory(const void* data, size_t size, Sound* sound);

}  // namespace wave
