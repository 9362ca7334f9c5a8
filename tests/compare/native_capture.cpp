// native_capture.cpp -- the comparison build of our program: every srand call seeds one fixed
// seed, and the given presented frame is written as a picture with the frame rate up to it, as
// windows/compare/frame_capture.cpp does for the Windows program. The system's code is unchanged:
// this file sets platform hooks before WinMain runs. Runs on the headless host, whose screen it
// makes 640 x 480 so that the full-screen frame is the program's own pixels, unscaled.
//
//   ZO_COMPARE_SEED   the seed
//   ZO_COMPARE_FRAME  the frame to write (1 is the first one presented)
//   ZO_COMPARE_OUT    the files' stem: STEM.png, STEM.txt (frames, seconds, rate)
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "picture.h"
#include "testing.h"

namespace {

using Clock = std::chrono::steady_clock;

unsigned Number(const char* name, unsigned otherwise) {
  const char* value = std::getenv(name);
  return value != nullptr && *value != '\0' ? static_cast<unsigned>(std::strtoul(value, nullptr, 10)) : otherwise;
}

void WriteRate(const std::string& path, unsigned frames, double seconds) {
  FILE* out = std::fopen(path.c_str(), "w");
  if (out == nullptr) return;
  std::fprintf(out, "frames %u\nseconds %.3f\nrate %.1f\n", frames, seconds,
               seconds > 0 ? (frames - 1) / seconds : 0.0);
  std::fclose(out);
}

void FramePresented() {
  static Clock::time_point first;
  const Clock::time_point now = Clock::now();
  const unsigned presented = platform::testing::PresentedFrameCount();
  if (presented == 1) first = now;
  if (presented != Number("ZO_COMPARE_FRAME", 1)) return;
  const char* stem = std::getenv("ZO_COMPARE_OUT");
  const std::string out = stem != nullptr ? stem : "";
  WriteRate(out + ".txt", presented, std::chrono::duration<double>(now - first).count());
  platform::testing::PresentedFrame frame;
  compare::Picture picture;
  if (platform::testing::LastPresentedFrame(&frame)) {
    picture.width = frame.width;
    picture.height = frame.height;
    picture.pixels = std::move(frame.pixels);
    for (uint32_t& pixel : picture.pixels) pixel &= 0xFFFFFF;
  }
  // Ends at once, as the Windows build does with ExitProcess: nothing of the program runs on.
  std::_Exit(compare::WritePng(out + ".png", picture) ? 0 : 1);
}

// Before WinMain: the hooks are in place when the program seeds and shows its first frame.
const bool installed = [] {
  platform::testing::FixRandomSeed(Number("ZO_COMPARE_SEED", 1));
  platform::testing::SetScreenSize(640, 480);
  platform::testing::D3DDeviceProfile device;
  device.kind = platform::testing::D3DDeviceKind::HardwareTnL;
  device.pow2Textures = true;
  platform::testing::SetDirect3DDevices({device});
  platform::testing::OnFramePresented(FramePresented);
  return true;
}();

}  // namespace
