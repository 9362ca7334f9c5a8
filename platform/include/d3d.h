// d3d.h -- Direct3D 7 immediate mode: the Direct3D object, the device and vertex buffers, their
// identifiers and results.
#pragma once

#include "windef.h"
#include "winerror.h"
#include "unknwn.h"
#include "ddraw.h"
#include "d3dtypes.h"
#include "d3dcaps.h"

// --- Interface and device identifiers --------------------------------------------------------
// IID_IDirect3D7 comes with ddraw.h, whose QueryInterface hands it out.
inline constexpr IID IID_IDirect3DDevice7 = {
    0xF5049E79, 0x4861, 0x11D2, {0xA4, 0x07, 0x00, 0xA0, 0xC9, 0x06, 0x29, 0xA8}};
// This id and the device id above differ only in the first field, 0xF5049E7D against 0xF5049E79,
// so ids must be copied and compared whole.
inline constexpr IID IID_IDirect3DVertexBuffer7 = {
    0xF5049E7D, 0x4861, 0x11D2, {0xA4, 0x07, 0x00, 0xA0, 0xC9, 0x06, 0x29, 0xA8}};
// From here on the ids name kinds of device, not interfaces. They go to CreateDevice and
// EnumZBufferFormats as the class argument; whichever kind is chosen, the object is used through
// IDirect3DDevice7. This one rasterizes in software.
inline constexpr IID IID_IDirect3DRGBDevice = {
    0xA4665C60, 0x2673, 0x11CF, {0xA3, 0x1A, 0x00, 0xAA, 0x00, 0xB9, 0x33, 0x56}};
// Rasterizes in hardware, while vertices are transformed and lit on the processor.
inline constexpr IID IID_IDirect3DHALDevice = {
    0x84E63DE0, 0x46AA, 0x11CF, {0x81, 0x6F, 0x00, 0x00, 0xC0, 0x20, 0x15, 0x6E}};
inline constexpr IID IID_IDirect3DMMXDevice = {
    0x881949A1, 0xD6F3, 0x11D0, {0x89, 0xAB, 0x00, 0xA0, 0xC9, 0x05, 0x41, 0x29}};
// The reference rasterizer works in software and favours complete features over speed, so it suits
// checking a picture rather than running a game.
inline constexpr IID IID_IDirect3DRefDevice = {
    0x50936643, 0x13E9, 0x11D1, {0x89, 0xAA, 0x00, 0xA0, 0xC9, 0x05, 0x41, 0x29}};
// The ramp device of earlier versions: no device of Direct3D 7 has it, so it is never listed and
// CreateDevice refuses it, but programs may still name it.
inline constexpr IID IID_IDirect3DRampDevice = {
    0xF2086B20, 0x259F, 0x11CF, {0xA3, 0x1A, 0x00, 0xAA, 0x00, 0xB9, 0x33, 0x56}};
// The hardware device that also transforms and lights vertices. Its first field is one below that
// of IID_IDirect3DDevice7 (0xF5049E78 against 0xF5049E79), and the rest is the same, so the two
// are easily swapped by mistake.
inline constexpr IID IID_IDirect3DTnLHalDevice = {
    0xF5049E78, 0x4861, 0x11D2, {0xA4, 0x07, 0x00, 0xA0, 0xC9, 0x06, 0x29, 0xA8}};

// --- Results ---------------------------------------------------------------------------------
#define D3D_OK DD_OK
// The argument is the decimal code in the low 16 bits of a failing HRESULT that carries
// DirectDraw's facility, 0x876. Code 700 is 0x2BC, so this result reads 0x887602BC in a debugger.
// All these values are negative as HRESULTs, so FAILED() catches them without naming each one.
#define D3DERR_BADMAJORVERSION MAKE_DDHRESULT(700)
#define D3DERR_BADMINORVERSION MAKE_DDHRESULT(701)
#define D3DERR_INVALID_DEVICE MAKE_DDHRESULT(705)
#define D3DERR_INITFAILED MAKE_DDHRESULT(706)
#define D3DERR_DEVICEAGGREGATED MAKE_DDHRESULT(707)
#define D3DERR_TEXTURE_NO_SUPPORT MAKE_DDHRESULT(720)
#define D3DERR_TEXTURE_CREATE_FAILED MAKE_DDHRESULT(721)
#define D3DERR_TEXTURE_DESTROY_FAILED MAKE_DDHRESULT(722)
#define D3DERR_TEXTURE_LOCK_FAILED MAKE_DDHRESULT(723)
#define D3DERR_TEXTURE_UNLOCK_FAILED MAKE_DDHRESULT(724)
#define D3DERR_TEXTURE_LOAD_FAILED MAKE_DDHRESULT(725)
#define D3DERR_TEXTURE_SWAP_FAILED MAKE_DDHRESULT(726)
#define D3DERR_TEXTURE_LOCKED MAKE_DDHRESULT(727)
#define D3DERR_TEXTURE_NOT_LOCKED MAKE_DDHRESULT(728)
#define D3DERR_TEXTURE_GETSURF_FAILED MAKE_DDHRESULT(729)
#define D3DERR_MATRIX_CREATE_FAILED MAKE_DDHRESULT(730)
#define D3DERR_MATRIX_DESTROY_FAILED MAKE_DDHRESULT(731)
#define D3DERR_MATRIX_SETDATA_FAILED MAKE_DDHRESULT(732)
#define D3DERR_MATRIX_GETDATA_FAILED MAKE_DDHRESULT(733)
#define D3DERR_SETVIEWPORTDATA_FAILED MAKE_DDHRESULT(734)
#define D3DERR_INVALIDCURRENTVIEWPORT MAKE_DDHRESULT(735)
#define D3DERR_INVALIDPRIMITIVETYPE MAKE_DDHRESULT(736)
#define D3DERR_INVALIDVERTEXTYPE MAKE_DDHRESULT(737)
#define D3DERR_TEXTURE_BADSIZE MAKE_DDHRESULT(738)
#define D3DERR_INVALIDRAMPTEXTURE MAKE_DDHRESULT(739)
#define D3DERR_MATERIAL_CREATE_FAILED MAKE_DDHRESULT(740)
#define D3DERR_MATERIAL_DESTROY_FAILED MAKE_DDHRESULT(741)
#define D3DERR_MATERIAL_SETDATA_FAILED MAKE_DDHRESULT(742)
#define D3DERR_MATERIAL_GETDATA_FAILED MAKE_DDHRESULT(743)
#define D3DERR_INVALIDPALETTE MAKE_DDHRESULT(744)
#define D3DERR_ZBUFF_NEEDS_SYSTEMMEMORY MAKE_DDHRESULT(745)
#define D3DERR_ZBUFF_NEEDS_VIDEOMEMORY MAKE_DDHRESULT(746)
#define D3DERR_SURFACENOTINVIDMEM MAKE_DDHRESULT(747)
#define D3DERR_LIGHT_SET_FAILED MAKE_DDHRESULT(750)
#define D3DERR_LIGHTHASVIEWPORT MAKE_DDHRESULT(751)
#define D3DERR_LIGHTNOTINTHISVIEWPORT MAKE_DDHRESULT(752)
// The two scene codes mirror each other: this one answers a BeginScene inside an open scene, the
// next an EndScene with no scene open.
#define D3DERR_SCENE_IN_SCENE MAKE_DDHRESULT(760)
#define D3DERR_SCENE_NOT_IN_SCENE MAKE_DDHRESULT(761)
#define D3DERR_SCENE_BEGIN_FAILED MAKE_DDHRESULT(762)
#define D3DERR_SCENE_END_FAILED MAKE_DDHRESULT(763)
#define D3DERR_INBEGIN MAKE_DDHRESULT(770)
#define D3DERR_NOTINBEGIN MAKE_DDHRESULT(771)
#define D3DERR_NOVIEWPORTS MAKE_DDHRESULT(772)
#define D3DERR_VIEWPORTDATANOTSET MAKE_DDHRESULT(773)
#define D3DERR_VIEWPORTHASNODEVICE MAKE_DDHRESULT(774)
#define D3DERR_NOCURRENTVIEWPORT MAKE_DDHRESULT(775)
// The codes jump here from the 700s to 2048 (0x800), still within the 16 bits an HRESULT has for
// its code.
#define D3DERR_INVALIDVERTEXFORMAT MAKE_DDHRESULT(2048)
#define D3DERR_COLORKEYATTACHED MAKE_DDHRESULT(2050)
// Optimize rearranges a vertex buffer for good, so a later attempt to lock or optimize it again is
// answered with this code.
#define D3DERR_VERTEXBUFFEROPTIMIZED MAKE_DDHRESULT(2060)
#define D3DERR_VBUF_CREATE_FAILED MAKE_DDHRESULT(2061)
#define D3DERR_VERTEXBUFFERLOCKED MAKE_DDHRESULT(2062)
#define D3DERR_VERTEXBUFFERUNLOCKFAILED MAKE_DDHRESULT(2063)
#define D3DERR_ZBUFFER_NOTPRESENT MAKE_DDHRESULT(2070)
#define D3DERR_STENCILBUFFER_NOTPRESENT MAKE_DDHRESULT(2071)
#define D3DERR_WRONGTEXTUREFORMAT MAKE_DDHRESULT(2072)
#define D3DERR_UNSUPPORTEDCOLOROPERATION MAKE_DDHRESULT(2073)
#define D3DERR_UNSUPPORTEDCOLORARG MAKE_DDHRESULT(2074)
#define D3DERR_UNSUPPORTEDALPHAOPERATION MAKE_DDHRESULT(2075)
#define D3DERR_UNSUPPORTEDALPHAARG MAKE_DDHRESULT(2076)
#define D3DERR_TOOMANYOPERATIONS MAKE_DDHRESULT(2077)
#define D3DERR_CONFLICTINGTEXTUREFILTER MAKE_DDHRESULT(2078)
#define D3DERR_UNSUPPORTEDFACTORVALUE MAKE_DDHRESULT(2079)
// The numbering has gaps, such as 2080 just before this line. Programs may have the values
// compiled in, so the codes must not be renumbered to close them.
#define D3DERR_CONFLICTINGRENDERSTATE MAKE_DDHRESULT(2081)
#define D3DERR_UNSUPPORTEDTEXTUREFILTER MAKE_DDHRESULT(2082)
#define D3DERR_TOOMANYPRIMITIVES MAKE_DDHRESULT(2083)
#define D3DERR_INVALIDMATRIX MAKE_DDHRESULT(2084)
#define D3DERR_TOOMANYVERTICES MAKE_DDHRESULT(2085)
#define D3DERR_CONFLICTINGTEXTUREPALETTE MAKE_DDHRESULT(2086)
// The three state block codes cover a handle that names no block, a BeginStateBlock while one is
// already being recorded, and an EndStateBlock with no recording open.
#define D3DERR_INVALIDSTATEBLOCK MAKE_DDHRESULT(2100)
#define D3DERR_INBEGINSTATEBLOCK MAKE_DDHRESULT(2101)
#define D3DERR_NOTINBEGINSTATEBLOCK MAKE_DDHRESULT(2102)

// --- Interfaces and their pointers -----------------------------------------------------------
struct IDirect3D7;
struct IDirect3DDevice7;
struct IDirect3DVertexBuffer7;
// The pointer types come before the interfaces because the interfaces refer to one another:
// CreateDevice hands out a device, GetDirect3D leads back from it, and ProcessVertices takes one.
typedef IDirect3D7* LPDIRECT3D7;
typedef IDirect3DDevice7* LPDIRECT3DDEVICE7;
typedef IDirect3DVertexBuffer7* LPDIRECT3DVERTEXBUFFER7;

// --- IDirect3D7 ------------------------------------------------------------------------------
struct IDirect3D7 : public IUnknown {
  // The order of declaration is the order of the vtable, which callers compiled against Direct3D
  // rely on. IUnknown fills slots 0 to 2, so this method is slot 3; moving or inserting a virtual
  // method would send such calls to the wrong function. The callback's return value decides
  // whether the enumeration goes on.
  virtual HRESULT STDMETHODCALLTYPE EnumDevices(LPD3DENUMDEVICESCALLBACK7 lpEnumDevicesCallback,
                                                LPVOID lpUserArg) = 0;
  // The surface becomes the device's first render target, so it has to be created with the 3D
  // device capability. A depth buffer should be attached to it before this call. The caller owns a
  // reference to the new device and must release it.
  virtual HRESULT STDMETHODCALLTYPE CreateDevice(REFCLSID rclsid, LPDIRECTDRAWSURFACE7 lpDDS,
                                                 LPDIRECT3DDEVICE7* lplpD3DDevice) = 0;
  // The description fixes the vertex format and the number of vertices for the buffer's whole
  // life, which is why the VB draw calls take no format.
  virtual HRESULT STDMETHODCALLTYPE CreateVertexBuffer(LPD3DVERTEXBUFFERDESC lpVBDesc,
                                                       LPDIRECT3DVERTEXBUFFER7* lplpD3DVertexBuffer,
                                                       DWORD dwFlags) = 0;
  // Depth formats depend on the kind of device, so the same class id should be passed here as
  // later to CreateDevice.
  virtual HRESULT STDMETHODCALLTYPE EnumZBufferFormats(REFCLSID riidDevice,
                                                       LPD3DENUMPIXELFORMATSCALLBACK lpEnumCallback,
                                                       LPVOID lpContext) = 0;
  // Evicting drops only the copies in video memory. Managed textures keep their system memory copy
  // and are uploaded again when next needed.
  virtual HRESULT STDMETHODCALLTYPE EvictManagedTextures() = 0;

 protected:
  // Being protected, the destructor stops code from deleting an object through the interface
  // pointer; lifetime goes through Release. It is deliberately not virtual, since a virtual
  // destructor would add entries to the vtable.
  ~IDirect3D7() = default;
};

// --- IDirect3DDevice7 ------------------------------------------------------------------------
struct IDirect3DDevice7 : public IUnknown {
  virtual HRESULT STDMETHODCALLTYPE GetCaps(LPD3DDEVICEDESC7 lpD3DDevDesc) = 0;
  virtual HRESULT STDMETHODCALLTYPE EnumTextureFormats(LPD3DENUMPIXELFORMATSCALLBACK lpD3DEnumPixelProc,
                                                       LPVOID lpArg) = 0;
  // Draw calls belong between BeginScene and EndScene, and scenes do not nest.
  virtual HRESULT STDMETHODCALLTYPE BeginScene() = 0;
  virtual HRESULT STDMETHODCALLTYPE EndScene() = 0;
  // The getters that return an interface add a reference to it, so each successful call needs a
  // matching Release or the object outlives its use.
  virtual HRESULT STDMETHODCALLTYPE GetDirect3D(LPDIRECT3D7* lplpD3D) = 0;
  virtual HRESULT STDMETHODCALLTYPE SetRenderTarget(LPDIRECTDRAWSURFACE7 lpNewRenderTarget,
                                                    DWORD dwFlags) = 0;
  virtual HRESULT STDMETHODCALLTYPE GetRenderTarget(LPDIRECTDRAWSURFACE7* lplpRenderTarget) = 0;
  // With dwCount 0 and null lpRects the whole viewport is cleared. The flags choose among colour,
  // depth and stencil, and the value for a buffer not chosen is ignored.
  virtual HRESULT STDMETHODCALLTYPE Clear(DWORD dwCount, LPD3DRECT lpRects, DWORD dwFlags, D3DCOLOR dwColor,
                                          D3DVALUE dvZ, DWORD dwStencil) = 0;
  // Replaces the matrix of one transform state, whereas MultiplyTransform combines its argument
  // with the matrix already there, so repeated calls to that one accumulate.
  virtual HRESULT STDMETHODCALLTYPE SetTransform(D3DTRANSFORMSTATETYPE dtstTransformStateType,
                                                 LPD3DMATRIX lpD3DMatrix) = 0;
  virtual HRESULT STDMETHODCALLTYPE GetTransform(D3DTRANSFORMSTATETYPE dtstTransformStateType,
                                                 LPD3DMATRIX lpD3DMatrix) = 0;
  // The viewport also holds the depth range, usually 0 to 1. A structure with both depth limits
  // left at zero would flatten all depths to one value.
  virtual HRESULT STDMETHODCALLTYPE SetViewport(LPD3DVIEWPORT7 lpViewport) = 0;
  virtual HRESULT STDMETHODCALLTYPE MultiplyTransform(D3DTRANSFORMSTATETYPE dtstTransformStateType,
                                                      LPD3DMATRIX lpD3DMatrix) = 0;
  virtual HRESULT STDMETHODCALLTYPE GetViewport(LPD3DVIEWPORT7 lpViewport) = 0;
  virtual HRESULT STDMETHODCALLTYPE SetMaterial(LPD3DMATERIAL7 lpMaterial) = 0;
  virtual HRESULT STDMETHODCALLTYPE GetMaterial(LPD3DMATERIAL7 lpMaterial) = 0;
  // Setting a light's properties does not switch it on; that takes LightEnable with the same
  // index.
  virtual HRESULT STDMETHODCALLTYPE SetLight(DWORD dwLightIndex, LPD3DLIGHT7 lpLight) = 0;
  virtual HRESULT STDMETHODCALLTYPE GetLight(DWORD dwLightIndex, LPD3DLIGHT7 lpLight) = 0;
  // Each state travels as a DWORD, even those that are floating point. Such a value is passed by
  // its bits, not converted: 1.0f goes in as 0x3F800000, while a plain cast would pass 1, which
  // reads back as a tiny fraction.
  virtual HRESULT STDMETHODCALLTYPE SetRenderState(D3DRENDERSTATETYPE dwRenderStateType,
                                                   DWORD dwRenderState) = 0;
  virtual HRESULT STDMETHODCALLTYPE GetRenderState(D3DRENDERSTATETYPE dwRenderStateType,
                                                   LPDWORD lpdwRenderState) = 0;
  // Until EndStateBlock, the state setting calls are recorded into a block rather than applied to
  // the device.
  virtual HRESULT STDMETHODCALLTYPE BeginStateBlock() = 0;
  // The handle returned here is what ApplyStateBlock, CaptureStateBlock and DeleteStateBlock take.
  // The program has to delete the block when done with it.
  virtual HRESULT STDMETHODCALLTYPE EndStateBlock(LPDWORD lpdwBlockHandle) = 0;
  virtual HRESULT STDMETHODCALLTYPE PreLoad(LPDIRECTDRAWSURFACE7 lpddsTexture) = 0;
  // dwVertexTypeDesc gives the layout, and with it the distance between vertices: a position and a
  // diffuse colour make 12 + 4 = 16 bytes. dwVertexCount counts vertices, not primitives: six make
  // two triangles as a list but four as a strip.
  virtual HRESULT STDMETHODCALLTYPE DrawPrimitive(D3DPRIMITIVETYPE dptPrimitiveType, DWORD dwVertexTypeDesc,
                                                  LPVOID lpvVertices, DWORD dwVertexCount, DWORD dwFlags) = 0;
  // Indices are 16 bits wide and count from lpvVertices. A quad takes four vertices and six
  // indices, so the two counts must not be swapped.
  virtual HRESULT STDMETHODCALLTYPE DrawIndexedPrimitive(D3DPRIMITIVETYPE d3dptPrimitiveType,
                                                         DWORD dwVertexTypeDesc, LPVOID lpvVertices,
                                                         DWORD dwVertexCount, LPWORD lpwIndices,
                                                         DWORD dwIndexCount, DWORD dwFlags) = 0;
  virtual HRESULT STDMETHODCALLTYPE SetClipStatus(LPD3DCLIPSTATUS lpD3DClipStatus) = 0;
  virtual HRESULT STDMETHODCALLTYPE GetClipStatus(LPD3DCLIPSTATUS lpD3DClipStatus) = 0;
  // The strided form gives every vertex component its own pointer and stride, so positions and
  // normals can stay in separate arrays instead of being interleaved first.
  virtual HRESULT STDMETHODCALLTYPE DrawPrimitiveStrided(D3DPRIMITIVETYPE dptPrimitiveType,
                                                         DWORD dwVertexTypeDesc,
                                                         LPD3DDRAWPRIMITIVESTRIDEDDATA lpVertexArray,
                                                         DWORD dwVertexCount, DWORD dwFlags) = 0;
  virtual HRESULT STDMETHODCALLTYPE DrawIndexedPrimitiveStrided(D3DPRIMITIVETYPE d3dptPrimitiveType,
                                                                DWORD dwVertexTypeDesc,
                                                                LPD3DDRAWPRIMITIVESTRIDEDDATA lpVertexArray,
                                                                DWORD dwVertexCount, LPWORD lpwIndices,
                                                                DWORD dwIndexCount, DWORD dwFlags) = 0;
  // The range is given in vertices, not bytes. The buffer must be unlocked before it is drawn
  // from.
  virtual HRESULT STDMETHODCALLTYPE DrawPrimitiveVB(D3DPRIMITIVETYPE d3dptPrimitiveType,
                                                    LPDIRECT3DVERTEXBUFFER7 lpd3dVertexBuffer,
                                                    DWORD dwStartVertex, DWORD dwNumVertices,
                                                    DWORD dwFlags) = 0;
  // Indices count from dwStartVertex, not from the start of the buffer: with a start of 100, index
  // 3 fetches vertex 103.
  virtual HRESULT STDMETHODCALLTYPE DrawIndexedPrimitiveVB(D3DPRIMITIVETYPE d3dptPrimitiveType,
                                                           LPDIRECT3DVERTEXBUFFER7 lpd3dVertexBuffer,
                                                           DWORD dwStartVertex, DWORD dwNumVertices,
                                                           LPWORD lpwIndices, DWORD dwIndexCount,
                                                           DWORD dwFlags) = 0;
  // Centres, radii and results are parallel arrays, and each must have room for dwNumSpheres
  // entries.
  virtual HRESULT STDMETHODCALLTYPE ComputeSphereVisibility(LPD3DVECTOR lpCenters, LPD3DVALUE lpRadii,
                                                            DWORD dwNumSpheres, DWORD dwFlags,
                                                            LPDWORD lpdwReturnValues) = 0;
  virtual HRESULT STDMETHODCALLTYPE GetTexture(DWORD dwStage, LPDIRECTDRAWSURFACE7* lplpTexture) = 0;
  // The device holds a reference to a bound texture, so it survives the program's own Release
  // until another texture or null is set on that stage.
  virtual HRESULT STDMETHODCALLTYPE SetTexture(DWORD dwStage, LPDIRECTDRAWSURFACE7 lpTexture) = 0;
  virtual HRESULT STDMETHODCALLTYPE GetTextureStageState(DWORD dwStage, D3DTEXTURESTAGESTATETYPE dwState,
                                                         LPDWORD lpdwValue) = 0;
  // Stages run in order, and the first whose colour operation is disabled ends the chain, so later
  // stages have no effect whatever their states. Floating-point values are passed by their bits
  // here too.
  virtual HRESULT STDMETHODCALLTYPE SetTextureStageState(DWORD dwStage, D3DTEXTURESTAGESTATETYPE dwState,
                                                         DWORD dwValue) = 0;
  // Judges the texture stage and render states as currently set, so it should be called after they
  // are in place; a later change makes the answer stale.
  virtual HRESULT STDMETHODCALLTYPE ValidateDevice(LPDWORD lpdwPasses) = 0;
  virtual HRESULT STDMETHODCALLTYPE ApplyStateBlock(DWORD dwBlockHandle) = 0;
  // Refreshes the values of the states the block already holds from the device. It does not add
  // states to the block.
  virtual HRESULT STDMETHODCALLTYPE CaptureStateBlock(DWORD dwBlockHandle) = 0;
  virtual HRESULT STDMETHODCALLTYPE DeleteStateBlock(DWORD dwBlockHandle) = 0;
  // Takes a predefined group of states and captures their present values at once, with no
  // recording in between.
  virtual HRESULT STDMETHODCALLTYPE CreateStateBlock(D3DSTATEBLOCKTYPE d3dsbType,
                                                     LPDWORD lpdwBlockHandle) = 0;
  // Copies matching mipmap levels as well, halving the rectangle and the point for each: a source
  // of (64, 64, 128, 128) becomes (32, 32, 64, 64) one level down. A null point means the top left
  // corner and a null rectangle the whole texture.
  virtual HRESULT STDMETHODCALLTYPE Load(LPDIRECTDRAWSURFACE7 lpDestTex, LPPOINT lpDestPoint,
                                         LPDIRECTDRAWSURFACE7 lpSrcTex, LPRECT lprcSrcRect,
                                         DWORD dwFlags) = 0;
  virtual HRESULT STDMETHODCALLTYPE LightEnable(DWORD dwLightIndex, BOOL bEnable) = 0;
  virtual HRESULT STDMETHODCALLTYPE GetLightEnable(DWORD dwLightIndex, BOOL* pbEnable) = 0;
  // The plane is four values A, B, C, D, and points with Ax + By + Cz + D >= 0 are kept. It has no
  // effect until its bit is set in the clip plane render state.
  virtual HRESULT STDMETHODCALLTYPE SetClipPlane(DWORD dwIndex, D3DVALUE* pPlaneEquation) = 0;
  virtual HRESULT STDMETHODCALLTYPE GetClipPlane(DWORD dwIndex, D3DVALUE* pPlaneEquation) = 0;
  virtual HRESULT STDMETHODCALLTYPE GetInfo(DWORD dwDevInfoID, LPVOID pDevInfoStruct, DWORD dwSize) = 0;

 protected:
  ~IDirect3DDevice7() = default;
};

// --- IDirect3DVertexBuffer7 ------------------------------------------------------------------
struct IDirect3DVertexBuffer7 : public IUnknown {
  // The pointer is valid only until Unlock. lpdwSize may be null when the size is not wanted.
  virtual HRESULT STDMETHODCALLTYPE Lock(DWORD dwFlags, LPVOID* lplpData, LPDWORD lpdwSize) = 0;
  virtual HRESULT STDMETHODCALLTYPE Unlock() = 0;
  // Called on the destination: vertices are read from lpSrcBuffer, transformed with the device's
  // current state and written to this buffer. Changing a matrix afterwards does not alter results
  // already written.
  virtual HRESULT STDMETHODCALLTYPE ProcessVertices(DWORD dwVertexOp, DWORD dwDestIndex, DWORD dwCount,
                                                    LPDIRECT3DVERTEXBUFFER7 lpSrcBuffer, DWORD dwSrcIndex,
                                                    LPDIRECT3DDEVICE7 lpD3DDevice, DWORD dwFlags) = 0;
  virtual HRESULT STDMETHODCALLTYPE GetVertexBufferDesc(LPD3DVERTEXBUFFERDESC lpVBDesc) = 0;
  // There is no way back from this call, so the buffer must hold its final vertices first.
  virtual HRESULT STDMETHODCALLTYPE Optimize(LPDIRECT3DDEVICE7 lpD3DDevice, DWORD dwFlags) = 0;
  // Differs from ProcessVertices only in its source, which is separate component arrays in memory
  // rather than another vertex buffer.
  virtual HRESULT STDMETHODCALLTYPE ProcessVerticesStrided(DWORD dwVertexOp, DWORD dwDestIndex, DWORD dwCount,
                                                           LPD3DDRAWPRIMITIVESTRIDEDDATA lpVertexArray,
                                                           DWORD dwSrcIndex, LPDIRECT3DDEVICE7 lpD3DDevice,
                                                           DWORD dwFlags) = 0;

 protected:
  ~IDirect3DVertexBuffer7() = default;
};
