// silent_output.cpp -- an output to nowhere that keeps a real one's pace: a thread renders the
// frames that are due every few milliseconds and drops them.
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>
#include <vector>

#include "host/audio/output.h"

namespace audio {
namespace {

// Paces a Renderer without any device: the constructor starts a thread that works out from the
// clock how many frames should have played by now, has the missing ones rendered into a scratch
// buffer and lets the next batch overwrite them. The destructor stops and joins that thread, so
// the Renderer, held by reference, must outlive this object.
class SilentOutput final : public Output {
 public:
  SilentOutput(const Format& format, Renderer& renderer) : format_(format), renderer_(renderer) {
    CountOpen();
    thread_ = std::thread([this] { Run(); });
  }
  ~SilentOutput() override {
    {
      std::lock_guard<std::mutex> guard(lock_);
      stop_ = true;
    }
    wake_.notify_all();
    thread_.join();
  }

  void WaitUntil(const std::function<bool()>& done) override {
    while (!done()) std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }

 private:
  void Run() {
    using Clock = std::chrono::steady_clock;
    const Clock::time_point start = Clock::now();
    uint64_t done = 0;
    std::vector<uint8_t> scratch;
    std::unique_lock<std::mutex> guard(lock_);
    while (!stop_) {
      const auto elapsed = std::chrono::duration_cast<std::chrono::microseconds>(Clock::now() - start);
      // Counting from the start rather than from the last pass keeps rounding from adding up: at
      // 44100 Hz, 10100 microseconds give 445 frames, and the dropped fraction still counts in the
      // next total.
      const uint64_t due = static_cast<uint64_t>(elapsed.count()) * format_.rate / 1000000;
      if (due > done) {
        const uint32_t frames = static_cast<uint32_t>(due - done);
        scratch.resize(static_cast<size_t>(frames) * format_.BlockAlign());
        // Rendering runs without lock_, so the destructor can set stop_ meanwhile.
        guard.unlock();
        renderer_.Render(format_, scratch.data(), frames);
        guard.lock();
        done = due;
      }
      wake_.wait_for(guard, std::chrono::milliseconds(10), [this] { return stop_; });
    }
  }

  const Format format_;
  Renderer& renderer_;
  std::mutex lock_;
  std::condition_variable wake_;
  bool stop_ = false;
  std::thread thread_;
};

}  // namespace

std::unique_ptr<Output> OpenSilentOutput(const Format& format, Renderer& renderer) {
  return std::make_unique<SilentOutput>(format, renderer);
}

}  // namespace audio
