// caps.h -- what the Direct3D object reports: the devices it lists, their Z-buffer formats and
// the texture formats of a device.
#pragma once

#include <d3d.h>

#include <string>
#include <vector>

namespace d3d {

struct DeviceInfo {
  std::string description;
  std::string name;
  D3DDEVICEDESC7 desc;
};

// The devices EnumDevices lists now, in order.
std::vector<DeviceInfo> ListedDevices();
// The description of a device CreateDevice takes: a listed one, or the MMX device while the
// software device is listed (it stands in for it, as the MMX device is no longer listed).
bool FindDevice(REFCLSID guid, DeviceInfo* info);
std::vector<DDPIXELFORMAT> ZBufferFormats();
std::vector<DDPIXELFORMAT> TextureFormats();

}  // namespace d3d
