// named_objects.h -- what other parts of the platform tell the named objects of this process.
#pragma once

namespace named_objects {

// The process is ending (a stop signal came, the window it lived in went): other processes that
// open its objects from now on may wait a moment for it to go. Safe in a signal handler.
void MarkProcessEnding();

}  // namespace named_objects
