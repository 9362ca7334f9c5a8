// beep.cpp -- the beep that goes with every error report.
#include "sound/zo_sound.h"

namespace zoSound {

void Beep() {
  MessageBeep(static_cast<UINT>(-1));
}

}  // namespace zoSound
