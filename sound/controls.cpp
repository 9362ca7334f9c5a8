// controls.cpp -- playback controls on the buffers of a sound object: start in rotation, stop,
// pause and resume, frequency, pan and volume.
#include <crt.h>

#include "sound/zo_sound.h"

namespace zoSound {
namespace {

constexpr long long Unit = 100;

// The buffer places a control works on: first to last.
struct Places {
  int first;
  int last;
};

// Stop and pause: one place, or all for any negative channel.
Places OneOrAll(int n, int channel) {
  if (channel >= 0) return {channel, channel};
  return {0, SoundTable.mixCount[n] - 1};
}

// Frequency, pan and volume: one place, the next in rotation for -2, all for other negatives.
Places ForLevels(int n, int channel) {
  if (channel >= 0) return {channel, channel};
  if (channel == -2) return {SoundTable.nextBuffer[n], SoundTable.nextBuffer[n]};
  return {0, SoundTable.mixCount[n] - 1};
}

bool IsStream(int n) {
  return SoundTable.stream[n].dataSize != 0;
}

// A stream's ring buffer always loops; its loop flag only says what happens at the data's end.
DWORD PlayFlags(int n, int looping) {
  return looping || IsStream(n) ? DSBPLAY_LOOPING : 0;
}

long long Limit(long long value, long long low, long long high) {
  return value < low ? low : value > high ? high : value;
}

// The controls leave a place without a buffer alone (an object released while the game still
// runs its echo, for one).
void ApplyFrequency(int n, int b, long long hz) {
  SoundTable.frequency[n][b] = static_cast<DWORD>(Limit(hz, DSBFREQUENCY_MIN, DSBFREQUENCY_MAX));
  if (SoundTable.buffers[n][b] != nullptr) SoundTable.buffers[n][b]->SetFrequency(SoundTable.frequency[n][b]);
}

void ApplyPan(int n, int b, long long pan) {
  SoundTable.pan[n][b] = static_cast<int>(Limit(pan, DSBPAN_LEFT, DSBPAN_RIGHT));
  if (SoundTable.buffers[n][b] != nullptr) SoundTable.buffers[n][b]->SetPan(SoundTable.pan[n][b]);
}

void ApplyVolume(int n, int b, long long volume) {
  SoundTable.volume[n][b] = static_cast<int>(Limit(volume, DSBVOLUME_MIN, DSBVOLUME_MAX));
  if (SoundTable.buffers[n][b] != nullptr) SoundTable.buffers[n][b]->SetVolume(SoundTable.volume[n][b]);
}

// Starts place b from its beginning; a stream starts again at the beginning of its data.
void StartBuffer(int n, int b, int looping) {
  IDirectSoundBuffer* buffer = SoundTable.buffers[n][b];
  if (buffer == nullptr) return;
  buffer->Stop();
  buffer->SetCurrentPosition(0);
  if (IsStream(n)) ResetStream(n);
  buffer->Play(0, 0, PlayFlags(n, looping));
}

// The echo starts from the sound as loaded, at a random side of its sweep.
void StartEcho(int n, int looping) {
  ResetFrequency(n, -1);
  ResetPan(n, -1);
  ResetVolume(n, -1);
  SoundTable.echoCounter[n] = 1;
  SoundTable.echoTimer[n] = 0.0f;
  SoundTable.echoLooping[n] = looping;
  SoundTable.echoPan[n] = static_cast<float>(SoundTable.pan[n][SoundTable.nextBuffer[n]]);
  SoundTable.echoPanDirection[n] = crt::rand() % 2 * 2 - 1;
}

void Start(int n, int channel, int looping) {
  if (!Ready) return;
  if (channel >= 0) {
    StartBuffer(n, channel, looping);
  } else {
    if (channel == -2 && SoundTable.echoCounter[n] >= 0) StartEcho(n, looping);
    StartBuffer(n, SoundTable.nextBuffer[n], looping);
    if (++SoundTable.nextBuffer[n] >= SoundTable.mixCount[n]) SoundTable.nextBuffer[n] = 0;
  }
  SoundTable.loop[n] = looping;
}

}  // namespace

void Play(int number, int channel) {
  Start(number, channel, 0);
}

void PlayLoop(int number, int channel) {
  Start(number, channel, 1);
}

void Stop(int number, int channel) {
  if (!Ready) return;
  const Places places = OneOrAll(number, channel);
  for (int b = places.first; b <= places.last; ++b) {
    IDirectSoundBuffer* buffer = SoundTable.buffers[number][b];
    if (buffer == nullptr) continue;
    buffer->Stop();
    buffer->SetCurrentPosition(0);
  }
  if (channel < 0 && SoundTable.echoCounter[number] >= 0) SoundTable.echoCounter[number] = 0;
}

void Pause(int number, int channel) {
  if (!Ready) return;
  const Places places = OneOrAll(number, channel);
  for (int b = places.first; b <= places.last; ++b) {
    IDirectSoundBuffer* buffer = SoundTable.buffers[number][b];
    if (buffer == nullptr) continue;
    DWORD status = 0;
    buffer->GetStatus(&status);
    if (status & DSBSTATUS_PLAYING) {
      buffer->GetCurrentPosition(&SoundTable.pausedPosition[number][b], nullptr);
      buffer->Stop();
    } else {
      buffer->SetCurrentPosition(SoundTable.pausedPosition[number][b]);
      buffer->Play(0, 0, PlayFlags(number, SoundTable.loop[number]));
    }
  }
}

void AddFrequency(int number, int step, int channel) {
  if (!Ready) return;
  const Places places = ForLevels(number, channel);
  for (int b = places.first; b <= places.last; ++b)
    ApplyFrequency(number, b, SoundTable.frequency[number][b] + step * Unit);
}

void SetFrequency(int number, int value, int channel) {
  if (!Ready) return;
  const Places places = ForLevels(number, channel);
  for (int b = places.first; b <= places.last; ++b)
    ApplyFrequency(number, b, SoundTable.baseFrequency[number] + value * Unit);
}

void ResetFrequency(int number, int channel) {
  if (!Ready) return;
  const Places places = ForLevels(number, channel);
  for (int b = places.first; b <= places.last; ++b) ApplyFrequency(number, b, SoundTable.baseFrequency[number]);
}

void AddPan(int number, int step, int channel) {
  if (!Ready) return;
  const Places places = ForLevels(number, channel);
  for (int b = places.first; b <= places.last; ++b) ApplyPan(number, b, SoundTable.pan[number][b] + step * Unit);
}

void SetPan(int number, int value, int channel) {
  if (!Ready) return;
  const Places places = ForLevels(number, channel);
  for (int b = places.first; b <= places.last; ++b) ApplyPan(number, b, value * Unit);
}

void ResetPan(int number, int channel) {
  SetPan(number, 0, channel);
}

void PanLeft(int number, int channel) {
  if (!Ready) return;
  const Places places = ForLevels(number, channel);
  for (int b = places.first; b <= places.last; ++b) ApplyPan(number, b, DSBPAN_LEFT);
}

void PanRight(int number, int channel) {
  if (!Ready) return;
  const Places places = ForLevels(number, channel);
  for (int b = places.first; b <= places.last; ++b) ApplyPan(number, b, DSBPAN_RIGHT);
}

void AddVolume(int number, int step, int channel) {
  if (!Ready) return;
  const Places places = ForLevels(number, channel);
  for (int b = places.first; b <= places.last; ++b)
    ApplyVolume(number, b, SoundTable.volume[number][b] + step * Unit);
}

void SetVolume(int number, int value, int channel) {
  if (!Ready) return;
  const Places places = ForLevels(number, channel);
  for (int b = places.first; b <= places.last; ++b) ApplyVolume(number, b, value * Unit);
}

void ResetVolume(int number, int channel) {
  SetVolume(number, 0, channel);
}

DWORD GetPosition(int number) {
  if (!Ready || SoundTable.buffers[number][0] == nullptr) return 0;
  DWORD cursor = 0;
  SoundTable.buffers[number][0]->GetCurrentPosition(&cursor, nullptr);
  return cursor;
}

}  // namespace zoSound
