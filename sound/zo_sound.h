// zo_sound.h -- the sound layer.
#pragma once

#include <windows.h>

namespace zoSound {

// The standard simple beep.
void Beep();

}  // namespace zoSound
