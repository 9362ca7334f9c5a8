// side_by_side.cpp -- two pictures next to each other, top-aligned on a mid-grey ground, as one PNG.
//
//   side_by_side LEFT RIGHT OUT.png
//
// Exits 0 when the picture was written, 1 when a picture cannot be read or written, 2 on bad use.
#include <algorithm>
#include <cstdio>
#include <string>

#include "picture.h"

namespace {

constexpr int kGap = 16;
constexpr uint32_t kGround = 0x808080;

}  // namespace

int main(int argc, char** argv) {
  if (argc != 4) {
    std::fprintf(stderr, "usage: side_by_side LEFT RIGHT OUT.png\n");
    return 2;
  }
  compare::Picture left, right;
  std::string error;
  if (!compare::ReadPicture(argv[1], &left, &error) || !compare::ReadPicture(argv[2], &right, &error)) {
    std::fprintf(stderr, "side_by_side: %s\n", error.c_str());
    return 1;
  }
  compare::Picture both;
  both.width = left.width + kGap + right.width;
  both.height = std::max(left.height, right.height);
  both.pixels.assign(static_cast<size_t>(both.width) * both.height, kGround);
  compare::Paste(left, 0, &both);
  compare::Paste(right, left.width + kGap, &both);
  if (!compare::WritePng(argv[3], both)) {
    std::fprintf(stderr, "side_by_side: cannot write %s\n", argv[3]);
    return 1;
  }
  return 0;
}
