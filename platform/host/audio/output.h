// output.h -- the audio output device: where the mixer's samples go. The SDL device and the
// tests' capture device sit behind the same interface and both pull from the same renderer.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>

namespace audio {

// Interleaved little-endian PCM: 8-bit unsigned or 16-bit signed, one or two channels.
struct Format {
  uint32_t rate = 0;
  uint16_t channels = 0;
  uint16_t bits = 0;

  uint32_t BlockAlign() const { return channels * (bits / 8u); }
  bool operator==(const Format&) const = default;
};

// Fills `frames` frames of `format` at `out`. Called on the device's own thread (SDL) or the
// test's thread (capture), never on two at once.
class Renderer {
 public:
  virtual ~Renderer() = default;
  virtual void Render(const Format& format, uint8_t* out, uint32_t frames) = 0;
};

class Output {
 public:
  virtual ~Output() = default;
  // Returns when `done` holds, the output playing on meanwhile; also when the device has
  // stopped for good, since then nothing more will play.
  virtual void WaitUntil(const std::function<bool()>& done) = 0;
};

// Opens the default output in `format`, pulling from `renderer` until the output is destroyed.
// Null when there is no device to open. Which device that is: the machine's (SDL), or the
// capture device or none when a test asked for them.
std::unique_ptr<Output> OpenOutput(const Format& format, Renderer& renderer);

std::unique_ptr<Output> OpenSdlOutput(const Format& format, Renderer& renderer);
std::unique_ptr<Output> OpenCaptureOutput(const Format& format, Renderer& renderer);

}  // namespace audio
