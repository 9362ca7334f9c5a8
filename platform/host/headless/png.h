// png.h -- writing a captured frame as a PNG file.
#pragma once

#include <cstdint>

namespace host {

// X8R8G8B8 pixels, rows packed; false when the file cannot be written.
bool WritePng(const char* path, const uint32_t* pixels, int width, int height);

}  // namespace host
