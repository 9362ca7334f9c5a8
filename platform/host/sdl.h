// sdl.h -- starting SDL's subsystems, shared by the audio output and the joysticks.
#pragma once

#include <cstdint>

namespace sdl {

// SDL_InitSubSystem: true when the subsystems `flags` (SDL_INIT_*) run.
bool StartSubsystem(uint32_t flags);

}  // namespace sdl
