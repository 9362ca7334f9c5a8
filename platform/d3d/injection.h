// injection.h -- what tests made Direct3D report and record (set through platform/testing.h).
#pragma once

#include "testing.h"

#include <vector>

namespace d3d {

// The devices EnumDevices lists, in order.
const std::vector<platform::testing::D3DDeviceProfile>& DeviceProfiles();
bool StencilOnlyZBufferFormats();
bool UncreatableFormatsListed();
platform::testing::D3DTextureFormatList TextureFormatList();
// Threads for a device's rasterizer (0: one per hardware thread).
int RasterizerThreads();
// Appends the call to the record while recording is on.
bool Recording();
void Record(const platform::testing::D3DDeviceCall& call);

}  // namespace d3d
