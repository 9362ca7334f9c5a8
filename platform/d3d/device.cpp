// device.cpp -- the software device: render and stage states, transforms, viewport, lights and
// material, textures, scenes, clears and draws, and the queue it keeps with the rasterizer.
#include "d3d/device.h"

#include "d3d/direct3d.h"
#include "d3d/injection.h"
#include "d3d/matrix.h"
#include "d3d/surfaces.h"
#include "d3d/vertex_buffer.h"
#include "ddraw/display.h"
#include "ddraw/surface.h"

#include <bit>
#include <new>
#include <optional>
#include <vector>

namespace d3d {

namespace {

// The live devices: the constructor adds a device and the destructor takes it out, and the free
// functions at the end of the file walk the list. Being a local static, it is built on first use
// and does not depend on the order in which other files' globals start.
std::vector<Device*>& Devices() {
  static std::vector<Device*> devices;
  return devices;
}

// The table has two uses: the constructor fills renderStates_ from it, and ValidRenderState
// accepts only the states it names. A state left out is refused by SetRenderState and
// GetRenderState. Float states are stored as the bits of the float, as programs pass them.
struct StateDefault {
  D3DRENDERSTATETYPE state;
  DWORD value;
};

// Every render state a Direct3D 7 device takes, with its default.
constexpr StateDefault kRenderDefaults[] = {
    {D3DRENDERSTATE_ANTIALIAS, D3DANTIALIAS_NONE},
    {D3DRENDERSTATE_TEXTUREPERSPECTIVE, TRUE},
    {D3DRENDERSTATE_ZENABLE, D3DZB_TRUE},
    {D3DRENDERSTATE_FILLMODE, D3DFILL_SOLID},
    {D3DRENDERSTATE_SHADEMODE, D3DSHADE_GOURAUD},
    {D3DRENDERSTATE_LINEPATTERN, 0},
    {D3DRENDERSTATE_ZWRITEENABLE, TRUE},
    {D3DRENDERSTATE_ALPHATESTENABLE, FALSE},
    {D3DRENDERSTATE_LASTPIXEL, TRUE},
    {D3DRENDERSTATE_SRCBLEND, D3DBLEND_ONE},
    {D3DRENDERSTATE_DESTBLEND, D3DBLEND_ZERO},
    {D3DRENDERSTATE_CULLMODE, D3DCULL_CCW},
    {D3DRENDERSTATE_ZFUNC, D3DCMP_LESSEQUAL},
    {D3DRENDERSTATE_ALPHAREF, 0},
    {D3DRENDERSTATE_ALPHAFUNC, D3DCMP_ALWAYS},
    {D3DRENDERSTATE_DITHERENABLE, FALSE},
    {D3DRENDERSTATE_ALPHABLENDENABLE, FALSE},
    {D3DRENDERSTATE_FOGENABLE, FALSE},
    {D3DRENDERSTATE_SPECULARENABLE, FALSE},
    {D3DRENDERSTATE_ZVISIBLE, FALSE},
    {D3DRENDERSTATE_STIPPLEDALPHA, FALSE},
    {D3DRENDERSTATE_FOGCOLOR, 0},
    {D3DRENDERSTATE_FOGTABLEMODE, D3DFOG_NONE},
    {D3DRENDERSTATE_FOGSTART, std::bit_cast<DWORD>(0.0f)},
    {D3DRENDERSTATE_FOGEND, std::bit_cast<DWORD>(1.0f)},
    {D3DRENDERSTATE_FOGDENSITY, std::bit_cast<DWORD>(1.0f)},
    {D3DRENDERSTATE_EDGEANTIALIAS, FALSE},
    {D3DRENDERSTATE_COLORKEYENABLE, FALSE},
    {D3DRENDERSTATE_ZBIAS, 0},
    {D3DRENDERSTATE_RANGEFOGENABLE, FALSE},
    {D3DRENDERSTATE_STENCILENABLE, FALSE},
    {D3DRENDERSTATE_STENCILFAIL, D3DSTENCILOP_KEEP},
    {D3DRENDERSTATE_STENCILZFAIL, D3DSTENCILOP_KEEP},
    {D3DRENDERSTATE_STENCILPASS, D3DSTENCILOP_KEEP},
    {D3DRENDERSTATE_STENCILFUNC, D3DCMP_ALWAYS},
    {D3DRENDERSTATE_STENCILREF, 0},
    {D3DRENDERSTATE_STENCILMASK, 0xFFFFFFFF},
    {D3DRENDERSTATE_STENCILWRITEMASK, 0xFFFFFFFF},
    {D3DRENDERSTATE_TEXTUREFACTOR, 0xFFFFFFFF},
    {D3DRENDERSTATE_WRAP0, 0},
    {D3DRENDERSTATE_WRAP1, 0},
    {D3DRENDERSTATE_WRAP2, 0},
    {D3DRENDERSTATE_WRAP3, 0},
    {D3DRENDERSTATE_WRAP4, 0},
    {D3DRENDERSTATE_WRAP5, 0},
    {D3DRENDERSTATE_WRAP6, 0},
    {D3DRENDERSTATE_WRAP7, 0},
    {D3DRENDERSTATE_CLIPPING, TRUE},
    {D3DRENDERSTATE_LIGHTING, TRUE},
    {D3DRENDERSTATE_EXTENTS, FALSE},
    {D3DRENDERSTATE_AMBIENT, 0},
    {D3DRENDERSTATE_FOGVERTEXMODE, D3DFOG_NONE},
    {D3DRENDERSTATE_COLORVERTEX, TRUE},
    {D3DRENDERSTATE_LOCALVIEWER, TRUE},
    {D3DRENDERSTATE_NORMALIZENORMALS, FALSE},
    {D3DRENDERSTATE_COLORKEYBLENDENABLE, FALSE},
    {D3DRENDERSTATE_DIFFUSEMATERIALSOURCE, D3DMCS_COLOR1},
    {D3DRENDERSTATE_SPECULARMATERIALSOURCE, D3DMCS_COLOR2},
    {D3DRENDERSTATE_AMBIENTMATERIALSOURCE, D3DMCS_MATERIAL},
    {D3DRENDERSTATE_EMISSIVEMATERIALSOURCE, D3DMCS_MATERIAL},
    {D3DRENDERSTATE_VERTEXBLEND, D3DVBLEND_DISABLE},
    {D3DRENDERSTATE_CLIPPLANEENABLE, 0},
};

// Guards the indexing of renderStates_, so it has to run before a state number from a program is
// used there.
bool ValidRenderState(DWORD state) {
  for (const StateDefault& d : kRenderDefaults)
    if (DWORD(d.state) == state) return true;
  return false;
}

// Only stage 0 starts switched on: its colour is modulated and its alpha taken from the first
// argument, while later stages are disabled. Each stage starts with the coordinate set of its own
// number, so stage 2 gets set 2. States without a case start at 0.
DWORD StageDefault(DWORD stage, DWORD state) {
  switch (state) {
    case D3DTSS_COLOROP:
      return stage == 0 ? D3DTOP_MODULATE : D3DTOP_DISABLE;
    case D3DTSS_ALPHAOP:
      return stage == 0 ? D3DTOP_SELECTARG1 : D3DTOP_DISABLE;
    case D3DTSS_COLORARG1:
    case D3DTSS_ALPHAARG1:
      return D3DTA_TEXTURE;
    case D3DTSS_COLORARG2:
    case D3DTSS_ALPHAARG2:
      return D3DTA_CURRENT;
    case D3DTSS_TEXCOORDINDEX:
      return stage;
    case D3DTSS_ADDRESS:
    case D3DTSS_ADDRESSU:
    case D3DTSS_ADDRESSV:
      return D3DTADDRESS_WRAP;
    case D3DTSS_MAGFILTER:
      return D3DTFG_POINT;
    case D3DTSS_MINFILTER:
      return D3DTFN_POINT;
    case D3DTSS_MIPFILTER:
      return D3DTFP_NONE;
    case D3DTSS_MAXANISOTROPY:
      return 1;
    default:
      return 0;
  }
}

// Translates the formats the rasterizer can work on directly. For others, R8G8B8 among them, it
// returns false and leaves *out alone; the 24-bit format goes through a 32-bit copy instead, in
// BindTarget for targets and in LoadTexture for textures.
bool RasterFormat(ddraw::Format format, raster::Format* out) {
  switch (format) {
    case ddraw::Format::R5G6B5:
      *out = raster::Format::R5G6B5;
      return true;
    case ddraw::Format::X1R5G5B5:
      *out = raster::Format::X1R5G5B5;
      return true;
    case ddraw::Format::A1R5G5B5:
      *out = raster::Format::A1R5G5B5;
      return true;
    case ddraw::Format::A4R4G4B4:
      *out = raster::Format::A4R4G4B4;
      return true;
    case ddraw::Format::X8R8G8B8:
      *out = raster::Format::X8R8G8B8;
      return true;
    case ddraw::Format::A8R8G8B8:
      *out = raster::Format::A8R8G8B8;
      return true;
    default:
      return false;
  }
}

// 24-bit pixels (blue, green, red bytes) to and from X8R8G8B8.
void From24(const ddraw::PixelView& v, uint32_t* out) {
  for (int y = 0; y < v.height; ++y) {
    // Each row is found from the pitch, because surface rows may be padded, while the 32-bit side
    // is packed with exactly width pixels a row. The buffer at out must hold width * height
    // values.
    const uint8_t* row = v.bits + size_t(y) * v.pitch;
    for (int x = 0; x < v.width; ++x, row += 3)
      *out++ = uint32_t(row[2]) << 16 | uint32_t(row[1]) << 8 | row[0];
  }
}

void To24(const uint32_t* in, const ddraw::PixelView& v) {
  for (int y = 0; y < v.height; ++y) {
    uint8_t* row = v.bits + size_t(y) * v.pitch;
    for (int x = 0; x < v.width; ++x, row += 3, ++in) {
      // The lowest byte is blue, so 0x00112233 is stored as 33 22 11. The top byte of the 32-bit
      // pixel is dropped.
      row[0] = uint8_t(*in);
      row[1] = uint8_t(*in >> 8);
      row[2] = uint8_t(*in >> 16);
    }
  }
}

// The surface's source colour key, which colour keying compares texels with.
std::optional<uint32_t> SourceKey(ddraw::Surface& surface) {
  DDCOLORKEY key;
  // A surface without a source key gives nullopt, which is different from a key of 0, that is,
  // black. Only the low end of the key range is used.
  if (surface.GetColorKey(DDCKEY_SRCBLT, &key) != DD_OK) return std::nullopt;
  return key.dwColorSpaceLowValue;
}

// Hands the surface's pixels to the texture, directly when the rasterizer knows the format and
// through a temporary X8R8G8B8 buffer when they are 24-bit. False means that the format or the
// texture's own Load refused them.
bool LoadTexture(const ddraw::Surface& surface, std::optional<uint32_t> key, raster::Texture* texture) {
  const ddraw::PixelView v = surface.View();
  raster::Format format;
  if (RasterFormat(v.format, &format)) return texture->Load(v.bits, v.pitch, v.width, v.height, format, key);
  if (v.format != ddraw::Format::R8G8B8) return false;
  std::vector<uint32_t> pixels(size_t(v.width) * v.height);
  From24(v, pixels.data());
  // Converted pixels have a zero top byte, so the key must have one as well: a key given as
  // 0xFF00FF00 is compared as 0x0000FF00. Unmasked, it would match no texel.
  if (key) *key &= 0xFFFFFF;
  return texture->Load(pixels.data(), v.width * 4, v.width, v.height, raster::Format::X8R8G8B8, key);
}

// Notes a call for tests, and only while recording is on. Draws use the value field for the
// primitive type and leave stage and state at 0.
void Log(const char* method, DWORD stage, DWORD state, DWORD value, const void* texture = nullptr,
         DWORD vertexCount = 0, DWORD indexCount = 0) {
  if (Recording()) Record({method, stage, state, value, texture, vertexCount, indexCount});
}

// Relies on the primitive types being consecutive, from point list 1 to triangle fan 6; 0 and 7
// are refused.
bool ValidPrimitive(D3DPRIMITIVETYPE type) {
  return type >= D3DPT_POINTLIST && type <= D3DPT_TRIANGLEFAN;
}

// The coordinate set a stage reads (the high bits choose generated coordinates, which this
// device does not make).
DWORD TexSet(const std::array<DWORD, D3DTSS_TEXTURETRANSFORMFLAGS + 1>& stage) {
  return stage[D3DTSS_TEXCOORDINDEX] & 0xFFFF;
}

}  // namespace

// --- Life ------------------------------------------------------------------------------------

HRESULT Device::CheckTarget(ddraw::Surface* target) {
  // The order decides which error a surface with several faults gets. Loss is tested last, so a
  // lost surface of an unfit kind is reported as unfit, which restoring it would not cure.
  if (!target->Owner()) return DDERR_INVALIDOBJECT;
  if (!(target->Caps().dwCaps & DDSCAPS_3DDEVICE)) return DDERR_INVALIDCAPS;
  const ddraw::PixelView v = target->View();
  if (v.format != ddraw::Format::R5G6B5 && v.format != ddraw::Format::X1R5G5B5 &&
      v.format != ddraw::Format::R8G8B8 && v.format != ddraw::Format::X8R8G8B8)
    return DDERR_INVALIDPIXELFORMAT;
  if (v.width > 8192 || v.height > 8192) return DDERR_TOOBIGSIZE;
  if (target->Lost()) return DDERR_SURFACELOST;
  return D3D_OK;
}

// Makes a device with one reference for the caller. The target is checked before anything is
// allocated, and *out is written only on success.
HRESULT Device::Create(Direct3D* owner, const DeviceInfo& info, ddraw::Surface* target, Device** out) {
  if (HRESULT hr = CheckTarget(target); FAILED(hr)) return hr;
  Device* device = new (std::nothrow) Device(owner, info);
  if (!device) return DDERR_OUTOFMEMORY;
  // Must come before the Z default is chosen, because it is what finds the attached Z buffer and
  // sets depth_. It also marks the state dirty, so the first draw picks up the value stored next.
  device->BindTarget(target);
  // Z testing starts on when the target came with a Z buffer.
  device->renderStates_[D3DRENDERSTATE_ZENABLE] = device->depth_ ? D3DZB_TRUE : D3DZB_FALSE;
  *out = device;
  return D3D_OK;
}

// Fills in the defaults and joins the device list but binds no target, so the object is not ready
// for use until Create has called BindTarget. The reference taken on the owner keeps it alive
// until the destructor gives it back.
Device::Device(Direct3D* owner, const DeviceInfo& info) : owner_(owner), info_(info) {
  owner_->AddRef();
  for (const StateDefault& d : kRenderDefaults) renderStates_[d.state] = d.value;
  for (DWORD stage = 0; stage < kStages; ++stage)
    for (DWORD state = 0; state < kStageStates; ++state)
      stageStates_[stage][state] = StageDefault(stage, state);
  matrices_.fill(Identity());
  material_ = D3DMATERIAL7{};
  raster_.SetThreads(RasterizerThreads());
  Devices().push_back(this);
}

Device::~Device() {
  // Queued work is finished first, while the target, the Z buffer and the texture copies it uses
  // still exist. The owner is released last.
  Flush();
  std::erase(Devices(), this);
  for (ddraw::Surface*& texture : textures_) {
    if (texture) texture->Release();
    texture = nullptr;
  }
  copies_.clear();
  ReleaseTarget();
  owner_->Release();
}

// Takes references on the target and its Z buffer and points the rasterizer at their pixels. It
// does not let go of an earlier target, so ReleaseTarget has to run before it when there is one.
void Device::BindTarget(ddraw::Surface* target) {
  target->AddRef();
  target_ = target;
  depth_ = target->AttachedDepth();
  if (depth_) depth_->AddRef();
  const ddraw::PixelView v = target->View();
  raster::ColorBuffer color{v.bits, v.pitch, v.width, v.height, raster::Format::R5G6B5};
  shadow_.clear();
  if (v.format == ddraw::Format::R8G8B8) {
    // A 24-bit target is drawn through shadow_, a 32-bit picture of it that Ready fills and Flush
    // writes back. An empty shadow_ means the rasterizer draws straight into the surface.
    shadow_.assign(size_t(v.width) * v.height, 0);
    // One less than the present count, so that the counts differ and the next Ready reads the
    // surface's pixels: at count 5 this stores 4. With equal counts the first draw would start
    // from the zeros just assigned, and Flush would write them over the picture.
    shadowChanges_ = target->Changes() - 1;
    color = raster::ColorBuffer{shadow_.data(), v.width * 4, v.width, v.height, raster::Format::X8R8G8B8};
  } else {
    // The result needs no test: CheckTarget has let through only R8G8B8, handled above, and
    // formats that RasterFormat knows.
    RasterFormat(v.format, &color.format);
  }
  raster::DepthBuffer depth;
  if (depth_) {
    const ddraw::PixelView z = depth_->View();
    depth = raster::DepthBuffer{z.bits, z.pitch, z.width, z.height};
  }
  raster_.SetTarget(color, depth_ ? &depth : nullptr);
  // A new target resets the viewport to its full size, since the old rectangle might reach outside
  // a smaller target.
  viewport_ = D3DVIEWPORT7{0, 0, DWORD(v.width), DWORD(v.height), 0.0f, 1.0f};
  stateDirty_ = true;
}

void Device::ReleaseTarget() {
  // Work still queued writes into these two surfaces, so it has to end before their references go.
  Flush();
  if (depth_) depth_->Release();
  if (target_) target_->Release();
  depth_ = target_ = nullptr;
}

HRESULT Device::QueryInterface(REFIID riid, void** object) {
  if (!object) return DDERR_INVALIDPARAMS;
  if (riid == IID_IUnknown || riid == IID_IDirect3DDevice7) {
    *object = static_cast<IDirect3DDevice7*>(this);
    AddRef();
    return S_OK;
  }
  *object = nullptr;
  return E_NOINTERFACE;
}

ULONG Device::AddRef() {
  return ++refs_;
}

ULONG Device::Release() {
  // The count is kept in a local because refs_ no longer exists after the delete.
  const ULONG left = --refs_;
  if (left == 0) delete this;
  return left;
}

void Device::SetThreads(int count) {
  // The queue is emptied before the thread count changes, so no queued work is under way across
  // the change.
  Flush();
  raster_.SetThreads(count);
}

// --- The queue -------------------------------------------------------------------------------

HRESULT Device::Ready() {
  // Called before each Clear and Draw. Either surface being lost stops the call before anything is
  // queued.
  if (target_->Lost() || (depth_ && depth_->Lost())) return DDERR_SURFACELOST;
  // The shadow is read again when something else has changed the target since. While work is
  // pending it must not be: the shadow then holds drawing that has not reached the surface, and
  // reading would overwrite it with older pixels.
  if (!shadow_.empty() && !pending_ && shadowChanges_ != target_->Changes()) {
    From24(target_->View(), shadow_.data());
    shadowChanges_ = target_->Changes();
  }
  return D3D_OK;
}

// Ends all queued work and brings the result to the surface. The steps depend on each other: the
// rasterizer finishes, then the retired textures it may have been reading are freed, then a 24-bit
// target gets its pixels from the shadow, and last the surfaces are told that they changed.
void Device::Flush() {
  if (!pending_) return;
  // Cleared at the start, so DrawsInto already answers false if one of the surface calls below
  // should lead back here through FinishDrawing.
  pending_ = false;
  raster_.Flush();
  retired_.clear();
  if (!shadow_.empty()) To24(shadow_.data(), target_->View());
  target_->Changed();
  if (depth_) depth_->Changed();
  // Taken after Changed, so that the device's own writing is not mistaken for someone else's and
  // the shadow is not read back needlessly.
  if (!shadow_.empty()) shadowChanges_ = target_->Changes();
}

// True only while work is queued, and only for the surfaces being drawn to. A surface that is
// merely bound as a texture does not count.
bool Device::DrawsInto(const ddraw::Surface* surface) const {
  return pending_ && (surface == target_ || surface == depth_);
}

// Takes ownership of a copy that is no longer wanted. With work pending it is kept until Flush, as
// that work may read it; otherwise it is freed when this function returns.
void Device::Retire(std::unique_ptr<raster::Texture> texture) {
  if (texture && pending_) retired_.push_back(std::move(texture));
}

// Entries are keyed by the surface's address. One left behind by a dead surface could be found by
// a new surface at the same address and give it the old picture.
void Device::Forget(const ddraw::Surface* surface) {
  auto it = copies_.find(surface);
  if (it == copies_.end()) return;
  Retire(std::move(it->second.texture));
  copies_.erase(it);
}

void Device::ForgetAllTextures() {
  // Each copy goes through Retire before the map is emptied, so those still used by queued work
  // outlive their entries.
  for (auto& [surface, copy] : copies_) Retire(std::move(copy.texture));
  copies_.clear();
}

// A texture is read again when its surface or its colour key changed since the copy was made.
// Queued work may still read the old copy, so a new one takes its place then.
const raster::Texture* Device::TextureFor(ddraw::Surface* surface) {
  // The index operator makes an empty entry for a surface seen for the first time; having no
  // texture, it fails the test below and is loaded.
  TextureCopy& copy = copies_[surface];
  const DWORD changes = surface->Changes();
  const std::optional<uint32_t> key = SourceKey(*surface);
  if (copy.texture && copy.changes == changes && copy.key == key) return copy.texture.get();
  // With nothing queued nobody is reading the old copy, so it is loaded over in place without a
  // new allocation. With work queued a second texture is filled and the old one is retired until
  // Flush.
  if (copy.texture && !pending_) {
    LoadTexture(*surface, key, copy.texture.get());
  } else {
    auto fresh = std::make_unique<raster::Texture>();
    if (LoadTexture(*surface, key, fresh.get())) {
      Retire(std::move(copy.texture));
      copy.texture = std::move(fresh);
    }
  }
  copy.changes = changes;
  copy.key = key;
  // One the rasterizer cannot take (too large) is bound all the same, and reads as white.
  static const raster::Texture unusable;
  return copy.texture ? copy.texture.get() : &unusable;
}

void Device::PrepareState() {
  // Looked up on every draw, ahead of the dirty test, because a program can change a texture's
  // pixels or colour key without calling the device. That is also why SetTexture need not mark the
  // state dirty.
  state_.stage0.texture = textures_[0] ? TextureFor(textures_[0]) : nullptr;
  if (!stateDirty_) return;
  stateDirty_ = false;
  const auto& r = renderStates_;
  state_.zEnable = D3DZBUFFERTYPE(r[D3DRENDERSTATE_ZENABLE]);
  state_.zWriteEnable = r[D3DRENDERSTATE_ZWRITEENABLE] != 0;
  state_.zFunc = D3DCMPFUNC(r[D3DRENDERSTATE_ZFUNC]);
  state_.fillMode = D3DFILLMODE(r[D3DRENDERSTATE_FILLMODE]);
  state_.shadeMode = D3DSHADEMODE(r[D3DRENDERSTATE_SHADEMODE]);
  state_.cullMode = D3DCULL(r[D3DRENDERSTATE_CULLMODE]);
  state_.alphaBlendEnable = r[D3DRENDERSTATE_ALPHABLENDENABLE] != 0;
  state_.srcBlend = D3DBLEND(r[D3DRENDERSTATE_SRCBLEND]);
  state_.destBlend = D3DBLEND(r[D3DRENDERSTATE_DESTBLEND]);
  state_.alphaTestEnable = r[D3DRENDERSTATE_ALPHATESTENABLE] != 0;
  state_.alphaFunc = D3DCMPFUNC(r[D3DRENDERSTATE_ALPHAFUNC]);
  state_.alphaRef = r[D3DRENDERSTATE_ALPHAREF];
  state_.ditherEnable = r[D3DRENDERSTATE_DITHERENABLE] != 0;
  state_.specularEnable = r[D3DRENDERSTATE_SPECULARENABLE] != 0;
  state_.texturePerspective = r[D3DRENDERSTATE_TEXTUREPERSPECTIVE] != 0;
  state_.colorKeyEnable = r[D3DRENDERSTATE_COLORKEYENABLE] != 0;
  // The rasterizer is given stage 0 alone. States of later stages are stored and can be read back,
  // but do not reach it.
  const auto& s = stageStates_[0];
  state_.stage0.colorOp = D3DTEXTUREOP(s[D3DTSS_COLOROP]);
  state_.stage0.colorArg1 = s[D3DTSS_COLORARG1];
  state_.stage0.colorArg2 = s[D3DTSS_COLORARG2];
  state_.stage0.alphaOp = D3DTEXTUREOP(s[D3DTSS_ALPHAOP]);
  state_.stage0.alphaArg1 = s[D3DTSS_ALPHAARG1];
  state_.stage0.alphaArg2 = s[D3DTSS_ALPHAARG2];
  state_.stage0.magFilter = D3DTEXTUREMAGFILTER(s[D3DTSS_MAGFILTER]);
  state_.stage0.minFilter = D3DTEXTUREMINFILTER(s[D3DTSS_MINFILTER]);
  state_.stage0.addressU = D3DTEXTUREADDRESS(s[D3DTSS_ADDRESSU]);
  state_.stage0.addressV = D3DTEXTUREADDRESS(s[D3DTSS_ADDRESSV]);
  state_.viewport = viewport_;
}

// --- Description and formats -----------------------------------------------------------------

HRESULT Device::GetCaps(LPD3DDEVICEDESC7 desc) {
  if (!desc) return DDERR_INVALIDPARAMS;
  *desc = info_.desc;
  return D3D_OK;
}

HRESULT Device::EnumTextureFormats(LPD3DENUMPIXELFORMATSCALLBACK callback, LPVOID context) {
  if (!callback) return DDERR_INVALIDPARAMS;
  // The callback gets entries of a list made for this call, so whatever it writes into one does
  // not affect later calls. Stopping early still counts as success.
  for (DDPIXELFORMAT& format : TextureFormats())
    if (callback(&format, context) == D3DENUMRET_CANCEL) break;
  return D3D_OK;
}

HRESULT Device::GetDirect3D(LPDIRECT3D7* d3d) {
  if (!d3d) return DDERR_INVALIDPARAMS;
  owner_->AddRef();
  *d3d = owner_;
  return D3D_OK;
}

// --- Target and scene ------------------------------------------------------------------------

HRESULT Device::SetRenderTarget(LPDIRECTDRAWSURFACE7 target, DWORD) {
  if (!target) return DDERR_INVALIDPARAMS;
  ddraw::Surface* surface = ddraw::FindSurface(target);
  if (!surface) return DDERR_INVALIDOBJECT;
  // Checked before the old target is given up, so a refused surface leaves the device drawing
  // where it did.
  if (HRESULT hr = CheckTarget(surface); FAILED(hr)) return hr;
  surface->AddRef();  // the old target may be the new one
  ReleaseTarget();
  BindTarget(surface);
  surface->Release();
  return D3D_OK;
}

HRESULT Device::GetRenderTarget(LPDIRECTDRAWSURFACE7* target) {
  if (!target) return DDERR_INVALIDPARAMS;
  target_->AddRef();
  *target = target_;
  return D3D_OK;
}

HRESULT Device::BeginScene() {
  if (inScene_) return D3DERR_SCENE_IN_SCENE;
  if (target_->Lost() || (depth_ && depth_->Lost())) return DDERR_SURFACELOST;
  inScene_ = true;
  return D3D_OK;
}

HRESULT Device::EndScene() {
  if (!inScene_) return D3DERR_SCENE_NOT_IN_SCENE;
  inScene_ = false;
  // Work collected during the scene reaches the surface here at the latest.
  Flush();
  return D3D_OK;
}

HRESULT Device::Clear(DWORD count, LPD3DRECT rects, DWORD flags, D3DCOLOR color, D3DVALUE z, DWORD) {
  constexpr DWORD kKnown = D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER | D3DCLEAR_STENCIL;
  // Rectangles may be missing only when the count is 0. No flags at all, or an unknown one, is
  // refused too.
  if (flags == 0 || (flags & ~kKnown) || (count && !rects)) return DDERR_INVALIDPARAMS;
  if ((flags & D3DCLEAR_ZBUFFER) && !depth_) return D3DERR_ZBUFFER_NOTPRESENT;
  // No Z buffer here has stencil bits, so a clear that asks for stencil fails as a whole, even
  // when it also names the target or the Z buffer.
  if (flags & D3DCLEAR_STENCIL) return D3DERR_STENCILBUFFER_NOTPRESENT;
  if (HRESULT hr = Ready(); FAILED(hr)) return hr;
  raster_.Clear(flags, count, rects, viewport_, color, z);
  pending_ = true;
  return D3D_OK;
}

// --- Transforms and viewport -----------------------------------------------------------------

D3DMATRIX* Device::Matrix(D3DTRANSFORMSTATETYPE type) {
  // Accepts world, view, projection and the eight texture matrices. Any other number gives null,
  // which the three callers turn into DDERR_INVALIDPARAMS, so matrices_ is not indexed with an
  // unchecked value.
  const bool known = type == D3DTRANSFORMSTATE_WORLD || type == D3DTRANSFORMSTATE_VIEW ||
                     type == D3DTRANSFORMSTATE_PROJECTION ||
                     (type >= D3DTRANSFORMSTATE_TEXTURE0 && type <= D3DTRANSFORMSTATE_TEXTURE7);
  return known ? &matrices_[type] : nullptr;
}

HRESULT Device::SetTransform(D3DTRANSFORMSTATETYPE type, LPD3DMATRIX matrix) {
  D3DMATRIX* slot = Matrix(type);
  if (!slot || !matrix) return DDERR_INVALIDPARAMS;
  *slot = *matrix;
  // Lighting is set up with the view matrix, so only a change of that one makes it stale. World
  // and projection are read anew by each draw.
  lightingDirty_ = lightingDirty_ || type == D3DTRANSFORMSTATE_VIEW;
  return D3D_OK;
}

HRESULT Device::GetTransform(D3DTRANSFORMSTATETYPE type, LPD3DMATRIX matrix) {
  D3DMATRIX* slot = Matrix(type);
  if (!slot || !matrix) return DDERR_INVALIDPARAMS;
  *matrix = *slot;
  return D3D_OK;
}

// The given matrix times the current one.
HRESULT Device::MultiplyTransform(D3DTRANSFORMSTATETYPE type, LPD3DMATRIX matrix) {
  D3DMATRIX* slot = Matrix(type);
  if (!slot || !matrix) return DDERR_INVALIDPARAMS;
  *slot = Multiply(*matrix, *slot);
  lightingDirty_ = lightingDirty_ || type == D3DTRANSFORMSTATE_VIEW;
  return D3D_OK;
}

HRESULT Device::SetViewport(LPD3DVIEWPORT7 viewport) {
  if (!viewport) return DDERR_INVALIDPARAMS;
  const ddraw::PixelView v = target_->View();
  const D3DVIEWPORT7& p = *viewport;
  // Added in 64 bits so the sum cannot wrap: dwX 0xFFFFFFFF with width 2 would come to 1 in 32
  // bits and pass, but here it is 4294967297 and is refused.
  if (uint64_t(p.dwX) + p.dwWidth > uint64_t(v.width) || uint64_t(p.dwY) + p.dwHeight > uint64_t(v.height))
    return DDERR_INVALIDPARAMS;
  // Written as a negated range test so that a NaN, for which every comparison is false, is refused
  // as well. The order of the two depths is not checked.
  if (!(p.dvMinZ >= 0.0f && p.dvMinZ <= 1.0f && p.dvMaxZ >= 0.0f && p.dvMaxZ <= 1.0f))
    return DDERR_INVALIDPARAMS;
  viewport_ = p;
  stateDirty_ = true;
  return D3D_OK;
}

HRESULT Device::GetViewport(LPD3DVIEWPORT7 viewport) {
  if (!viewport) return DDERR_INVALIDPARAMS;
  *viewport = viewport_;
  return D3D_OK;
}

// --- Material and lights ---------------------------------------------------------------------

// The enabled lights, the material and the lighting states, as the next draw lights with them.
void Device::PrepareLighting() {
  // Reached only from draws of untransformed vertices with lighting on. Until such a draw comes
  // the flag stays set, so many changes to lights, material and states cost one setup.
  if (!lightingDirty_) return;
  lightingDirty_ = false;
  std::vector<D3DLIGHT7> enabled;
  for (const auto& [index, slot] : lights_)
    if (slot.enabled) enabled.push_back(slot.light);
  const auto& r = renderStates_;
  LightingStates states;
  states.ambient = r[D3DRENDERSTATE_AMBIENT];
  states.specular = r[D3DRENDERSTATE_SPECULARENABLE] != 0;
  states.localViewer = r[D3DRENDERSTATE_LOCALVIEWER] != 0;
  states.normalizeNormals = r[D3DRENDERSTATE_NORMALIZENORMALS] != 0;
  states.colorVertex = r[D3DRENDERSTATE_COLORVERTEX] != 0;
  states.diffuseSource = D3DMATERIALCOLORSOURCE(r[D3DRENDERSTATE_DIFFUSEMATERIALSOURCE]);
  states.specularSource = D3DMATERIALCOLORSOURCE(r[D3DRENDERSTATE_SPECULARMATERIALSOURCE]);
  states.ambientSource = D3DMATERIALCOLORSOURCE(r[D3DRENDERSTATE_AMBIENTMATERIALSOURCE]);
  states.emissiveSource = D3DMATERIALCOLORSOURCE(r[D3DRENDERSTATE_EMISSIVEMATERIALSOURCE]);
  lighting_.Setup(enabled, matrices_[D3DTRANSFORMSTATE_VIEW], material_, states);
}

HRESULT Device::SetMaterial(LPD3DMATERIAL7 material) {
  if (!material) return DDERR_INVALIDPARAMS;
  material_ = *material;
  lightingDirty_ = true;
  return D3D_OK;
}

HRESULT Device::GetMaterial(LPD3DMATERIAL7 material) {
  if (!material) return DDERR_INVALIDPARAMS;
  *material = material_;
  return D3D_OK;
}

HRESULT Device::SetLight(DWORD index, LPD3DLIGHT7 light) {
  if (!light) return DDERR_INVALIDPARAMS;
  if (light->dltType != D3DLIGHT_POINT && light->dltType != D3DLIGHT_SPOT &&
      light->dltType != D3DLIGHT_DIRECTIONAL)
    return DDERR_INVALIDPARAMS;
  // Creates the light when the index is new and otherwise replaces only its description; the
  // enabled flag of an existing light is kept.
  lights_[index].light = *light;
  lightingDirty_ = true;
  return D3D_OK;
}

HRESULT Device::GetLight(DWORD index, LPD3DLIGHT7 light) {
  if (!light) return DDERR_INVALIDPARAMS;
  // Uses find rather than the index operator, so asking about an unknown light does not create it.
  auto it = lights_.find(index);
  if (it == lights_.end()) return DDERR_INVALIDPARAMS;
  *light = it->second.light;
  return D3D_OK;
}

// A light never set is made the default one: white, directional, shining along +z.
HRESULT Device::LightEnable(DWORD index, BOOL enable) {
  // Leaves an existing light's settings alone and makes a new entry only for an unknown index.
  // Disabling an unknown light creates it too, so GetLight on that index succeeds afterwards.
  auto [it, made] = lights_.try_emplace(index);
  if (made) {
    it->second.light.dltType = D3DLIGHT_DIRECTIONAL;
    it->second.light.dcvDiffuse.r = it->second.light.dcvDiffuse.g = it->second.light.dcvDiffuse.b = 1.0f;
    it->second.light.dvDirection.z = 1.0f;
  }
  it->second.enabled = enable != FALSE;
  lightingDirty_ = true;
  return D3D_OK;
}

HRESULT Device::GetLightEnable(DWORD index, BOOL* enable) {
  if (!enable) return DDERR_INVALIDPARAMS;
  auto it = lights_.find(index);
  if (it == lights_.end()) return DDERR_INVALIDPARAMS;
  *enable = it->second.enabled ? TRUE : FALSE;
  return D3D_OK;
}

// No user clip planes on this device (wMaxUserClipPlanes is 0).
HRESULT Device::SetClipPlane(DWORD, D3DVALUE*) {
  return DDERR_INVALIDPARAMS;
}
HRESULT Device::GetClipPlane(DWORD, D3DVALUE*) {
  return DDERR_INVALIDPARAMS;
}

// --- States ----------------------------------------------------------------------------------

HRESULT Device::SetRenderState(D3DRENDERSTATETYPE state, DWORD value) {
  // Tested before the state is logged or stored, so a refused call leaves no trace.
  if (!ValidRenderState(state)) return DDERR_INVALIDPARAMS;
  Log("SetRenderState", 0, state, value);
  renderStates_[state] = value;
  // Some render states feed the rasterizer, some the lighting and D3DRENDERSTATE_SPECULARENABLE
  // both, so both are marked without sorting out which one changed.
  stateDirty_ = lightingDirty_ = true;
  return D3D_OK;
}

HRESULT Device::GetRenderState(D3DRENDERSTATETYPE state, LPDWORD value) {
  if (!value || !ValidRenderState(state)) return DDERR_INVALIDPARAMS;
  *value = renderStates_[state];
  return D3D_OK;
}

HRESULT Device::SetTextureStageState(DWORD stage, D3DTEXTURESTAGESTATETYPE state, DWORD value) {
  // States start at D3DTSS_COLOROP, which is 1, so 0 is refused at the low end and kStageStates
  // bounds the array at the high end.
  if (stage >= kStages || state < D3DTSS_COLOROP || DWORD(state) >= kStageStates) return DDERR_INVALIDPARAMS;
  Log("SetTextureStageState", stage, state, value);
  stageStates_[stage][state] = value;
  // The single address state sets both directions, and PrepareState reads only U and V. A later
  // change of U alone leaves the value read back for D3DTSS_ADDRESS as it was.
  if (state == D3DTSS_ADDRESS)
    stageStates_[stage][D3DTSS_ADDRESSU] = stageStates_[stage][D3DTSS_ADDRESSV] = value;
  stateDirty_ = true;
  return D3D_OK;
}

HRESULT Device::GetTextureStageState(DWORD stage, D3DTEXTURESTAGESTATETYPE state, LPDWORD value) {
  if (!value || stage >= kStages || state < D3DTSS_COLOROP || DWORD(state) >= kStageStates)
    return DDERR_INVALIDPARAMS;
  *value = stageStates_[stage][state];
  return D3D_OK;
}

// One stage, the operations and arguments the rasterizer has, point or linear filters.
HRESULT Device::ValidateDevice(LPDWORD passes) {
  // Tests the stored stage states in a fixed order and reports the first one the device cannot do.
  // The defaults pass: modulate of texture and current, alpha from the texture, stage 1 disabled,
  // point filters. *passes is written only on success.
  if (!passes) return DDERR_INVALIDPARAMS;
  const auto& s = stageStates_[0];
  auto opOk = [](DWORD op) {
    return op == D3DTOP_DISABLE || op == D3DTOP_SELECTARG1 || op == D3DTOP_SELECTARG2 ||
           op == D3DTOP_MODULATE || op == D3DTOP_MODULATE2X || op == D3DTOP_ADD;
  };
  auto argOk = [](DWORD arg) {
    const DWORD selector = arg & D3DTA_SELECTMASK;
    // A modifier bit beside the selector is refused, so D3DTA_TEXTURE | D3DTA_COMPLEMENT fails
    // although D3DTA_TEXTURE alone is fine. So are selectors other than the three named, such as
    // the texture factor.
    return (arg & ~D3DTA_SELECTMASK) == 0 &&
           (selector == D3DTA_DIFFUSE || selector == D3DTA_CURRENT || selector == D3DTA_TEXTURE);
  };
  // The arguments an operation reads.
  auto argsOk = [&](DWORD op, DWORD arg1, DWORD arg2) {
    // Arguments that the operation does not read may hold anything, so a leftover value in one of
    // them does not fail the check.
    if (op == D3DTOP_DISABLE) return true;
    if (op == D3DTOP_SELECTARG1) return argOk(arg1);
    if (op == D3DTOP_SELECTARG2) return argOk(arg2);
    return argOk(arg1) && argOk(arg2);
  };
  if (!opOk(s[D3DTSS_COLOROP])) return D3DERR_UNSUPPORTEDCOLOROPERATION;
  if (!argsOk(s[D3DTSS_COLOROP], s[D3DTSS_COLORARG1], s[D3DTSS_COLORARG2])) return D3DERR_UNSUPPORTEDCOLORARG;
  // A disabled colour operation switches the whole stage off, so its alpha settings no longer
  // matter.
  if (s[D3DTSS_COLOROP] != D3DTOP_DISABLE) {
    if (!opOk(s[D3DTSS_ALPHAOP])) return D3DERR_UNSUPPORTEDALPHAOPERATION;
    if (!argsOk(s[D3DTSS_ALPHAOP], s[D3DTSS_ALPHAARG1], s[D3DTSS_ALPHAARG2]))
      return D3DERR_UNSUPPORTEDALPHAARG;
  }
  if (stageStates_[1][D3DTSS_COLOROP] != D3DTOP_DISABLE) return D3DERR_TOOMANYOPERATIONS;
  const DWORD mag = s[D3DTSS_MAGFILTER], min = s[D3DTSS_MINFILTER];
  if ((mag != D3DTFG_POINT && mag != D3DTFG_LINEAR) || (min != D3DTFN_POINT && min != D3DTFN_LINEAR))
    return D3DERR_UNSUPPORTEDTEXTUREFILTER;
  *passes = 1;
  return D3D_OK;
}

// State blocks, clip status and sphere visibility are not part of this device.
HRESULT Device::BeginStateBlock() {
  return DDERR_UNSUPPORTED;
}
HRESULT Device::EndStateBlock(LPDWORD) {
  return DDERR_UNSUPPORTED;
}
HRESULT Device::ApplyStateBlock(DWORD) {
  return DDERR_UNSUPPORTED;
}
HRESULT Device::CaptureStateBlock(DWORD) {
  return DDERR_UNSUPPORTED;
}
HRESULT Device::DeleteStateBlock(DWORD) {
  return DDERR_UNSUPPORTED;
}
HRESULT Device::CreateStateBlock(D3DSTATEBLOCKTYPE, LPDWORD) {
  return DDERR_UNSUPPORTED;
}
HRESULT Device::SetClipStatus(LPD3DCLIPSTATUS) {
  return DDERR_UNSUPPORTED;
}
HRESULT Device::GetClipStatus(LPD3DCLIPSTATUS) {
  return DDERR_UNSUPPORTED;
}
HRESULT Device::ComputeSphereVisibility(LPD3DVECTOR, LPD3DVALUE, DWORD, DWORD, LPDWORD) {
  return DDERR_UNSUPPORTED;
}

// The device answers no information queries.
HRESULT Device::GetInfo(DWORD, LPVOID, DWORD) {
  return S_FALSE;
}

// --- Textures --------------------------------------------------------------------------------

HRESULT Device::SetTexture(DWORD stage, LPDIRECTDRAWSURFACE7 texture) {
  if (stage >= kStages) return DDERR_INVALIDPARAMS;
  ddraw::Surface* surface = nullptr;
  if (texture) {
    surface = ddraw::FindSurface(texture);
    if (!surface) return DDERR_INVALIDOBJECT;
    if (!(surface->Caps().dwCaps & DDSCAPS_TEXTURE)) return DDERR_INVALIDPARAMS;
    // The new texture is referenced before the old one is released below. Setting the texture that
    // is already bound could otherwise drop its last reference. A null texture simply empties the
    // stage.
    surface->AddRef();
  }
  Log("SetTexture", stage, 0, 0, texture);
  ddraw::Surface* old = textures_[stage];
  textures_[stage] = surface;
  if (old) old->Release();
  return D3D_OK;
}

HRESULT Device::GetTexture(DWORD stage, LPDIRECTDRAWSURFACE7* texture) {
  if (!texture || stage >= kStages) return DDERR_INVALIDPARAMS;
  *texture = textures_[stage];
  // The caller gets a reference of its own; an empty stage succeeds with a null pointer.
  if (*texture) (*texture)->AddRef();
  return D3D_OK;
}

HRESULT Device::PreLoad(LPDIRECTDRAWSURFACE7 texture) {
  if (!texture) return DDERR_INVALIDPARAMS;
  ddraw::Surface* surface = ddraw::FindSurface(texture);
  if (!surface) return DDERR_INVALIDOBJECT;
  if (!(surface->Caps().dwCaps & DDSCAPS_TEXTURE)) return DDERR_INVALIDPARAMS;
  // Makes or refreshes the copy now, so that a later draw finds it ready if the surface does not
  // change in between. The texture need not be bound to a stage.
  TextureFor(surface);
  return D3D_OK;
}

// A copy of one texture's pixels into another of the same format.
HRESULT Device::Load(LPDIRECTDRAWSURFACE7 dst, LPPOINT dstPoint, LPDIRECTDRAWSURFACE7 src, LPRECT srcRect,
                     DWORD flags) {
  if (!dst || !src || flags) return DDERR_INVALIDPARAMS;
  ddraw::Surface* to = ddraw::FindSurface(dst);
  ddraw::Surface* from = ddraw::FindSurface(src);
  if (!to || !from) return DDERR_INVALIDOBJECT;
  if (!(to->Caps().dwCaps & DDSCAPS_TEXTURE) || !(from->Caps().dwCaps & DDSCAPS_TEXTURE) ||
      to->View().format != from->View().format)
    return DDERR_INVALIDPARAMS;
  const POINT at = dstPoint ? *dstPoint : POINT{0, 0};
  // Refused before the casts below, where -1 would become 4294967295.
  if (at.x < 0 || at.y < 0) return DDERR_INVALIDPARAMS;
  return to->BltFast(DWORD(at.x), DWORD(at.y), from, srcRect, DDBLTFAST_WAIT);
}

// --- Draws -----------------------------------------------------------------------------------

HRESULT Device::Draw(const char* method, D3DPRIMITIVETYPE type, const VertexStreams& vertices, DWORD count,
                     const WORD* indices, DWORD indexCount) {
  // All draws with something to draw end here, with type, format, counts and pointers already
  // checked by the three Draw functions further down. Ready comes first because it may refill the
  // shadow the rasterizer draws into.
  if (HRESULT hr = Ready(); FAILED(hr)) return hr;
  Log(method, 0, 0, type, nullptr, count, indexCount);
  PrepareState();
  Prepared p;
  // Transformed vertices are already in screen coordinates, so the matrices, the lighting and the
  // viewport are left out for them.
  if (vertices.transformed) {
    p = pipeline_.Transformed(vertices, type, count, indices, indexCount);
  } else {
    const D3DMATRIX& view = matrices_[D3DTRANSFORMSTATE_VIEW];
    VertexProcessing processing;
    // World comes before view in the product. It is worked out on each draw, so changes to the
    // world matrix need no dirty flag.
    processing.worldView = Multiply(matrices_[D3DTRANSFORMSTATE_WORLD], view);
    processing.projection = matrices_[D3DTRANSFORMSTATE_PROJECTION];
    if (renderStates_[D3DRENDERSTATE_LIGHTING]) {
      PrepareLighting();
      processing.lighting = &lighting_;
    }
    const bool flat = renderStates_[D3DRENDERSTATE_SHADEMODE] == D3DSHADE_FLAT;
    p = pipeline_.Untransformed(vertices, type, count, indices, indexCount, processing, viewport_, flat);
  }
  // The pipeline may leave nothing to draw. The rasterizer is then not called, and pending_ keeps
  // its value, so no needless flush follows.
  if (p.vertexCount) {
    raster_.Draw(state_, p.type, p.vertices, p.vertexCount, p.indices, p.indexCount);
    pending_ = true;
  }
  return D3D_OK;
}

// A draw of no vertices, or of no indices, succeeds and draws nothing, whatever its pointers.
HRESULT Device::DrawFromMemory(const char* method, D3DPRIMITIVETYPE type, DWORD fvf, const void* vertices,
                               DWORD count, const WORD* indices, DWORD indexCount, bool indexed) {
  // Type and format are checked even for an empty draw, so a bad one fails whatever the counts
  // are. The pointers are looked at only after the empty case has returned.
  if (!ValidPrimitive(type)) return D3DERR_INVALIDPRIMITIVETYPE;
  if (VertexSize(fvf) == 0) return D3DERR_INVALIDVERTEXFORMAT;
  if (count == 0 || (indexed && indexCount == 0)) {
    Log(method, 0, 0, type, nullptr, count, indexCount);
    return D3D_OK;
  }
  // The limit is 65535 vertices; indices are 16 bits wide.
  if (!vertices || count > D3DMAXNUMVERTICES || (indexed && !indices)) return DDERR_INVALIDPARAMS;
  const VertexStreams streams = Interleaved(fvf, vertices, TexSet(stageStates_[0]));
  return Draw(method, type, streams, count, indexed ? indices : nullptr, indexed ? indexCount : 0);
}

HRESULT Device::DrawStrided(const char* method, D3DPRIMITIVETYPE type, DWORD fvf,
                            const D3DDRAWPRIMITIVESTRIDEDDATA* data, DWORD count, const WORD* indices,
                            DWORD indexCount, bool indexed) {
  if (!ValidPrimitive(type)) return D3DERR_INVALIDPRIMITIVETYPE;
  if (VertexSize(fvf) == 0) return D3DERR_INVALIDVERTEXFORMAT;
  if (count == 0 || (indexed && indexCount == 0)) {
    Log(method, 0, 0, type, nullptr, count, indexCount);
    return D3D_OK;
  }
  VertexStreams streams;
  // The order of the tests matters: data is checked for null before it is dereferenced, and
  // Strided fills the streams that Draw then uses.
  if (!data || !Strided(fvf, *data, TexSet(stageStates_[0]), &streams) || count > D3DMAXNUMVERTICES ||
      (indexed && !indices))
    return DDERR_INVALIDPARAMS;
  return Draw(method, type, streams, count, indexed ? indices : nullptr, indexed ? indexCount : 0);
}

// Indices count from the start vertex.
HRESULT Device::DrawFromBuffer(const char* method, D3DPRIMITIVETYPE type, IDirect3DVertexBuffer7* buffer,
                               DWORD start, DWORD count, const WORD* indices, DWORD indexCount, bool indexed) {
  if (!ValidPrimitive(type)) return D3DERR_INVALIDPRIMITIVETYPE;
  if (!buffer) return DDERR_INVALIDPARAMS;
  VertexBuffer* vb = VertexBuffer::Find(buffer);
  if (!vb) return DDERR_INVALIDOBJECT;
  // A locked buffer may be in the middle of being written by the program, so it is refused, even
  // for an empty draw.
  if (vb->Locked()) return D3DERR_VERTEXBUFFERLOCKED;
  // Summed in 64 bits so a large start cannot wrap round. In a buffer of 100 vertices, start 90
  // takes a count of 10 but not 11. An empty draw has to pass this too: start 101 with count 0 is
  // refused.
  if (uint64_t(start) + count > vb->Count()) return DDERR_INVALIDPARAMS;
  if (count == 0 || (indexed && indexCount == 0)) {
    Log(method, 0, 0, type, nullptr, count, indexCount);
    return D3D_OK;
  }
  if (indexed && !indices) return DDERR_INVALIDPARAMS;
  // The data pointer is moved on by start vertices, so index 0 means vertex start: with start 90
  // and a stride of 32 the streams begin 2880 bytes in.
  const VertexStreams streams =
      Interleaved(vb->Fvf(), vb->Data() + size_t(start) * vb->Stride(), TexSet(stageStates_[0]));
  return Draw(method, type, streams, count, indexed ? indices : nullptr, indexed ? indexCount : 0);
}

HRESULT Device::DrawPrimitive(D3DPRIMITIVETYPE type, DWORD fvf, LPVOID vertices, DWORD count, DWORD) {
  // The last argument tells a draw without indices from an indexed one whose index count is 0; the
  // first draws its vertices in order, the second draws nothing.
  return DrawFromMemory("DrawPrimitive", type, fvf, vertices, count, nullptr, 0, false);
}

HRESULT Device::DrawIndexedPrimitive(D3DPRIMITIVETYPE type, DWORD fvf, LPVOID vertices, DWORD count,
                                     LPWORD indices, DWORD indexCount, DWORD) {
  return DrawFromMemory("DrawIndexedPrimitive", type, fvf, vertices, count, indices, indexCount, true);
}

HRESULT Device::DrawPrimitiveStrided(D3DPRIMITIVETYPE type, DWORD fvf, LPD3DDRAWPRIMITIVESTRIDEDDATA data,
                                     DWORD count, DWORD) {
  return DrawStrided("DrawPrimitiveStrided", type, fvf, data, count, nullptr, 0, false);
}

HRESULT Device::DrawIndexedPrimitiveStrided(D3DPRIMITIVETYPE type, DWORD fvf,
                                            LPD3DDRAWPRIMITIVESTRIDEDDATA data, DWORD count, LPWORD indices,
                                            DWORD indexCount, DWORD) {
  return DrawStrided("DrawIndexedPrimitiveStrided", type, fvf, data, count, indices, indexCount, true);
}

HRESULT Device::DrawPrimitiveVB(D3DPRIMITIVETYPE type, LPDIRECT3DVERTEXBUFFER7 buffer, DWORD start,
                                DWORD count, DWORD) {
  return DrawFromBuffer("DrawPrimitiveVB", type, buffer, start, count, nullptr, 0, false);
}

HRESULT Device::DrawIndexedPrimitiveVB(D3DPRIMITIVETYPE type, LPDIRECT3DVERTEXBUFFER7 buffer, DWORD start,
                                       DWORD count, LPWORD indices, DWORD indexCount, DWORD) {
  return DrawFromBuffer("DrawIndexedPrimitiveVB", type, buffer, start, count, indices, indexCount, true);
}

// --- What DirectDraw tells the devices -------------------------------------------------------

void FinishDrawing(const ddraw::Surface* surface) {
  // Flushes only devices with queued work for this surface, so that its pixels are up to date on
  // return; the others keep collecting.
  for (Device* device : Devices())
    if (device->DrawsInto(surface)) device->Flush();
}

void ForgetSurface(const ddraw::Surface* surface) {
  // Every device is asked, since each keeps texture copies of its own.
  for (Device* device : Devices()) device->Forget(surface);
}

void EvictTextures(const Direct3D* owner) {
  // Only this owner's devices drop their copies. The surfaces stay bound, and the next draw reads
  // their pixels again.
  for (Device* device : Devices())
    if (device->Owner() == owner) device->ForgetAllTextures();
}

void SetAllDeviceThreads(int count) {
  // Reaches the devices that exist now; one made later takes its count from RasterizerThreads in
  // its constructor.
  for (Device* device : Devices()) device->SetThreads(count);
}

}  // namespace d3d
