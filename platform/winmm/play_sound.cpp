// play_sound.cpp -- sndPlaySoundA: a WAV file, a WAV image in memory or a system sound, played
// through the same output and mixer as DirectSound.
#include <windows.h>

#include <strings.h>

#include <cmath>
#include <cstring>
#include <memory>
#include <mutex>
#include <new>

#include "dsound/mixer.h"
#include "dsound/objects.h"
#include "winmm/wave_file.h"

namespace {

// The sound that plays on after an SND_ASYNC call.
struct Player {
  std::mutex lock;
  std::unique_ptr<mixer::Voice> voice;
};

Player& ThePlayer() {
  static Player* player = new Player;
  return *player;
}

void StopLocked(Player& player) {
  if (!player.voice) return;
  player.voice.reset();
  mixer::Release();
}

// The system sounds are short tones of our own: a few notes each (0 Hz is a rest).
struct Note {
  float hz;
  int ms;
};
struct SystemSound {
  const char* name;
  Note notes[3];
};
constexpr SystemSound kSystemSounds[] = {
    {"SystemAsterisk", {{1047.0f, 110}, {1319.0f, 170}}},
    {"SystemExclamation", {{880.0f, 90}, {0.0f, 50}, {880.0f, 90}}},
    {"SystemHand", {{330.0f, 320}}},
    {"SystemQuestion", {{660.0f, 120}, {880.0f, 160}}},
    {"SystemDefault", {{740.0f, 160}}},
};

const SystemSound* FindSystemSound(const char* name) {
  for (const SystemSound& sound : kSystemSounds)
    if (strcasecmp(sound.name, name) == 0) return &sound;
  return nullptr;
}

// 22050 Hz, 16-bit mono; each note rises in 5 ms and fades out over its length, so nothing clicks.
wave::Sound MakeTone(const SystemSound& system) {
  constexpr int kRate = 22050;
  wave::Sound sound;
  sound.format.wFormatTag = WAVE_FORMAT_PCM;
  sound.format.nChannels = 1;
  sound.format.nSamplesPerSec = kRate;
  sound.format.wBitsPerSample = 16;
  sound.format.nBlockAlign = 2;
  sound.format.nAvgBytesPerSec = kRate * 2;
  for (const Note& note : system.notes) {
    const int frames = note.ms * kRate / 1000;
    const int attack = kRate / 200;
    for (int i = 0; i < frames; ++i) {
      const float envelope =
          std::min(1.0f, static_cast<float>(i) / attack) * (1.0f - static_cast<float>(i) / frames);
      const float value = note.hz > 0 ? 0.4f * envelope * std::sin(6.2831853f * note.hz * i / kRate) : 0.0f;
      const int16_t sample = static_cast<int16_t>(std::lrint(value * 32767.0f));
      sound.samples.push_back(static_cast<uint8_t>(sample & 0xFF));
      sound.samples.push_back(static_cast<uint8_t>((sample >> 8) & 0xFF));
    }
  }
  return sound;
}

// A WAV image in memory is as long as its RIFF header says.
bool ReadImage(const void* image, wave::Sound* sound) {
  const auto* bytes = static_cast<const unsigned char*>(image);
  if (std::memcmp(bytes, "RIFF", 4) != 0) return false;
  const uint64_t size =
      8ull + (bytes[4] | bytes[5] << 8 | bytes[6] << 16 | static_cast<uint64_t>(bytes[7]) << 24);
  return wave::ReadMemory(image, static_cast<size_t>(size), sound);
}

bool Load(LPCSTR name, bool memory, wave::Sound* sound) {
  if (memory) return ReadImage(name, sound);
  if (const SystemSound* system = FindSystemSound(name)) {
    *sound = MakeTone(*system);
    return true;
  }
  return wave::ReadFile(name, sound);
}

}  // namespace

BOOL WINAPI sndPlaySoundA(LPCSTR pszSound, UINT fuSound) {
  constexpr UINT kKnown = SND_ASYNC | SND_NODEFAULT | SND_MEMORY | SND_LOOP | SND_NOSTOP;
  if ((fuSound & ~kKnown) != 0) return FALSE;
  Player& player = ThePlayer();
  std::lock_guard<std::mutex> guard(player.lock);
  if ((fuSound & SND_NOSTOP) && player.voice && player.voice->GetState().playing) return FALSE;
  // A new sound, or none, ends the one that plays.
  StopLocked(player);
  if (pszSound == nullptr) return TRUE;
  const bool async = (fuSound & SND_ASYNC) != 0;
  const bool loop = (fuSound & SND_LOOP) != 0;
  if (loop && !async) return FALSE;
  try {
    wave::Sound sound;
    mixer::Format format;
    if (!Load(pszSound, (fuSound & SND_MEMORY) != 0, &sound) ||
        FAILED(dsound::CheckFormat(&sound.format, &format))) {
      if (fuSound & SND_NODEFAULT) return FALSE;
      sound = MakeTone(*FindSystemSound("SystemDefault"));
      dsound::CheckFormat(&sound.format, &format);
    }
    auto samples = std::make_shared<mixer::Samples>(sound.samples.size());
    samples->app = sound.samples;
    auto voice = std::make_unique<mixer::Voice>(format, samples, nullptr);
    voice->Commit(0, sound.samples.size());
    // The output opens in the sound's own format unless it is open already.
    if (!mixer::Acquire(format)) return FALSE;
    voice->Play(loop);
    if (async) {
      player.voice = std::move(voice);
      return TRUE;
    }
    mixer::WaitUntil([&] { return !voice->GetState().playing; });
    // The last block is still on its way through the device.
    const uint64_t drained = mixer::FramesRendered() + mixer::OutputFormat().rate / 20;
    mixer::WaitUntil([&] { return mixer::FramesRendered() >= drained; });
    voice.reset();
    mixer::Release();
    return TRUE;
  } catch (const std::bad_alloc&) {
    return FALSE;
  }
}
