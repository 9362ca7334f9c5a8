// capture_output.cpp -- the tests' audio output: it plays nothing on its own, renders when a
// test says so (a virtual output clock) and keeps every sample it mixed.
#include <mutex>
#include <vector>

#include "host/audio/output.h"
#include "testing.h"

namespace audio {
namespace {

class CaptureOutput;

struct CaptureState {
  std::mutex lock;
  CaptureOutput* open = nullptr;
  Format format;
  std::vector<uint8_t> samples;
};

CaptureState& State() {
  static CaptureState* state = new CaptureState;
  return *state;
}

class CaptureOutput final : public Output {
 public:
  CaptureOutput(const Format& format, Renderer& renderer) : format_(format), renderer_(renderer) {
    CaptureState& state = State();
    std::lock_guard<std::mutex> guard(state.lock);
    if (!(state.format == format)) state.samples.clear();
    state.format = format;
    state.open = this;
    CountOpen();
  }
  ~CaptureOutput() override {
    CaptureState& state = State();
    std::lock_guard<std::mutex> guard(state.lock);
    if (state.open == this) state.open = nullptr;
  }

  // Appends `frames` rendered frames to the capture; the caller holds the state lock.
  void RenderLocked(std::vector<uint8_t>& samples, uint32_t frames) {
    const size_t start = samples.size();
    samples.resize(start + static_cast<size_t>(frames) * format_.BlockAlign());
    renderer_.Render(format_, samples.data() + start, frames);
  }

  // Nobody else moves this clock: waiting means playing on until done.
  void WaitUntil(const std::function<bool()>& done) override {
    const uint32_t step = format_.rate / 100 + 1;
    while (!done()) {
      CaptureState& state = State();
      std::lock_guard<std::mutex> guard(state.lock);
      RenderLocked(state.samples, step);
    }
  }

 private:
  const Format format_;
  Renderer& renderer_;
};

}  // namespace

std::unique_ptr<Output> OpenCaptureOutput(const Format& format, Renderer& renderer) {
  return std::make_unique<CaptureOutput>(format, renderer);
}

}  // namespace audio

namespace platform::testing {

void RenderAudio(DWORD frames) {
  audio::CaptureState& state = audio::State();
  std::lock_guard<std::mutex> guard(state.lock);
  if (state.open != nullptr) state.open->RenderLocked(state.samples, frames);
}

WAVEFORMATEX CapturedFormat() {
  audio::CaptureState& state = audio::State();
  std::lock_guard<std::mutex> guard(state.lock);
  WAVEFORMATEX format{};
  if (state.format.rate == 0) return format;
  format.wFormatTag = WAVE_FORMAT_PCM;
  format.nChannels = state.format.channels;
  format.nSamplesPerSec = state.format.rate;
  format.wBitsPerSample = state.format.bits;
  format.nBlockAlign = static_cast<WORD>(state.format.BlockAlign());
  format.nAvgBytesPerSec = state.format.rate * state.format.BlockAlign();
  return format;
}

std::vector<BYTE> CapturedAudio() {
  audio::CaptureState& state = audio::State();
  std::lock_guard<std::mutex> guard(state.lock);
  return state.samples;
}

void ClearCapturedAudio() {
  audio::CaptureState& state = audio::State();
  std::lock_guard<std::mutex> guard(state.lock);
  state.samples.clear();
}

}  // namespace platform::testing
