// lights.cpp -- the device light table: lights by kind, their colour, and their slots on the device.
#include <cmath>
#include <cstring>
#include <cfloat>

#include "d3d/zo_4d.h"
#include "system/zo_system.h"

// Pairs each table slot with the device light of the same index, so one number serves both. Create
// takes the first unused slot, fills the D3DLIGHT7, then sends and enables it. SetColor changes
// only the table, so a later colour change needs Apply before the device sees it.
DeviceLight zo4D::DeviceLightTable[zo4D::LightCount];

namespace zo4D {
namespace Light {

int Create(int kind) {
  int index = -1;
  for (int i = 0; i < LightCount && index < 0; ++i)
    if (DeviceLightTable[i].used == 0) index = i;
  if (index < 0) return ReportError("zo4D::Light::Create", "オブジェクト数が多過ぎます");
  D3DLIGHT7& light = DeviceLightTable[index].light;
  std::memset(&light, 0, sizeof light);
  switch (kind) {
    case 1:
      light.dltType = D3DLIGHT_DIRECTIONAL;
      break;
    case 2:
      light.dltType = D3DLIGHT_SPOT;
      light.dvFalloff = 1.0f;
      light.dvAttenuation0 = 0.1f;
      break;
    case 3:
      light.dltType = D3DLIGHT_POINT;
      light.dvAttenuation1 = 0.1f;
      break;
    default:
      break;
  }
  // The square root of FLT_MAX is the largest range Direct3D 7 accepts, so distance never cuts the
  // light off.
  light.dvRange = std::sqrt(FLT_MAX);
  DeviceLightTable[index].used = 1;
  SetColor(index, 1.0f, 1.0f, 1.0f);
  Apply(index);
  Enable(index);
  return index;
}

// The slot becomes free even if the device call fails; the caller gets that call's result.
HRESULT Release(int index) {
  HRESULT result = Device->LightEnable(index, FALSE);
  DeviceLightTable[index].used = 0;
  return result;
}

HRESULT Enable(int index) { return Device->LightEnable(index, TRUE); }

HRESULT Apply(int index) { return Device->SetLight(index, &DeviceLightTable[index].light); }

void SetColor(int index, float red, float green, float blue) {
  D3DCOLORVALUE& diffuse = DeviceLightTable[index].light.dcvDiffuse;
  diffuse.r = red;
  diffuse.g = green;
  diffuse.b = blue;
}

}  // namespace Light
}  // namespace zo4D
