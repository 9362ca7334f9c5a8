// output.cpp -- the choice of audio output: the machine's device, or the tests' capture or none.
#include "host/audio/output.h"

#include <atomic>

#include "testing.h"

namespace audio {
namespace {

std::atomic<platform::testing::AudioOutput> chosen{platform::testing::AudioOutput::Real};

}  // namespace

std::unique_ptr<Output> OpenOutput(const Format& format, Renderer& renderer) {
  switch (chosen.load()) {
    case platform::testing::AudioOutput::Real:
      return OpenSdlOutput(format, renderer);
    case platform::testing::AudioOutput::Capture:
      return OpenCaptureOutput(format, renderer);
    case platform::testing::AudioOutput::Missing:
      break;
  }
  return nullptr;
}

}  // namespace audio

namespace platform::testing {

void UseAudioOutput(AudioOutput output) {
  audio::chosen = output;
}

}  // namespace platform::testing
