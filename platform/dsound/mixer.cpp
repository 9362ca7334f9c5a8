// mixer.cpp -- the software mixer and the one output it feeds.
//
// The output thread holds the lock only to copy what it needs of each playing voice (the source
// frames of one block) and to move the voice on, and to copy the list of streams; streams make
// their frames, and resampling, gains and summing run, outside it.
//
// The device opens on demand and a closer thread of our own shuts it after a silence: the output
// thread cannot close the device it runs on. Locks are taken in the order device_lock, then the
// capture device's own, then voices_lock; idle_lock is taken alone.
#include "dsound/mixer.h"

#include <algorithm>
#include <cmath>
#include <condition_variable>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <thread>

namespace mixer {

// What the output thread copied of one voice for one block.
struct Job {
  std::vector<uint8_t> data;  // `count` source frames; frame j of the block's range is data[j % count]
  uint64_t count = 0;
  uint32_t frac = 0;   // fraction of the first frame at output frame 0
  uint64_t step = 0;   // source frames per output frame, 32.32
  uint32_t valid = 0;  // output frames the voice sounds in this block
  uint16_t channels = 0;
  uint16_t bits = 0;
  float left = 0.0f;
  float right = 0.0f;
};

class Engine final : public audio::Renderer {
 public:
  static Engine& Get() {
    // Never destroyed: the output thread may still run while the process exits.
    static Engine* engine = new Engine;
    return *engine;
  }

  void Render(const Format& format, uint8_t* out, uint32_t frames) override;

  // The voices and everything they share with the output thread.
  std::mutex voices_lock;
  std::vector<Voice*> voices;
  std::vector<std::shared_ptr<Stream>> streams;
  uint64_t rendered = 0;

  // The output's life and format.
  std::mutex device_lock;
  std::unique_ptr<audio::Output> output;
  Format format{22050, 2, 8};
  int users = 0;
  bool exit_registered = false;
  bool closer_started = false;

  // Under voices_lock: output frames mixed since anything was last to be heard, and the holds.
  uint64_t silent = 0;
  int holds = 0;

  // Something is to be heard: opens the output unless it is open (or nobody uses it), and
  // starts the silence over. Called with device_lock held.
  void DemandLocked();
  // Whether the output has been silent long enough to close; voices_lock held.
  bool IdleLocked(uint32_t rate) const;

 private:
  void RunCloser();
  // The closer's wake-up, given by the output thread once the silence is long enough.
  std::mutex idle_lock_;
  std::condition_variable idle_wake_;
  bool idle_ = false;

  static constexpr uint32_t kBlockFrames = 1024;
  void Take(Voice& voice, uint32_t outputRate, uint32_t frames, Job& job);
  void Pull(Stream& stream, uint32_t outputRate, uint32_t frames, Job& job);
  std::vector<Job> jobs_;
  std::vector<std::shared_ptr<Stream>> pulling_;
  Job stream_job_;
  std::vector<float> mix_;
};

namespace {

void CopyFrames(const Voice& voice, const std::vector<uint8_t>& mixed, uint64_t first, uint64_t count,
                std::vector<uint8_t>& to) {
  const size_t align = voice.format().BlockAlign();
  to.resize(count * align);
  const uint64_t frames = voice.frames();
  uint64_t done = 0;
  while (done < count) {
    const uint64_t at = (first + done) % frames;
    const uint64_t run = std::min(count - done, frames - at);
    std::memcpy(to.data() + done * align, mixed.data() + at * align, run * align);
    done += run;
  }
}

template <int Bits>
inline float SampleAt(const uint8_t* p) {
  if constexpr (Bits == 8) {
    return (static_cast<int>(p[0]) - 128) * (1.0f / 128.0f);
  } else if constexpr (Bits == 32) {
    float value;
    std::memcpy(&value, p, sizeof value);
    return value;
  } else {
    return static_cast<int16_t>(static_cast<uint16_t>(p[0] | (p[1] << 8))) * (1.0f / 32768.0f);
  }
}

// Linear interpolation between neighbouring source frames.
template <int Bits, int Channels>
void MixJob(const Job& job, float* mix) {
  constexpr size_t kAlign = Channels * (Bits / 8);
  constexpr size_t kSize = Bits / 8;
  const uint8_t* data = job.data.data();
  for (uint32_t i = 0; i < job.valid; ++i) {
    const uint64_t p = job.frac + static_cast<uint64_t>(i) * job.step;
    uint64_t a = p >> 32;
    uint64_t b = a + 1;
    if (a >= job.count) a %= job.count;
    if (b >= job.count) b %= job.count;
    const float t = static_cast<float>(static_cast<uint32_t>(p)) * (1.0f / 4294967296.0f);
    const uint8_t* fa = data + a * kAlign;
    const uint8_t* fb = data + b * kAlign;
    const float l0 = SampleAt<Bits>(fa);
    const float l1 = SampleAt<Bits>(fb);
    float r0 = l0, r1 = l1;
    if constexpr (Channels == 2) {
      r0 = SampleAt<Bits>(fa + kSize);
      r1 = SampleAt<Bits>(fb + kSize);
    }
    mix[2 * i] += (l0 + (l1 - l0) * t) * job.left;
    mix[2 * i + 1] += (r0 + (r1 - r0) * t) * job.right;
  }
}

void MixAny(const Job& job, float* mix) {
  if (job.bits == 32) {
    MixJob<32, 2>(job, mix);
  } else if (job.bits == 8) {
    job.channels == 1 ? MixJob<8, 1>(job, mix) : MixJob<8, 2>(job, mix);
  } else {
    job.channels == 1 ? MixJob<16, 1>(job, mix) : MixJob<16, 2>(job, mix);
  }
}

void Store(const Format& format, const float* mix, uint8_t* out, uint32_t frames) {
  for (uint32_t i = 0; i < frames; ++i) {
    float values[2] = {mix[2 * i], mix[2 * i + 1]};
    if (format.channels == 1) values[0] = (values[0] + values[1]) * 0.5f;
    for (int c = 0; c < format.channels; ++c) {
      if (format.bits == 8) {
        const long v = std::lrint(values[c] * 128.0f) + 128;
        *out++ = static_cast<uint8_t>(std::clamp(v, 0L, 255L));
      } else {
        const long v = std::clamp(std::lrint(values[c] * 32768.0f), -32768L, 32767L);
        const uint16_t u = static_cast<uint16_t>(static_cast<int16_t>(v));
        *out++ = static_cast<uint8_t>(u & 0xFF);
        *out++ = static_cast<uint8_t>(u >> 8);
      }
    }
  }
}

void CloseAtExit() {
  Engine& engine = Engine::Get();
  std::lock_guard<std::mutex> guard(engine.device_lock);
  engine.output.reset();
}

}  // namespace

void Engine::Take(Voice& voice, uint32_t outputRate, uint32_t frames, Job& job) {
  const uint64_t length = voice.frames_;
  const uint64_t step = (static_cast<uint64_t>(voice.frequency_) << 32) / outputRate;
  const uint64_t position = voice.position_;
  const uint64_t first = position >> 32;
  job.frac = static_cast<uint32_t>(position);
  job.step = std::max<uint64_t>(step, 1);
  job.channels = voice.format_.channels;
  job.bits = voice.format_.bits;
  const Group unity;
  const Group& group = voice.group_ ? *voice.group_ : unity;
  job.left = voice.left_ * group.left;
  job.right = voice.right_ * group.right;
  const auto& mixed = voice.samples_->mixed;
  if (voice.looping_) {
    job.valid = frames;
    const uint64_t needed = ((job.frac + (frames - 1) * job.step) >> 32) + 2;
    // A range longer than the buffer reads it round and round: one copy of it is enough.
    job.count = std::min(needed, length);
    CopyFrames(voice, mixed, first, job.count, job.data);
    voice.position_ = (position + frames * job.step) % (length << 32);
    return;
  }
  const uint64_t end = length << 32;
  const uint64_t valid = (end - position + job.step - 1) / job.step;
  job.valid = static_cast<uint32_t>(std::min<uint64_t>(valid, frames));
  const uint64_t needed = ((job.frac + (job.valid - 1) * job.step) >> 32) + 2;
  const uint64_t present = std::min(needed, length - first);
  CopyFrames(voice, mixed, first, present, job.data);
  // The frame after the last one interpolates towards the last one itself.
  const size_t align = voice.format_.BlockAlign();
  job.data.resize(needed * align);
  for (uint64_t j = present; j < needed; ++j)
    std::memcpy(job.data.data() + j * align, job.data.data() + (present - 1) * align, align);
  job.count = needed;
  const uint64_t next = position + job.valid * job.step;
  if (next >= end) {
    // Played out: stopped, and a new Play starts from the beginning.
    voice.playing_ = false;
    voice.position_ = 0;
  } else {
    voice.position_ = next;
  }
}

// The stream's frames for one block: those it made ahead last time, then new ones. One frame
// past the block stays ahead, to interpolate towards and to start the next block with.
void Engine::Pull(Stream& stream, uint32_t outputRate, uint32_t frames, Job& job) {
  const uint64_t step = std::max<uint64_t>((static_cast<uint64_t>(stream.rate_) << 32) / outputRate, 1);
  const uint64_t end = stream.frac_ + frames * step;
  const uint64_t needed = std::max(((end - step) >> 32) + 2, (end >> 32) + 1);
  std::vector<float>& ahead = stream.ahead_;
  const uint64_t have = ahead.size() / 2;
  if (have < needed) {
    ahead.resize(needed * 2);
    stream.Produce(ahead.data() + have * 2, static_cast<uint32_t>(needed - have));
  }
  job.data.resize(needed * 2 * sizeof(float));
  std::memcpy(job.data.data(), ahead.data(), job.data.size());
  job.count = needed;
  job.frac = stream.frac_;
  job.step = step;
  job.valid = frames;
  job.channels = 2;
  job.bits = 32;
  job.left = 1.0f;
  job.right = 1.0f;
  ahead.erase(ahead.begin(), ahead.begin() + static_cast<ptrdiff_t>((end >> 32) * 2));
  stream.frac_ = static_cast<uint32_t>(end);
}

void Engine::DemandLocked() {
  {
    std::lock_guard<std::mutex> guard(voices_lock);
    silent = 0;
  }
  if (output || users == 0) return;
  output = audio::OpenOutput(format, *this);
  if (!output) output = audio::OpenSilentOutput(format, *this);
  if (!closer_started) std::thread([this] { RunCloser(); }).detach();
  closer_started = true;
}

bool Engine::IdleLocked(uint32_t rate) const {
  return silent >= static_cast<uint64_t>(rate) * kIdleSeconds && holds == 0 && streams.empty() &&
         std::none_of(voices.begin(), voices.end(), [](const Voice* voice) { return voice->playing_; });
}

void Engine::RunCloser() {
  for (;;) {
    {
      std::unique_lock<std::mutex> guard(idle_lock_);
      idle_wake_.wait(guard, [this] { return idle_; });
      idle_ = false;
    }
    std::lock_guard<std::mutex> device(device_lock);
    if (!output) continue;
    bool idle;
    {
      std::lock_guard<std::mutex> guard(voices_lock);
      idle = IdleLocked(format.rate);
    }
    if (idle) output.reset();
  }
}

void Engine::Render(const Format& format, uint8_t* out, uint32_t frames) {
  const uint32_t align = format.BlockAlign();
  while (frames > 0) {
    const uint32_t n = std::min(frames, kBlockFrames);
    size_t count = 0;
    bool idle;
    {
      std::lock_guard<std::mutex> guard(voices_lock);
      rendered += n;
      for (Voice* voice : voices) {
        if (!voice->playing_) continue;
        if (count == jobs_.size()) jobs_.emplace_back();
        Take(*voice, format.rate, n, jobs_[count++]);
      }
      pulling_.assign(streams.begin(), streams.end());
      const bool heard = count > 0 || !streams.empty() || holds > 0;
      silent = heard ? 0 : silent + n;
      idle = IdleLocked(format.rate);
    }
    if (idle) {
      {
        std::lock_guard<std::mutex> guard(idle_lock_);
        idle_ = true;
      }
      idle_wake_.notify_one();
    }
    mix_.assign(static_cast<size_t>(n) * 2, 0.0f);
    for (size_t i = 0; i < count; ++i) MixAny(jobs_[i], mix_.data());
    for (const std::shared_ptr<Stream>& stream : pulling_) {
      Pull(*stream, format.rate, n, stream_job_);
      MixAny(stream_job_, mix_.data());
    }
    pulling_.clear();
    Store(format, mix_.data(), out, n);
    out += static_cast<size_t>(n) * align;
    frames -= n;
  }
}

float Gain(LONG hundredthsOfDb) {
  if (hundredthsOfDb <= -10000) return 0.0f;
  return std::pow(10.0f, static_cast<float>(hundredthsOfDb) / 2000.0f);
}

Voice::Voice(const Format& format, std::shared_ptr<Samples> samples, std::shared_ptr<Group> group)
    : format_(format),
      frames_(static_cast<uint32_t>(samples->mixed.size() / format.BlockAlign())),
      samples_(std::move(samples)),
      group_(std::move(group)),
      frequency_(format.rate) {
  Engine& engine = Engine::Get();
  std::lock_guard<std::mutex> guard(engine.voices_lock);
  engine.voices.push_back(this);
}

Voice::~Voice() {
  Engine& engine = Engine::Get();
  std::lock_guard<std::mutex> guard(engine.voices_lock);
  engine.voices.erase(std::find(engine.voices.begin(), engine.voices.end(), this));
}

Voice::State Voice::GetState() const {
  std::lock_guard<std::mutex> guard(Engine::Get().voices_lock);
  return State{playing_, looping_, static_cast<uint32_t>(position_ >> 32)};
}

void Voice::Play(bool looping) {
  Engine& engine = Engine::Get();
  std::lock_guard<std::mutex> device(engine.device_lock);
  if (frames_ > 0) engine.DemandLocked();
  std::lock_guard<std::mutex> guard(engine.voices_lock);
  playing_ = frames_ > 0;
  looping_ = looping;
}

void Voice::Stop() {
  std::lock_guard<std::mutex> guard(Engine::Get().voices_lock);
  playing_ = false;
}

void Voice::SetFrame(uint32_t frame) {
  std::lock_guard<std::mutex> guard(Engine::Get().voices_lock);
  position_ = static_cast<uint64_t>(frames_ > 0 ? frame % frames_ : 0) << 32;
}

void Voice::SetFrequency(uint32_t hz) {
  std::lock_guard<std::mutex> guard(Engine::Get().voices_lock);
  frequency_ = hz;
}

void Voice::SetLevels(LONG volume, LONG pan) {
  const float gain = Gain(volume);
  const float left = gain * (pan > 0 ? Gain(-pan) : 1.0f);
  const float right = gain * (pan < 0 ? Gain(pan) : 1.0f);
  std::lock_guard<std::mutex> guard(Engine::Get().voices_lock);
  left_ = left;
  right_ = right;
}

void Voice::Commit(size_t offset, size_t bytes) {
  const size_t size = samples_->mixed.size();
  if (offset > size) return;
  bytes = std::min(bytes, size - offset);
  std::lock_guard<std::mutex> guard(Engine::Get().voices_lock);
  std::memcpy(samples_->mixed.data() + offset, samples_->app.data() + offset, bytes);
}

void AddStream(std::shared_ptr<Stream> stream) {
  Engine& engine = Engine::Get();
  std::lock_guard<std::mutex> device(engine.device_lock);
  engine.DemandLocked();
  std::lock_guard<std::mutex> guard(engine.voices_lock);
  engine.streams.push_back(std::move(stream));
}

void RemoveStream(const Stream* stream) {
  Engine& engine = Engine::Get();
  std::lock_guard<std::mutex> guard(engine.voices_lock);
  std::erase_if(engine.streams, [&](const std::shared_ptr<Stream>& s) { return s.get() == stream; });
}

bool Acquire(const Format& preferred) {
  Engine& engine = Engine::Get();
  std::lock_guard<std::mutex> guard(engine.device_lock);
  if (engine.users == 0) {
    if (!audio::OutputAvailable()) return false;
    engine.format = preferred;
    if (!engine.exit_registered) std::atexit(CloseAtExit);
    engine.exit_registered = true;
  }
  ++engine.users;
  return true;
}

void Release() {
  Engine& engine = Engine::Get();
  std::lock_guard<std::mutex> guard(engine.device_lock);
  if (engine.users > 0 && --engine.users == 0) engine.output.reset();
}

Format OutputFormat() {
  Engine& engine = Engine::Get();
  std::lock_guard<std::mutex> guard(engine.device_lock);
  return engine.format;
}

bool SetOutputFormat(const Format& format) {
  Engine& engine = Engine::Get();
  std::lock_guard<std::mutex> guard(engine.device_lock);
  if (format == engine.format) return true;
  if (!engine.output) {
    engine.format = format;
    return true;
  }
  // Closing first: some devices open only once.
  engine.output.reset();
  engine.output = audio::OpenOutput(format, engine);
  if (engine.output) {
    engine.format = format;
    return true;
  }
  engine.output = audio::OpenOutput(engine.format, engine);
  if (!engine.output) engine.output = audio::OpenSilentOutput(engine.format, engine);
  return false;
}

void Hold() {
  Engine& engine = Engine::Get();
  std::lock_guard<std::mutex> device(engine.device_lock);
  engine.DemandLocked();
  std::lock_guard<std::mutex> guard(engine.voices_lock);
  ++engine.holds;
}

void Unhold() {
  Engine& engine = Engine::Get();
  std::lock_guard<std::mutex> guard(engine.voices_lock);
  if (engine.holds > 0) --engine.holds;
}

uint64_t FramesRendered() {
  Engine& engine = Engine::Get();
  std::lock_guard<std::mutex> guard(engine.voices_lock);
  return engine.rendered;
}

void WaitUntil(const std::function<bool()>& done) {
  Engine& engine = Engine::Get();
  std::lock_guard<std::mutex> guard(engine.device_lock);
  if (engine.output) engine.output->WaitUntil(done);
}

void SetGroupLevels(Group& group, LONG volume, LONG pan) {
  const float gain = Gain(volume);
  const float left = gain * (pan > 0 ? Gain(-pan) : 1.0f);
  const float right = gain * (pan < 0 ? Gain(pan) : 1.0f);
  std::lock_guard<std::mutex> guard(Engine::Get().voices_lock);
  group.left = left;
  group.right = right;
}

void StopGroup(const std::shared_ptr<Group>& group) {
  Engine& engine = Engine::Get();
  std::lock_guard<std::mutex> guard(engine.voices_lock);
  for (Voice* voice : engine.voices)
    if (voice->group_ == group) voice->playing_ = false;
}

bool AnyPlaying(const std::shared_ptr<Group>& group) {
  Engine& engine = Engine::Get();
  std::lock_guard<std::mutex> guard(engine.voices_lock);
  return std::any_of(engine.voices.begin(), engine.voices.end(),
                     [&](const Voice* voice) { return voice->group_ == group && voice->playing_; });
}

}  // namespace mixer
