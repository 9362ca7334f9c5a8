// zo_4d.h -- the 3D layer: device set-up and state, render objects, flats, primitives, lights,
// transforms and screen projection.
#pragma once

#include <windows.h>
#include <d3d.h>
#include <ddraw.h>

// One drawable thing of the 3D layer.
struct RenderObject {
  DWORD kind;  // 0 free; otherwise its vertex format; 0x10000 the camera
  IDirect3DVertexBuffer7* vertexBuffer;
  D3DVERTEX* vertices;
  D3DLVERTEX* litVertices;
  D3DTLVERTEX* screenVertices;
  WORD* indices;
  int vertexCount;
  int indexCount;
  D3DMATRIX matrix;
  D3DMATRIX baseMatrix;
  float spare[6];
  float scaleX, scaleY, scaleZ;
  int texture;
  D3DMATERIAL7 material;
  int lockDepth;
  int spareIndices[3];
  int spareValues[9];
  float x, y, width, height;
  float red[4], green[4], blue[4], alpha[4];
  float u[4], v[4];
};

// One light of the device; its index in the table is its index on the device.
struct DeviceLight {
  int used;  // 1 while the slot holds a light
  D3DLIGHT7 light;
};

namespace zo4D {

constexpr int ObjectCount = 1024;
constexpr int LightCount = 1024;
constexpr DWORD PrimitiveKind = D3DFVF_VERTEX;
constexpr DWORD CameraKind = 0x10000;
constexpr DWORD FlatKind = D3DFVF_TLVERTEX;

// Device state.
extern IDirect3D7* Direct3D;
extern IDirect3DDevice7* Device;
extern IDirectDrawSurface7* ZBuffer;
extern GUID DeviceGuid;
extern WORD DeviceRequest;
extern WORD DeviceCaps;   // 1 chosen, 2 hardware rasterization, 4 hardware transform and lighting
extern WORD TextureCaps;  // 1 power of two, 2 square only
extern DWORD MinTextureWidth, MinTextureHeight, MaxTextureWidth, MaxTextureHeight;
extern WORD AntialiasValue;
extern WORD ZBufferMode;
extern int BlendSupport[5];  // blend modes 2 to 6
extern DDPIXELFORMAT TextureFormatList[16];
extern int TextureFormatCount;
extern int AlphaTextureFormat;
extern int TextureManagement;
extern int Viewport[4];
extern D3DMATRIX Projection;
extern D3DMATRIX ViewMatrix;
extern DWORD ClearFlags;
extern D3DCOLOR ClearColor;
extern DWORD ClearRectCount;
extern D3DRECT* ClearRects;
extern DWORD PolygonCount;
extern DWORD BoundTexture;

extern RenderObject RenderTable[ObjectCount];
extern DeviceLight DeviceLightTable[LightCount];

// Device set-up, frame bracket and render state.
void SetDeviceRequest(WORD flags);
int Init();
void Release();
int BeginScene();
HRESULT EndScene();
HRESULT Clear();
void SetClearColor(float red, float green, float blue);
void ResetClearRects();
void SetClearTarget(int on);
void SetClearZ(int on);
void SetViewport(int left, int top, int right, int bottom);
void SetProjection(float nearZ, float farZ, float aspect, float fieldOfView);
void ApplyScale(int index);
void ApplyView();
void SetZEnable(int on);
void SetWBuffer(int on);
HRESULT SetZFunc(D3DCMPFUNC function);
HRESULT SetZWrite(int on);
HRESULT SetDither(int on);
HRESULT SetSpecular(int on);
void SetShadeMode(int code);
void SetAntialias(int on);
void SetAlphaOp(int code);
void SetTextureManagement(int on);
void SetAmbient(float red, float green, float blue);
void SetColorKey(int on);
void SetTextureFilter(int minification, int magnification);
void SetPerspective(int on);
void DisableFog();
void PrintPolygonCount();
D3DCOLOR PackColor(float red, float green, float blue);

// Transforms and screen projection.
void MultiplyMatrix(D3DMATRIX* result, const D3DMATRIX& a, const D3DMATRIX& b);
int ProjectObject(int index, int* x, int* y, float* depth, float* w);
int ProjectObjectF(int index, float* x, float* y, float* depth, float* w);
int ProjectVertex(int index, int vertex, int* x, int* y, float* depth);

// Render objects.
int FindFreeObject();
void ResetObject(int index);
int CreateVertexBuffer(int index);
int LockObject(int index, DWORD flags);
void UnlockObject(int index);
void ResetMatrix(int index);
void SetMaterialDiffuse(int index, float red, float green, float blue);
void SetMaterialAmbient(int index, float red, float green, float blue);
void SetMaterialSpecular(int index, float red, float green, float blue);
void SetMaterialEmissive(int index, float red, float green, float blue);
void SetMaterialAlpha(int index, float alpha);
void SetMaterialPower(int index, float power);
HRESULT SetCullMode(int clockwise);
HRESULT SetAlphaTest(D3DCMPFUNC function, int reference);
HRESULT ClearAlphaTest();
void RecreateVertexBuffers();

// Textures.
int CreateTexture(int width, int height);
int LoadTexture(const char* name, int alpha);
int SwapTexture(const char* name, int index);
void SetTexturePack(const char* name);
int LoadTexturePack(const char* name);
int SwapTexturePack(const char* name, int index);

// Flats and drawing.
namespace Flat {
int Create();
int Load(const char* name);
void Release(int index);
void SetRect(int index, float left, float top, float right, float bottom);
void SetAlpha(int index, float alpha);
void SetColor(int index, float red, float green, float blue);
void SetTexCoords(int index, float topLeftU, float topLeftV, float topRightU, float topRightV, float bottomLeftU,
                  float bottomLeftV, float bottomRightU, float bottomRightV);
}  // namespace Flat

// Untransformed, unlit geometry for the device's lighting, centred on the origin.
namespace Primitive {
int Triangle(float size);
int Square(int columns, int rows, float width, float depth);
int Cube(int segments, float width, float height, float depth, BYTE faces);
int ReverseCube(int segments, float width, float height, float depth, BYTE faces);
int Sphere(int rings, float width, float height, float depth, int wrap);
}  // namespace Primitive

// Lights of the device: 1 directional, 2 spot, 3 point.
namespace Light {
int Create(int kind);
HRESULT Release(int index);
HRESULT Enable(int index);
HRESULT Apply(int index);
void SetColor(int index, float red, float green, float blue);
}  // namespace Light

void SetObjectTexture(int index, int sprite);
void SetBlendMode(int mode);
void DrawObject(int index);
void Draw(int index, int mode);

}  // namespace zo4D
