// testing.cpp -- the Direct3D door of platform/testing.h: device profiles, formats, threads, calls.
#include "testing.h"

#include "d3d/device.h"
#include "d3d/injection.h"

namespace d3d {

namespace {

// Keeps the settings a test injects into Direct3D, and the log of device calls, in one
// process-wide object. The setters in platform::testing write it and the getters in d3d read it,
// so a new value shows at the next query. Only the thread count is also pushed to the devices at
// once.
struct Injections {
  std::vector<platform::testing::D3DDeviceProfile> devices = {platform::testing::D3DDeviceProfile{}};
  bool stencilOnly = false;
  bool uncreatable = false;
  platform::testing::D3DTextureFormatList textures = platform::testing::D3DTextureFormatList::Standard;
  int threads = 0;
  bool recording = false;
  std::vector<platform::testing::D3DDeviceCall> calls;
};

// Built on the first call, so it is ready whichever file asks first.
Injections& I() {
  static Injections injections;
  return injections;
}

}  // namespace

const std::vector<platform::testing::D3DDeviceProfile>& DeviceProfiles() {
  return I().devices;
}
bool StencilOnlyZBufferFormats() {
  return I().stencilOnly;
}
bool UncreatableFormatsListed() {
  return I().uncreatable;
}
platform::testing::D3DTextureFormatList TextureFormatList() {
  return I().textures;
}
int RasterizerThreads() {
  return I().threads;
}
bool Recording() {
  return I().recording;
}
void Record(const platform::testing::D3DDeviceCall& call) {
  // Calls made while recording is off are dropped; stopping keeps those already logged until
  // ClearDirect3DCalls.
  if (I().recording) I().calls.push_back(call);
}

}  // namespace d3d

namespace platform::testing {

void SetDirect3DDevices(const std::vector<D3DDeviceProfile>& devices) {
  d3d::I().devices = devices;
}

void SetStencilOnlyZBufferFormats(bool stencilOnly) {
  d3d::I().stencilOnly = stencilOnly;
}

void ListUncreatableFormats(bool listed) {
  d3d::I().uncreatable = listed;
}

void SetTextureFormatList(D3DTextureFormatList list) {
  d3d::I().textures = list;
}

void SetRasterizerThreads(int count) {
  // A negative count is stored as 0, and the devices get that corrected value: -3 reaches them as
  // 0.
  d3d::I().threads = count < 0 ? 0 : count;
  d3d::SetAllDeviceThreads(d3d::I().threads);
}

void RecordDirect3DCalls(bool on) {
  d3d::I().recording = on;
}

const std::vector<D3DDeviceCall>& Direct3DCalls() {
  return d3d::I().calls;
}

void ClearDirect3DCalls() {
  d3d::I().calls.clear();
}

}  // namespace platform::testing
