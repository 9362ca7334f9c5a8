// output.h -- the audio output device: where the mixer's samples go. The SDL device, the tests'
// capture device and the silent stand-in sit behind the same interface and all pull from the
// same renderer.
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
  virtual ~Output();
  // Returns when `done` holds, the output playing on meanwhile; also when the device has
  // stopped for good, since then nothing more will play.
  virtual void WaitUntil(const std::function<bool()>& done) = 0;

 protected:
  // A device calls this once it has really opened, so the tests can tell when one is open.
  void CountOpen();

 private:
  bool counted_ = false;
};

// Whether an output device is there to be opened, found without opening one (opening the
// machine's device starts a stream on the sound server, or fails loudly without a card).
bool OutputAvailable();

// Opens the default output in `format`, pulling from `renderer` until the output is destroyed.
// Null when there is no device to open. Which device that is: the machine's (SDL), or the
// capture device or none when a test asked for them.
std::unique_ptr<Output> OpenOutput(const Format& format, Renderer& renderer);

// An output that plays nothing but renders at the pace of a real one, for when the device
// that was found cannot be opened after all: cursors still move and sounds still end.
std::unique_ptr<Output> OpenSilentOutput(const Format& format, Renderer& renderer);

bool SdlOutputAvailable();
std::unique_ptr<Output> OpenSdlOutput(const Format& format, Renderer& renderer);
std::unique_ptr<Output> OpenCaptureOutput(const Format& format, Renderer& renderer);

}  // namespace audio
