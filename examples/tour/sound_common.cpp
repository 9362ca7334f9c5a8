// sound_common.cpp -- what the sound scenes share: their frame pace and the WAV files they make.
#include <windows.h>

#include <crt.h>

#include "examples/tour/tour.h"
#include "system/zo_system.h"

namespace {

DWORD LastFrameStart = 0;

void Put16(FILE* file, WORD value) {
  crt::fwrite(&value, 2, 1, file);
}

void Put32(FILE* file, DWORD value) {
  crt::fwrite(&value, 4, 1, file);
}

}  // namespace

// The unsigned difference stays right when timeGetTime wraps. The start is read again after the
// wait, so a slow frame is not made up for by shorter ones.
void PaceSoundScene() {
  while (timeGetTime() - LastFrameStart < 16) Sleep(1);
  LastFrameStart = timeGetTime();
}

int WriteWaveFile(const char* name, const short* samples, int frames, int rate) {
  char path[MAX_PATH];
  zoSystem::CopyText(path, sizeof path, zoSystem::GetModulePath(0));
  zoSystem::AppendText(path, sizeof path, name);
  FILE* file = crt::fopen(path, "wb");
  if (file == nullptr) return 0;
  const DWORD dataBytes = static_cast<DWORD>(frames) * 2;
  crt::fwrite("RIFF", 1, 4, file);
  // The RIFF size leaves out its own first 8 bytes: 22050 frames give 44100 data bytes and 44136
  // here.
  Put32(file, 36 + dataBytes);
  crt::fwrite("WAVEfmt ", 1, 8, file);
  Put32(file, 16);
  Put16(file, WAVE_FORMAT_PCM);
  Put16(file, 1);
  Put32(file, static_cast<DWORD>(rate));
  Put32(file, static_cast<DWORD>(rate) * 2);
  Put16(file, 2);
  Put16(file, 16);
  crt::fwrite("data", 1, 4, file);
  Put32(file, dataBytes);
  const size_t written = crt::fwrite(samples, 2, static_cast<size_t>(frames), file);
  // fclose comes first so the file is closed even after a short write, and its result counts
  // because buffered samples may only reach the disk then.
  return crt::fclose(file) == 0 && written == static_cast<size_t>(frames);
}
