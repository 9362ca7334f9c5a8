// mixer.h -- the software mixer behind DirectSound and sndPlaySoundA: every playing voice is
// resampled to the output rate, scaled by its volume and pan, summed and clipped into the
// output format. One output serves the whole process; its users share it.
#pragma once

#include <windows.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "host/audio/output.h"

namespace mixer {

using audio::Format;

// A buffer's samples, shared by the buffer and its duplicates. `app` is what Lock hands out and
// only the caller's thread touches it; the output thread reads `mixed`, which takes the written
// bytes at Unlock (Voice::Commit) under the mixer's lock.
struct Samples {
  explicit Samples(size_t bytes) : app(bytes), mixed(bytes) {}
  std::vector<uint8_t> app;
  std::vector<uint8_t> mixed;
};

// Gains applied on top of each voice's own, shared by the voices of one DirectSound object
// (its primary buffer's volume and pan). Changed only through SetGroupLevels.
struct Group {
  float left = 1.0f;
  float right = 1.0f;
};

// One sound source in the mix. It takes part from construction to destruction; it sounds
// while playing.
class Voice {
 public:
  // `group` may be null (no shared gains).
  Voice(const Format& format, std::shared_ptr<Samples> samples, std::shared_ptr<Group> group);
  ~Voice();
  Voice(const Voice&) = delete;
  Voice& operator=(const Voice&) = delete;

  struct State {
    bool playing;
    bool looping;
    uint32_t frame;  // the next frame the output takes
  };
  State GetState() const;
  // Starts at the current frame, or changes the looping of a voice that plays already.
  void Play(bool looping);
  // Keeps the current frame.
  void Stop();
  void SetFrame(uint32_t frame);
  void SetFrequency(uint32_t hz);
  // Hundredths of a decibel: volume -10000 (silent) .. 0; pan -10000 (left) .. 10000 (right),
  // attenuating the other side by |pan|.
  void SetLevels(LONG volume, LONG pan);
  // Makes bytes [offset, offset + bytes) of `app` audible.
  void Commit(size_t offset, size_t bytes);

  const Format& format() const { return format_; }
  uint32_t frames() const { return frames_; }

 private:
  friend class Engine;
  friend void StopGroup(const std::shared_ptr<Group>& group);
  friend bool AnyPlaying(const std::shared_ptr<Group>& group);
  const Format format_;
  const uint32_t frames_;
  const std::shared_ptr<Samples> samples_;
  const std::shared_ptr<Group> group_;
  // Under the mixer's lock.
  bool playing_ = false;
  bool looping_ = false;
  uint64_t position_ = 0;  // frames, 32.32 fixed point
  uint32_t frequency_;
  float left_ = 1.0f;
  float right_ = 1.0f;
};

// Gain of an attenuation in hundredths of a decibel; -10000 and below is silence.
float Gain(LONG hundredthsOfDb);

// A source whose samples are made while the output plays (the MIDI synthesizer) instead of
// being written ahead into a buffer: 32-bit float stereo at its own rate, which the mixer
// resamples to the output rate as it does a voice's.
class Stream {
 public:
  explicit Stream(uint32_t rate) : rate_(rate) {}
  virtual ~Stream() = default;
  Stream(const Stream&) = delete;
  Stream& operator=(const Stream&) = delete;

  // Writes the next `frames` frames (left, right, left, ...) at `out`. Called on the output
  // thread outside the mixer's lock, one call after another, never two at once.
  virtual void Produce(float* out, uint32_t frames) = 0;

  uint32_t rate() const { return rate_; }

 private:
  friend class Engine;
  const uint32_t rate_;
  // The output thread's own: frames made but not passed on yet, and how far into the first.
  std::vector<float> ahead_;
  uint32_t frac_ = 0;
};

// The stream sounds from AddStream to RemoveStream. A block begun before RemoveStream holds
// its own reference and may still pull from the stream (and be the one to destroy it).
void AddStream(std::shared_ptr<Stream> stream);
void RemoveStream(const Stream* stream);

// The output's users. The first one sets its format to `preferred`; false when there is no
// device. The device itself opens only when something is to be heard (a voice starts, a stream
// joins, the output is held) and closes again after kIdleSeconds of silence, or when the last
// user leaves; the output clock stands still while it is closed.
bool Acquire(const Format& preferred);
void Release();
inline constexpr uint32_t kIdleSeconds = 3;
// Keeps the output open and running while held (a playing primary buffer), sound or not.
void Hold();
void Unhold();
// The format of the open output (the last one used while none is open).
Format OutputFormat();
// Reopens the output in `format`; false (the old format kept) when that fails.
bool SetOutputFormat(const Format& format);
// Output frames mixed since the process started: the output clock.
uint64_t FramesRendered();
// Returns when `done` holds, the output playing on meanwhile (at once when none is open).
void WaitUntil(const std::function<bool()>& done);

void SetGroupLevels(Group& group, LONG volume, LONG pan);
// Stops every voice of the group.
void StopGroup(const std::shared_ptr<Group>& group);
bool AnyPlaying(const std::shared_ptr<Group>& group);

}  // namespace mixer
