// output.cpp -- the choice of audio output: the machine's device, or the tests' capture or none;
// the count of open devices that the tests read.
#include "host/audio/output.h"

#include <atomic>

#include "testing.h"

namespace audio {
namespace {

std::atomic<platform::testing::AudioOutput> chosen{platform::testing::AudioOutput::Real};
std::atomic<int> open_now{0};
std::atomic<unsigned> opened{0};

}  // namespace

Output::~Output() {
  if (counted_) --open_now;
}

void Output::CountOpen() {
  if (counted_) return;
  counted_ = true;
  ++open_now;
  ++opened;
}

bool OutputAvailable() {
  switch (chosen.load()) {
    case platform::testing::AudioOutput::Real:
      return SdlOutputAvailable();
    case platform::testing::AudioOutput::Capture:
      return true;
    case platform::testing::AudioOutput::Missing:
      break;
  }
  return false;
}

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

bool AudioOutputOpen() {
  return audio::open_now.load() > 0;
}

unsigned AudioOutputsOpened() {
  return audio::opened.load();
}

}  // namespace platform::testing
