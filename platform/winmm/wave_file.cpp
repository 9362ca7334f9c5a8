// wave_file.cpp -- RIFF WAVE reading over the mmio services.
#include "winmm/wave_file.h"

#include <algorithm>
#include <climits>
#include <limits>
#include <cstring>
#include <string>

namespace wave {

// Builds the result in a local Sound and moves it out only at the end, so a false return leaves
// `*sound` as it was.
bool Read(HMMIO file, Sound* sound) {
  MMCKINFO riff{};
  riff.fccType = mmioFOURCC('W', 'A', 'V', 'E');
  if (mmioDescend(file, &riff, nullptr, MMIO_FINDRIFF) != MMSYSERR_NOERROR) return false;
  MMCKINFO chunk{};
  chunk.ckid = mmioFOURCC('f', 'm', 't', ' ');
  // The size check keeps the 16-byte read below inside this chunk.
  if (mmioDescend(file, &chunk, &riff, MMIO_FINDCHUNK) != MMSYSERR_NOERROR || chunk.cksize < 16) return false;
  PCMWAVEFORMAT pcm;
  if (mmioRead(file, reinterpret_cast<HPSTR>(&pcm), sizeof(pcm)) != sizeof(pcm)) return false;
  Sound read;
  std::memcpy(&read.format, &pcm, sizeof(pcm));
  // The 16 bytes read stop short of cbSize, and any format extension is not kept.
  read.format.cbSize = 0;
  // The data chunk may stand before or after the format chunk.
  if (mmioSeek(file, static_cast<LONG>(riff.dwDataOffset + 4), SEEK_SET) < 0) return false;
  chunk = MMCKINFO{};
  chunk.ckid = mmioFOURCC('d', 'a', 't', 'a');
  if (mmioDescend(file, &chunk, &riff, MMIO_FINDCHUNK) != MMSYSERR_NOERROR) return false;
  // Grown as bytes arrive, never by the size the chunk claims.
  constexpr LONG kPiece = 65536;
  DWORD left = chunk.cksize;
  while (left > 0) {
    const LONG want = static_cast<LONG>(std::min<DWORD>(left, kPiece));
    const size_t at = read.samples.size();
    read.samples.resize(at + static_cast<size_t>(want));
    const LONG got = mmioRead(file, reinterpret_cast<HPSTR>(read.samples.data() + at), want);
    if (got < 0) return false;
    // Drops the part of the piece that was not filled. If 100000 bytes are claimed and 70000 are
    // there, the reads give 65536 and 4464, and the short second one ends the loop.
    read.samples.resize(at + static_cast<size_t>(got));
    if (got < want) break;
    left -= static_cast<DWORD>(got);
  }
  const size_t align = read.format.nBlockAlign;
  // Guards the division below, which cuts a partial frame: 10 bytes at align 4 become 8.
  if (align == 0) return false;
  read.samples.resize(read.samples.size() / align * align);
  if (read.samples.empty()) return false;
  *sound = std::move(read);
  return true;
}

bool ReadFile(const char* path, Sound* sound) {
  // mmioOpenA takes a non-const name, hence the copy.
  std::string name = path;
  HMMIO file = mmioOpenA(name.data(), nullptr, MMIO_READ | MMIO_ALLOCBUF);
  if (file == nullptr) return false;
  const bool ok = Read(file, sound);
  mmioClose(file, 0);
  return ok;
}

bool ReadMemory(const void* data, size_t size, Sound* sound) {
  // cchBuffer is a signed LONG, so a larger size would not fit the cast below.
  if (size > static_cast<size_t>(std::numeric_limits<LONG>::max())) return false;
  MMIOINFO info{};
  info.fccIOProc = FOURCC_MEM;
  // Only read: mmio never writes to a memory file here.
  info.pchBuffer = static_cast<HPSTR>(const_cast<void*>(data));
  info.cchBuffer = static_cast<LONG>(size);
  HMMIO file = mmioOpenA(nullptr, &info, MMIO_READ);
  if (file == nullptr) return false;
  const bool ok = Read(file, sound);
  mmioClose(file, 0);
  return ok;
}

}  // namespace wave
