// host.cpp -- picks the host that serves this process.
#include "host/host.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace host {
namespace {

Host* X11OrNull() {
#ifdef ZO_HAVE_X11_HOST
  return CreateX11Host();
#else
  return nullptr;
#endif
}

Host* Choose() {
  const char* wanted = std::getenv("ZO_HOST");
  if (wanted == nullptr || *wanted == '\0') {
    Host* x11 = X11OrNull();
    return x11 != nullptr ? x11 : CreateHeadlessHost();
  }
  if (std::strcmp(wanted, "headless") == 0) return CreateHeadlessHost();
  if (std::strcmp(wanted, "x11") == 0)
    if (Host* x11 = X11OrNull()) return x11;
  // An explicit choice that cannot be honoured is an error, not a silent headless run.
  std::fprintf(stderr, "ZO_HOST=%s: no such host can serve this process\n", wanted);
  std::exit(EXIT_FAILURE);
}

}  // namespace

int BytesPerPixel(PixelFormat format) {
  return format == PixelFormat::X8R8G8B8 ? 4 : 2;
}

Host& Current() {
  static Host* const current = Choose();
  return *current;
}

}  // namespace host
