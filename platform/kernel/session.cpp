// session.cpp -- the namespace of named objects: the host's session, and the preview window.
#include "kernel/session.h"

#include "host/host.h"

namespace session {
namespace {

uint64_t preview_window = 0;

}  // namespace

void SetPreviewWindow(uint64_t window) {
  preview_window = window;
}

std::string ObjectsNamespace() {
  std::string name = host::Current().SessionName();
  if (preview_window != 0) name += "/preview-" + std::to_string(preview_window);
  return name;
}

}  // namespace session
