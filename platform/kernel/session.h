// session.h -- the session that a process's named objects belong to, as Windows gives each logon
// session its own namespace: one per X display, one for the headless host, and inside a display
// one per window that a screensaver preview draws into (hosts run one saver per monitor).
#pragma once

#include <cstdint>
#include <string>

namespace session {

// The namespace as a relative folder path of safe names ("x11-0", "x11-0/preview-1234").
std::string ObjectsNamespace();
// The process runs as a screensaver preview inside this window (set by the entry point before
// anything is created).
void SetPreviewWindow(uint64_t window);

}  // namespace session
