// raster.h -- the rasterizer the software Direct3D device drives: triangles, lines and points from
// screen-space vertices into colour memory and a 16-bit depth buffer, by Direct3D 7 rules.
//
// Draws and clears are queued and run at Flush, spread over a pool of worker threads by bands of rows.
// Until Flush returns, the target, the depth buffer and every texture a queued draw uses must
// stay alive and unchanged; whoever touches that memory (a lock, a blit, a reload) flushes first.
#pragma once

#include <d3dtypes.h>

#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

namespace raster {

// Pixel layouts of targets and textures, named as DirectDraw names them (high bit first).
enum class Format { R5G6B5, X1R5G5B5, A1R5G5B5, A4R4G4B4, X8R8G8B8, A8R8G8B8 };
int BytesPerPixel(Format format);

// Colour memory: R5G6B5, X1R5G5B5 or X8R8G8B8, rows `pitch` bytes apart.
struct ColorBuffer {
  void* bits = nullptr;
  int pitch = 0;
  int width = 0;
  int height = 0;
  Format format = Format::R5G6B5;
};

// 16-bit depth memory: 0 is nearest, 0xFFFF farthest.
struct DepthBuffer {
  void* bits = nullptr;
  int pitch = 0;
  int width = 0;
  int height = 0;
};

// A texture as the rasterizer samples it: a converted copy of the image, so the source may
// change or go away once Load returns. Any size from 1 x 1 to 4096 x 4096.
class Texture {
 public:
  // False (and the texture unchanged) for an unusable size, pitch or pointer. Texels whose raw
  // value matches `key` (in the bits the format uses) are the keyed ones.
  bool Load(const void* bits, int pitch, int width, int height, Format format,
            std::optional<uint32_t> key = std::nullopt);
  int Width() const { return width_; }
  int Height() const { return height_; }
  // Every texel's alpha is 255 (always so for formats without alpha).
  bool Opaque() const { return opaque_; }
  // Some texel matched the colour key.
  bool Keyed() const { return !keys_.empty(); }
  // A8R8G8B8 texels with one extra column and row past the far edges, filled as the addressing
  // modes say (the first column and row when wrapping, the last when clamping), so a bilinear
  // footprint never needs a second address calculation. Rows are Width() + 1 texels apart. In the
  // keyed form, keyed texels are transparent black. Made on first use, so a texture serves one
  // thread at a time.
  const uint32_t* Texels(bool clampU, bool clampV, bool keyed = false) const;
  // Laid out as Texels: 255 for a keyed texel, 0 for the others. Only for a keyed texture.
  const uint8_t* Keys(bool clampU, bool clampV) const;

 private:
  int width_ = 0;
  int height_ = 0;
  bool opaque_ = false;
  std::vector<uint8_t> keys_;  // per texel; empty when no texel is keyed
  mutable std::vector<uint32_t> padded_[2][2][2];
  mutable std::vector<uint8_t> paddedKeys_[2][2];
};

// Texture stage 0, a single-level texture. Operations: D3DTOP_DISABLE, SELECTARG1, SELECTARG2,
// MODULATE, MODULATE2X and ADD (others act as MODULATE). Arguments: D3DTA_TEXTURE, D3DTA_DIFFUSE
// and D3DTA_CURRENT (the diffuse colour at stage 0); other selectors read as D3DTA_DIFFUSE and
// the modifier flags are ignored. Filters other than point filter bilinearly; addressing other
// than D3DTADDRESS_CLAMP wraps.
struct TextureStage {
  // None: an operation that reads the texture gives the diffuse colour or alpha instead. One
  // that cannot be sampled (empty) reads as opaque white.
  const Texture* texture = nullptr;
  D3DTEXTUREOP colorOp = D3DTOP_MODULATE;
  DWORD colorArg1 = D3DTA_TEXTURE;
  DWORD colorArg2 = D3DTA_CURRENT;
  D3DTEXTUREOP alphaOp = D3DTOP_SELECTARG1;
  DWORD alphaArg1 = D3DTA_TEXTURE;
  DWORD alphaArg2 = D3DTA_CURRENT;
  D3DTEXTUREMAGFILTER magFilter = D3DTFG_POINT;
  D3DTEXTUREMINFILTER minFilter = D3DTFN_POINT;
  D3DTEXTUREADDRESS addressU = D3DTADDRESS_WRAP;
  D3DTEXTUREADDRESS addressV = D3DTADDRESS_WRAP;

  bool operator==(const TextureStage&) const = default;
};

// The render states the rasterizer honours, with Direct3D 7's defaults. Values outside an
// enumeration act as its default.
struct RenderState {
  D3DZBUFFERTYPE zEnable = D3DZB_TRUE;  // D3DZB_USEW acts as D3DZB_TRUE
  BOOL zWriteEnable = TRUE;
  D3DCMPFUNC zFunc = D3DCMP_LESSEQUAL;
  D3DFILLMODE fillMode = D3DFILL_SOLID;
  D3DSHADEMODE shadeMode = D3DSHADE_GOURAUD;  // D3DSHADE_PHONG acts as Gouraud
  D3DCULL cullMode = D3DCULL_CCW;
  BOOL alphaBlendEnable = FALSE;
  D3DBLEND srcBlend = D3DBLEND_ONE;
  D3DBLEND destBlend = D3DBLEND_ZERO;
  BOOL alphaTestEnable = FALSE;
  D3DCMPFUNC alphaFunc = D3DCMP_ALWAYS;
  DWORD alphaRef = 0;
  BOOL ditherEnable = FALSE;
  BOOL specularEnable = FALSE;
  BOOL texturePerspective = TRUE;
  // Pixels where keyed texels of stage 0's texture weigh half or more are not drawn.
  BOOL colorKeyEnable = FALSE;
  TextureStage stage0;
  // Drawing and clearing stay inside the viewport and the target.
  D3DVIEWPORT7 viewport = {0, 0, 0xFFFFFFFF, 0xFFFFFFFF, 0.0f, 1.0f};

  bool operator==(const RenderState&) const;
};

namespace detail {
struct Shader;
struct Prim;
class Workers;
}  // namespace detail

class Rasterizer {
 public:
  Rasterizer();
  ~Rasterizer();
  Rasterizer(const Rasterizer&) = delete;
  Rasterizer& operator=(const Rasterizer&) = delete;

  // Threads that share the rows at Flush, the caller's included: 1 runs everything on the
  // caller's thread, 0 takes one per CPU the process may run on.
  void SetThreads(int count);
  int Threads() const;

  // Flushes, then draws into these from now on. No depth buffer: the Z states are ignored.
  // False (and nothing drawn until a good target is set) for memory laid out unusably.
  bool SetTarget(const ColorBuffer& color, const DepthBuffer* depth);

  // Clears the rectangles (all of the viewport when there are none) within the viewport:
  // D3DCLEAR_TARGET with the colour, D3DCLEAR_ZBUFFER with the depth 0.0 to 1.0.
  void Clear(DWORD flags, DWORD rectCount, const D3DRECT* rects, const D3DVIEWPORT7& viewport, D3DCOLOR color,
             float z);

  // Pre-transformed vertices; with indices, each index names a vertex (ones past the end drop
  // their primitive). Corners snap to 1/16 pixel; a pixel is covered when its centre (integer
  // coordinates) is inside, or on a left or top edge. Flat shading takes the colours of each
  // triangle's first vertex (of a fan: its second). Lines and wireframe edges draw one pixel per
  // step of the longer axis, both ends included; points draw the pixel nearest the vertex.
  // Attributes follow the screen, or with texturePerspective and differing rhw, the perspective.
  // Primitives with a corner more than 2^20 pixels out are not drawn.
  void Draw(const RenderState& state, D3DPRIMITIVETYPE type, const D3DTLVERTEX* vertices, DWORD vertexCount,
            const WORD* indices, DWORD indexCount);

  // Runs everything queued; the target and depth buffer hold the result when it returns.
  void Flush();

 private:
  void Queue(const detail::Prim& prim);
  const detail::Shader* ShaderFor(const RenderState& state);
  void Triangle(const detail::Shader& shader, const D3DTLVERTEX& a, const D3DTLVERTEX& b,
                const D3DTLVERTEX& c, const D3DTLVERTEX& flat);
  void Line(const detail::Shader& shader, const D3DTLVERTEX& a, const D3DTLVERTEX& b,
            const D3DTLVERTEX& flat);
  void Point(const detail::Shader& shader, const D3DTLVERTEX& a);

  ColorBuffer color_;
  DepthBuffer depth_;
  bool hasDepth_ = false;
  std::vector<std::unique_ptr<detail::Shader>> shaders_;
  std::vector<detail::Prim> prims_;
  std::unique_ptr<detail::Workers> workers_;
};

}  // namespace raster
