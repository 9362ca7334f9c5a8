// make_test_wave.cpp -- writes a small WAV file for the resource tests: 8-bit mono PCM at
// 8000 Hz in the plain 44-byte-header layout, followed by the given number of sample bytes.
//
//   make_test_wave output.wav sample-bytes
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

void Put16(std::string& out, uint32_t v) {
  out += static_cast<char>(v & 0xFF);
  out += static_cast<char>((v >> 8) & 0xFF);
}

void Put32(std::string& out, uint32_t v) {
  Put16(out, v & 0xFFFF);
  Put16(out, v >> 16);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: make_test_wave output.wav sample-bytes\n");
    return 2;
  }
  char* end = nullptr;
  unsigned long samples = std::strtoul(argv[2], &end, 10);
  if (*end != '\0' || end == argv[2] || samples > 1000000) {
    std::fprintf(stderr, "make_test_wave: bad sample count '%s'\n", argv[2]);
    return 2;
  }
  std::string out = "RIFF";
  Put32(out, static_cast<uint32_t>(36 + samples));
  out += "WAVEfmt ";
  Put32(out, 16);
  Put16(out, 1);     // PCM
  Put16(out, 1);     // mono
  Put32(out, 8000);  // samples per second
  Put32(out, 8000);  // bytes per second
  Put16(out, 1);     // block align
  Put16(out, 8);     // bits per sample
  out += "data";
  Put32(out, static_cast<uint32_t>(samples));
  // A sawtooth around the 8-bit midpoint: no two neighbouring bytes alike, so a shifted copy shows.
  for (unsigned long i = 0; i < samples; ++i)
    out += static_cast<char>(128 + static_cast<int>(i * 37 % 64) - 32);
  FILE* f = std::fopen(argv[1], "wb");
  if (f == nullptr || std::fwrite(out.data(), 1, out.size(), f) != out.size() || std::fclose(f) != 0) {
    std::fprintf(stderr, "make_test_wave: cannot write '%s'\n", argv[1]);
    return 1;
  }
  return 0;
}
