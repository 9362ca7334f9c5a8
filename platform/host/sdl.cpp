// sdl.cpp -- starting SDL's subsystems, and what a sanitized build must know of the libraries
// SDL loads on the way.
#include "host/sdl.h"

#include <SDL.h>

#if defined(__SANITIZE_ADDRESS__)
// LeakSanitizer: the D-Bus library that SDL's audio and joystick start-up loads keeps its
// allocations for the life of the process; they are not ours to free.
extern "C" const char* __lsan_default_suppressions() {
  return "leak:libdbus-1.so\n";
}
#endif

namespace sdl {

bool StartSubsystem(uint32_t flags) {
  // SIGTERM and SIGINT are the platform's (they end the program as a session end would); SDL's
  // event loop, which the joysticks start, must not take them over.
  SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
  return SDL_InitSubSystem(flags) == 0;
}

}  // namespace sdl
