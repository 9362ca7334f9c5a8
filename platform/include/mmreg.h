// mmreg.h -- wave format tags beyond PCM (the records themselves are in mmsystem.h).
#pragma once

#include "mmsystem.h"

#define WAVE_FORMAT_UNKNOWN 0x0000
#define WAVE_FORMAT_ADPCM 0x0002
#define WAVE_FORMAT_IEEE_FLOAT 0x0003
