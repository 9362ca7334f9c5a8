// frame_diff.cpp -- two pictures of the same size compared pixel by pixel: the mean difference
// per channel, the share of pixels with a channel more than 8 levels apart, a difference picture
// and the three side by side.
//
//   frame_diff A B [--diff OUT.png] [--side OUT.png] [--mean LEVELS] [--share PERCENT]
//
// The difference picture is |A - B| per channel, four times brighter. --side writes A, B and the
// difference next to each other. Exits 0 when the mean of every channel is at most LEVELS and at
// most PERCENT of the pixels are more than 8 levels apart (either limit: no limit when not given),
// 1 when not, 2 on bad use or a picture that cannot be read.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "picture.h"

namespace {

constexpr int kFar = 8;  // levels apart that count a pixel as different
constexpr int kGap = 8;  // black columns between the pictures side by side

int Usage() {
  std::fprintf(stderr, "usage: frame_diff A B [--diff OUT.png] [--side OUT.png] [--mean LEVELS] [--share PERCENT]\n");
  return 2;
}

int Level(uint32_t pixel, int channel) {
  return static_cast<int>((pixel >> (16 - 8 * channel)) & 0xFF);
}

void Paste(const compare::Picture& from, int left, compare::Picture* to) {
  for (int y = 0; y < from.height; ++y)
    std::copy_n(&from.pixels[static_cast<size_t>(y) * from.width], from.width,
                &to->pixels[static_cast<size_t>(y) * to->width + left]);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3) return Usage();
  std::string diffPath, sidePath;
  double meanLimit = -1, shareLimit = -1;
  for (int i = 3; i < argc; i += 2) {
    if (i + 1 >= argc) return Usage();
    if (std::strcmp(argv[i], "--diff") == 0)
      diffPath = argv[i + 1];
    else if (std::strcmp(argv[i], "--side") == 0)
      sidePath = argv[i + 1];
    else if (std::strcmp(argv[i], "--mean") == 0)
      meanLimit = std::atof(argv[i + 1]);
    else if (std::strcmp(argv[i], "--share") == 0)
      shareLimit = std::atof(argv[i + 1]);
    else
      return Usage();
  }
  compare::Picture a, b;
  std::string error;
  if (!compare::ReadPicture(argv[1], &a, &error) || !compare::ReadPicture(argv[2], &b, &error)) {
    std::fprintf(stderr, "frame_diff: %s\n", error.c_str());
    return 2;
  }
  if (a.width != b.width || a.height != b.height) {
    std::fprintf(stderr, "frame_diff: %d x %d and %d x %d differ in size\n", a.width, a.height, b.width, b.height);
    return 2;
  }

  compare::Picture diff = a;
  double sum[3] = {};
  int largest[3] = {};
  size_t far = 0;
  for (size_t i = 0; i < a.pixels.size(); ++i) {
    uint32_t shown = 0;
    bool isFar = false;
    for (int c = 0; c < 3; ++c) {
      int d = std::abs(Level(a.pixels[i], c) - Level(b.pixels[i], c));
      sum[c] += d;
      largest[c] = std::max(largest[c], d);
      isFar = isFar || d > kFar;
      shown = shown << 8 | static_cast<uint32_t>(std::min(255, 4 * d));
    }
    far += isFar ? 1 : 0;
    diff.pixels[i] = shown;
  }
  const double pixels = static_cast<double>(a.pixels.size());
  const double share = 100.0 * static_cast<double>(far) / pixels;
  const char* names[3] = {"red", "green", "blue"};
  bool within = true;
  for (int c = 0; c < 3; ++c) {
    double mean = sum[c] / pixels;
    std::printf("%-5s  mean difference %.2f levels, largest %d\n", names[c], mean, largest[c]);
    if (meanLimit >= 0 && mean > meanLimit) within = false;
  }
  std::printf("pixels more than %d levels apart: %.2f%%\n", kFar, share);
  if (shareLimit >= 0 && share > shareLimit) within = false;

  if (!diffPath.empty() && !compare::WritePng(diffPath, diff)) {
    std::fprintf(stderr, "frame_diff: cannot write %s\n", diffPath.c_str());
    return 2;
  }
  if (!sidePath.empty()) {
    compare::Picture side;
    side.width = 3 * a.width + 2 * kGap;
    side.height = a.height;
    side.pixels.assign(static_cast<size_t>(side.width) * side.height, 0);
    Paste(a, 0, &side);
    Paste(b, a.width + kGap, &side);
    Paste(diff, 2 * (a.width + kGap), &side);
    if (!compare::WritePng(sidePath, side)) {
      std::fprintf(stderr, "frame_diff: cannot write %s\n", sidePath.c_str());
      return 2;
    }
  }
  if (meanLimit >= 0 || shareLimit >= 0)
    std::printf("%s the tolerance (mean at most %g levels a channel, at most %g%% of pixels apart)\n",
                within ? "within" : "OUTSIDE", meanLimit >= 0 ? meanLimit : 255.0, shareLimit >= 0 ? shareLimit : 100.0);
  return within ? 0 : 1;
}
