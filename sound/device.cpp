// device.cpp -- DirectSound and the primary buffer, the sound table's empty state, release,
// reload and the primary format.
#include <cstring>

#include "sound/zo_sound.h"
#include "system/zo_system.h"

namespace zoSound {

SoundTableArrays SoundTable;
IDirectSound* DirectSound = nullptr;
IDirectSoundBuffer* PrimaryBuffer = nullptr;
int Ready = 0;
int Reloading = 0;
int CurrentSlot = -1;
char PackPath[256] = "";

namespace {

void ReleaseBuffers() {
  for (int n = 0; n < ObjectCount; ++n) {
    if (!SoundTable.inUse[n]) continue;
    for (int b = 0; b < SoundTable.mixCount[n]; ++b) {
      IDirectSoundBuffer*& buffer = SoundTable.buffers[n][b];
      if (buffer == nullptr) continue;
      buffer->Stop();
      buffer->Release();
      buffer = nullptr;
    }
  }
}

// A stream comes back from the pack it was loaded from. The selection is set to that pack only
// for its load: the pack objects after it reload from the pack selected by the game.
int ReloadStream(int n, const char* name) {
  const StreamState& stream = SoundTable.stream[n];
  char selected[sizeof PackPath];
  zoSystem::CopyText(selected, sizeof selected, PackPath);
  zoSystem::CopyText(PackPath, sizeof PackPath, stream.packPath);
  int loaded = LoadStream(name, static_cast<int>(stream.loopStart - stream.dataStart));
  zoSystem::CopyText(PackPath, sizeof PackPath, selected);
  return loaded;
}

// An entry that does not load again is emptied: it has no buffers any more.
void ReloadTable() {
  Reloading = 1;
  for (int n = 0; n < ObjectCount; ++n) {
    CurrentSlot = n;
    if (!SoundTable.inUse[n]) continue;
    char name[31];
    zoSystem::CopyText(name, sizeof name, SoundTable.name[n]);
    int loaded;
    if (SoundTable.stream[n].dataSize != 0)
      loaded = ReloadStream(n, name);
    else if (SoundTable.fromPack[n])
      loaded = LoadPack(name, SoundTable.mixCount[n]);
    else
      loaded = LoadObject(name, SoundTable.mixCount[n]);
    if (loaded < 0) DropEntry(n);
  }
  Reloading = 0;
}

}  // namespace

int Init() {
  if (FAILED(DirectSoundCreate(nullptr, &DirectSound, nullptr))) {
    DirectSound = nullptr;
    Ready = 0;
    return 0;
  }
  if (FAILED(DirectSound->SetCooperativeLevel(MainWindow, DSSCL_PRIORITY)))
    DirectSound->SetCooperativeLevel(MainWindow, DSSCL_NORMAL);
  DSBUFFERDESC desc;
  std::memset(&desc, 0, sizeof desc);
  desc.dwSize = sizeof desc;
  desc.dwFlags = DSBCAPS_PRIMARYBUFFER;
  if (FAILED(DirectSound->CreateSoundBuffer(&desc, &PrimaryBuffer, nullptr))) PrimaryBuffer = nullptr;
  for (auto& row : SoundTable.buffers)
    for (IDirectSoundBuffer*& buffer : row) buffer = nullptr;
  Reloading = 0;
  Ready = 1;
  return 1;
}

void EmptyTable() {
  for (int n = 0; n < ObjectCount; ++n) {
    SoundTable.inUse[n] = 0;
    SoundTable.mixCount[n] = 1;
    SoundTable.nextBuffer[n] = 0;
    SoundTable.baseFrequency[n] = 0;
    SoundTable.name[n][0] = '\0';
    SoundTable.echoCounter[n] = -1;
    SoundTable.fromPack[n] = 0;
    SoundTable.stream[n] = StreamState{};
    for (int b = 0; b < MaxMix; ++b) {
      SoundTable.volume[n][b] = 0;
      SoundTable.frequency[n][b] = 0;
      SoundTable.pan[n][b] = 0;
      SoundTable.buffers[n][b] = nullptr;
    }
  }
}

void Release() {
  if (!Ready) return;
  ReleaseBuffers();
  if (PrimaryBuffer != nullptr) PrimaryBuffer->Release();
  if (DirectSound != nullptr) DirectSound->Release();
}

void Reload() {
  if (!Ready) return;
  Init();
  ReloadTable();
}

void PlaySync(const char* name) {
  Release();
  sndPlaySoundA(name, SND_SYNC);
  Reload();
}

int SelectFormat(int channels, int rateCode, int bits) {
  if (!Ready) return 1;
  ReleaseBuffers();
  DWORD rate;
  switch (rateCode) {
    case 8:
      rate = 8000;
      break;
    case 11:
      rate = 11025;
      break;
    case 22:
      rate = 22050;
      break;
    case 44:
      rate = 44100;
      break;
    default:
      rate = static_cast<DWORD>(rateCode);
  }
  WAVEFORMATEX format;
  std::memset(&format, 0, sizeof format);
  format.wFormatTag = WAVE_FORMAT_PCM;
  format.nChannels = static_cast<WORD>(channels);
  format.nSamplesPerSec = rate;
  format.wBitsPerSample = static_cast<WORD>(bits);
  format.nBlockAlign = static_cast<WORD>(channels * (bits / 8));
  format.nAvgBytesPerSec = rate * format.nBlockAlign;
  format.cbSize = 0;
  // A refused format still reloads every object, in the format the primary buffer kept, so
  // that no entry is left marked in use without its buffers.
  int result = 1;
  if (PrimaryBuffer == nullptr || FAILED(PrimaryBuffer->SetFormat(&format)))
    result = ReportError("zoSound::SelectFormat", "再生フォーマットを変更できません");
  ReloadTable();
  return result;
}

}  // namespace zoSound
