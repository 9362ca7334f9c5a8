// frame_diff.cpp -- two pictures of the same size compared pixel by pixel: the mean difference
// per channel, the share of pixels with a channel more than 8 levels apart, a difference picture
// and the three side by side.
//
//   frame_diff A B [--diff OUT.png] [--side OUT.png] [--cells N] [--mean LEVELS] [--share PERCENT]
//
// The difference picture is |A - B| per channel, four times brighter; --side writes A, B and the
// difference next to each other. --cells N also compares the means of N x N cells, where the
// patterns of an ordered dither cancel. The limits apply to the cells with --cells, else to the
// pixels: exits 0 when every channel's mean difference is at most LEVELS and at most PERCENT are
// more than 8 levels apart (no limit where none is given), 1 when not, 2 on bad use or a picture
// that cannot be read or written.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "picture.h"

namespace {

constexpr int kFar = 8;  // more levels apart than this in a channel: a different pixel
constexpr int kGap = 8;  // black columns between the pictures side by side

struct Figures {
  double mean[3] = {};
  int largest[3] = {};
  double farShare = 0;  // percent
};

int Usage() {
  std::fprintf(stderr,
               "usage: frame_diff A B [--diff OUT.png] [--side OUT.png] [--cells N] [--mean LEVELS] "
               "[--share PERCENT]\n");
  return 2;
}

int Level(uint32_t pixel, int channel) {
  return static_cast<int>((pixel >> (16 - 8 * channel)) & 0xFF);
}

// The figures of two pictures of one size; `diff`, when given, gets the difference picture.
Figures Compare(const compare::Picture& a, const compare::Picture& b, compare::Picture* diff) {
  Figures figures;
  double sum[3] = {};
  size_t far = 0;
  if (diff != nullptr) *diff = a;
  for (size_t i = 0; i < a.pixels.size(); ++i) {
    uint32_t shown = 0;
    bool isFar = false;
    for (int c = 0; c < 3; ++c) {
      int d = std::abs(Level(a.pixels[i], c) - Level(b.pixels[i], c));
      sum[c] += d;
      figures.largest[c] = std::max(figures.largest[c], d);
      isFar = isFar || d > kFar;
      shown = shown << 8 | static_cast<uint32_t>(std::min(255, 4 * d));
    }
    far += isFar ? 1 : 0;
    if (diff != nullptr) diff->pixels[i] = shown;
  }
  const double count = static_cast<double>(a.pixels.size());
  for (int c = 0; c < 3; ++c) figures.mean[c] = sum[c] / count;
  figures.farShare = 100.0 * static_cast<double>(far) / count;
  return figures;
}

// The picture of the rounded means of its n x n cells (a part cell at the edges is left out).
compare::Picture CellMeans(const compare::Picture& picture, int n) {
  compare::Picture cells;
  cells.width = picture.width / n;
  cells.height = picture.height / n;
  cells.pixels.resize(static_cast<size_t>(cells.width) * cells.height);
  for (int cy = 0; cy < cells.height; ++cy)
    for (int cx = 0; cx < cells.width; ++cx) {
      uint32_t mean = 0;
      for (int c = 0; c < 3; ++c) {
        int sum = 0;
        for (int y = 0; y < n; ++y)
          for (int x = 0; x < n; ++x) sum += Level(picture.At(cx * n + x, cy * n + y), c);
        mean = mean << 8 | static_cast<uint32_t>((sum + n * n / 2) / (n * n));
      }
      cells.pixels[static_cast<size_t>(cy) * cells.width + cx] = mean;
    }
  return cells;
}

void Print(const char* what, const Figures& figures) {
  std::printf("%s: mean difference red %.2f, green %.2f, blue %.2f levels (largest %d, %d, %d); "
              "%.2f%% more than %d levels apart\n",
              what, figures.mean[0], figures.mean[1], figures.mean[2], figures.largest[0], figures.largest[1],
              figures.largest[2], figures.farShare, kFar);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3) return Usage();
  std::string diffPath, sidePath;
  int cellSize = 0;
  double meanLimit = -1, shareLimit = -1;
  for (int i = 3; i < argc; i += 2) {
    if (i + 1 >= argc) return Usage();
    if (std::strcmp(argv[i], "--diff") == 0)
      diffPath = argv[i + 1];
    else if (std::strcmp(argv[i], "--side") == 0)
      sidePath = argv[i + 1];
    else if (std::strcmp(argv[i], "--cells") == 0)
      cellSize = std::atoi(argv[i + 1]);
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
  if (cellSize < 0 || cellSize > std::min(a.width, a.height)) return Usage();

  compare::Picture diff;
  const Figures pixels = Compare(a, b, &diff);
  Print("pixels", pixels);
  Figures judged = pixels;
  if (cellSize > 0) {
    judged = Compare(CellMeans(a, cellSize), CellMeans(b, cellSize), nullptr);
    char what[32];
    std::snprintf(what, sizeof what, "%d x %d cells", cellSize, cellSize);
    Print(what, judged);
  }

  if (!diffPath.empty() && !compare::WritePng(diffPath, diff)) {
    std::fprintf(stderr, "frame_diff: cannot write %s\n", diffPath.c_str());
    return 2;
  }
  if (!sidePath.empty()) {
    compare::Picture side;
    side.width = 3 * a.width + 2 * kGap;
    side.height = a.height;
    side.pixels.assign(static_cast<size_t>(side.width) * side.height, 0);
    compare::Paste(a, 0, &side);
    compare::Paste(b, a.width + kGap, &side);
    compare::Paste(diff, 2 * (a.width + kGap), &side);
    if (!compare::WritePng(sidePath, side)) {
      std::fprintf(stderr, "frame_diff: cannot write %s\n", sidePath.c_str());
      return 2;
    }
  }

  bool within = true;
  for (double mean : judged.mean) within = within && (meanLimit < 0 || mean <= meanLimit);
  within = within && (shareLimit < 0 || judged.farShare <= shareLimit);
  if (meanLimit >= 0 || shareLimit >= 0) {
    std::printf("%s the tolerance", within ? "within" : "OUTSIDE");
    if (meanLimit >= 0) std::printf(": mean at most %g levels a channel", meanLimit);
    if (shareLimit >= 0) std::printf("%s at most %g%% more than %d levels apart", meanLimit >= 0 ? "," : ":",
                                     shareLimit, kFar);
    std::printf("%s\n", cellSize > 0 ? " (cells)" : " (pixels)");
  }
  return within ? 0 : 1;
}
