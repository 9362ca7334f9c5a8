// sdl_output.cpp -- the machine's audio output through SDL's audio subsystem. SDL picks the
// driver (PipeWire, PulseAudio, ALSA, ...; SDL_AUDIODRIVER=dummy or disk on request) and
// converts our format to whatever the device wants.
#include <SDL.h>

#include <chrono>
#include <cstdlib>
#include <mutex>
#include <thread>

#include "host/audio/output.h"
#include "host/sdl.h"

namespace audio {
namespace {

std::mutex init_lock;
bool initialized = false;

void QuitAtExit() {
  std::lock_guard<std::mutex> guard(init_lock);
  if (initialized) SDL_QuitSubSystem(SDL_INIT_AUDIO);
  initialized = false;
}

// The subsystem starts once per process; a failed start is tried again at the next open, in
// case the user has fixed the driver meanwhile.
bool InitAudio() {
  std::lock_guard<std::mutex> guard(init_lock);
  if (initialized) return true;
  if (!sdl::StartSubsystem(SDL_INIT_AUDIO)) return false;
  static bool registered = false;
  if (!registered) std::atexit(QuitAtExit);
  registered = true;
  initialized = true;
  return true;
}

// About 10 ms per callback, so cursors move in small steps.
Uint16 CallbackFrames(uint32_t rate) {
  Uint16 frames = 64;
  while (frames < 4096 && frames * 100u < rate) frames *= 2;
  return frames;
}

class SdlOutput final : public Output {
 public:
  SdlOutput(const Format& format, Renderer& renderer) : format_(format), renderer_(renderer) {}
  ~SdlOutput() override {
    if (device_ != 0) SDL_CloseAudioDevice(device_);
  }

  bool Open() {
    SDL_AudioSpec want{};
    want.freq = static_cast<int>(format_.rate);
    want.format = format_.bits == 8 ? AUDIO_U8 : AUDIO_S16LSB;
    want.channels = static_cast<Uint8>(format_.channels);
    want.samples = CallbackFrames(format_.rate);
    want.callback = &SdlOutput::Callback;
    want.userdata = this;
    SDL_AudioSpec have{};
    device_ = SDL_OpenAudioDevice(nullptr, 0, &want, &have, 0);
    if (device_ == 0) return false;
    CountOpen();
    SDL_PauseAudioDevice(device_, 0);
    return true;
  }

  void WaitUntil(const std::function<bool()>& done) override {
    while (!done() && SDL_GetAudioDeviceStatus(device_) == SDL_AUDIO_PLAYING)
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }

 private:
  static void SDLCALL Callback(void* userdata, Uint8* stream, int len) {
    auto* self = static_cast<SdlOutput*>(userdata);
    const uint32_t align = self->format_.BlockAlign();
    const uint32_t frames = static_cast<uint32_t>(len) / align;
    self->renderer_.Render(self->format_, stream, frames);
    // A partial frame at the end (SDL gives whole frames in practice) stays silent.
    SDL_memset(stream + frames * align, self->format_.bits == 8 ? 0x80 : 0, len - frames * align);
  }

  const Format format_;
  Renderer& renderer_;
  SDL_AudioDeviceID device_ = 0;
};

}  // namespace

// A driver that lists no output device at all (ALSA without a card) has none to open; one that
// cannot tell (-1) may still open its default.
bool SdlOutputAvailable() {
  return InitAudio() && SDL_GetNumAudioDevices(0) != 0;
}

std::unique_ptr<Output> OpenSdlOutput(const Format& format, Renderer& renderer) {
  if (!InitAudio()) return nullptr;
  auto output = std::make_unique<SdlOutput>(format, renderer);
  if (!output->Open()) return nullptr;
  return output;
}

}  // namespace audio
