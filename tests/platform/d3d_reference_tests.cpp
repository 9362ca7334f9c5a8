// d3d_reference_tests.cpp -- the software device's transforms, viewport, clipping and lighting,
// against Mesa's software OpenGL drawing the same geometry (gl_reference.h says how the two
// differ) and against the formulas of Direct3D 7's lighting where OpenGL has no equivalent.
#include <d3d.h>
#include <windows.h>

#include "gl_reference.h"
#include "testing.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <functional>
#include <cstring>
#include <vector>

namespace {

namespace testing = platform::testing;

constexpr float kPi = 3.14159265358979f;
constexpr int kSize = 64;
// What the target is cleared to: a colour none of the scenes draws.
constexpr D3DCOLOR kBackground = 0xFF00FF;

D3DMATRIX Identity() {
  D3DMATRIX m{};
  m._11 = m._22 = m._33 = m._44 = 1.0f;
  return m;
}

// The 3D layer's start-up projection: near 1, far 1000, a field of view of 60 degrees.
D3DMATRIX Projection(float aspect = 1.0f, float nearZ = 1.0f, float farZ = 1000.0f) {
  const float cot = 1.0f / std::tan(kPi / 6.0f);
  D3DMATRIX p{};
  p._11 = cot * aspect;
  p._22 = cot;
  p._33 = farZ / (farZ - nearZ);
  p._34 = 1.0f;
  p._43 = -nearZ * farZ / (farZ - nearZ);
  return p;
}

D3DMATRIX Translation(float x, float y, float z) {
  D3DMATRIX m = Identity();
  m._41 = x;
  m._42 = y;
  m._43 = z;
  return m;
}

D3DCOLORVALUE Rgba(float r, float g, float b, float a = 1.0f) {
  return {{r}, {g}, {b}, {a}};
}

// The vertex both renderers draw: D3DFVF_XYZ | D3DFVF_NORMAL | D3DFVF_DIFFUSE, as glref::Vertex.
constexpr DWORD kFvf = D3DFVF_XYZ | D3DFVF_NORMAL | D3DFVF_DIFFUSE;
static_assert(sizeof(glref::Vertex) == 28);

glref::Vertex Vtx(float x, float y, float z, D3DCOLOR c = 0xFFFFFFFF, float nx = 0, float ny = 0, float nz = -1) {
  return {x, y, z, nx, ny, nz, c};
}

// A sphere as a triangle list: `rings` bands of latitude, twice as many of longitude.
std::vector<glref::Vertex> Sphere(float radius, int rings, D3DCOLOR top = 0xFFFFFFFF, D3DCOLOR bottom = 0xFFFFFFFF) {
  auto point = [&](int ring, int segment) {
    const float theta = kPi * float(ring) / float(rings), phi = kPi * float(segment) / float(rings);
    const float nx = std::sin(theta) * std::sin(phi), ny = std::cos(theta), nz = -std::sin(theta) * std::cos(phi);
    const float t = float(ring) / float(rings);
    auto mix = [t](D3DCOLOR a, D3DCOLOR b, int shift) {
      return D3DCOLOR(std::lround(float((a >> shift) & 255) * (1 - t) + float((b >> shift) & 255) * t)) << shift;
    };
    const D3DCOLOR c = mix(top, bottom, 24) | mix(top, bottom, 16) | mix(top, bottom, 8) | mix(top, bottom, 0);
    return glref::Vertex{radius * nx, radius * ny, radius * nz, nx, ny, nz, c};
  };
  std::vector<glref::Vertex> out;
  for (int r = 0; r < rings; ++r)
    for (int s = 0; s < 2 * rings; ++s) {
      const glref::Vertex a = point(r, s), b = point(r, s + 1), c = point(r + 1, s), d = point(r + 1, s + 1);
      out.insert(out.end(), {a, b, c, c, b, d});
    }
  return out;
}

struct Picture {
  std::vector<uint32_t> pixels;  // X8R8G8B8 from the top
  uint32_t At(int x, int y) const { return pixels[size_t(y) * kSize + x] & 0xFFFFFF; }
};

// How two pictures of the same scene compare. Pixels next to a change of coverage in either
// picture are edge pixels, where sub-pixel precision and fill rules differ between the two
// renderers; only the others count.
struct Comparison {
  int interior = 0;       // pixels compared: drawn in either picture, off the edges
  int coverage = 0;       // interior pixels drawn in one picture and not the other
  int worst = 0;          // largest channel difference over the interior
  double mean = 0.0;      // mean over the interior of each pixel's largest channel difference
  int over = 0;           // interior pixels with a channel differing by more than the tolerance
};

// With `owners`, a pixel also matches the reference's pixels around it: flat-shaded neighbours
// differ in colour, and which of two triangles owns a pixel on their shared edge depends on
// sub-pixel precision.
Comparison Compare(const Picture& ours, const Picture& theirs, uint32_t background, int tolerance,
                   bool owners = false) {
  auto drawn = [&](const Picture& p, int x, int y) { return p.At(x, y) != background; };
  Comparison c;
  long total = 0;
  for (int y = 1; y + 1 < kSize; ++y)
    for (int x = 1; x + 1 < kSize; ++x) {
      bool edge = false;
      for (int dy = -1; dy <= 1; ++dy)
        for (int dx = -1; dx <= 1; ++dx)
          edge = edge || drawn(ours, x + dx, y + dy) != drawn(ours, x, y) ||
                 drawn(theirs, x + dx, y + dy) != drawn(theirs, x, y);
      if (edge || (!drawn(ours, x, y) && !drawn(theirs, x, y))) continue;
      ++c.interior;
      if (drawn(ours, x, y) != drawn(theirs, x, y)) ++c.coverage;
      auto difference = [&](int tx, int ty) {
        int most = 0;
        for (int shift : {0, 8, 16})
          most = std::max(most, std::abs(int((ours.At(x, y) >> shift) & 255) - int((theirs.At(tx, ty) >> shift) & 255)));
        return most;
      };
      int worst = difference(x, y);
      if (owners)
        for (int dy = -1; dy <= 1; ++dy)
          for (int dx = -1; dx <= 1; ++dx) worst = std::min(worst, difference(x + dx, y + dy));
      total += worst;
      c.worst = std::max(c.worst, worst);
      if (worst > tolerance) ++c.over;
    }
  c.mean = c.interior ? double(total) / c.interior : 0.0;
  return c;
}

class ReferenceTest : public ::testing::Test {
 protected:
  void SetUp() override {
    testing::SetRasterizerThreads(1);
    ASSERT_TRUE(testing::SetDesktopMode(640, 480, 16));
    ASSERT_EQ(DirectDrawCreateEx(nullptr, reinterpret_cast<void**>(&dd), IID_IDirectDraw7, nullptr), DD_OK);
    ASSERT_EQ(dd->SetCooperativeLevel(nullptr, DDSCL_NORMAL), DD_OK);
    ASSERT_EQ(dd->QueryInterface(IID_IDirect3D7, reinterpret_cast<void**>(&d3d)), DD_OK);
    target = Make(DDSCAPS_OFFSCREENPLAIN | DDSCAPS_3DDEVICE, Rgb32());
    zbuffer = Make(DDSCAPS_ZBUFFER, Z16());
    ASSERT_EQ(target->AddAttachedSurface(zbuffer), DD_OK);
    ASSERT_EQ(d3d->CreateDevice(IID_IDirect3DRGBDevice, target, &device), D3D_OK);
    device->SetRenderState(D3DRENDERSTATE_CULLMODE, D3DCULL_NONE);
    device->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_SELECTARG1);
    device->SetTextureStageState(0, D3DTSS_COLORARG1, D3DTA_DIFFUSE);
    scene.world = Identity();
    scene.view = Identity();
    scene.projection = Projection();
    scene.width = scene.height = kSize;
    scene.clear = kBackground;
  }
  void TearDown() override {
    if (device) device->Release();
    if (zbuffer) zbuffer->Release();
    if (target) target->Release();
    if (d3d) d3d->Release();
    if (dd) dd->Release();
  }

  static DDPIXELFORMAT Rgb32() {
    DDPIXELFORMAT pf{};
    pf.dwSize = sizeof(pf);
    pf.dwFlags = DDPF_RGB;
    pf.dwRGBBitCount = 32;
    pf.dwRBitMask = 0xFF0000;
    pf.dwGBitMask = 0xFF00;
    pf.dwBBitMask = 0xFF;
    return pf;
  }
  static DDPIXELFORMAT Z16() {
    DDPIXELFORMAT pf{};
    pf.dwSize = sizeof(pf);
    pf.dwFlags = DDPF_ZBUFFER;
    pf.dwZBufferBitDepth = 16;
    pf.dwZBitMask = 0xFFFF;
    return pf;
  }
  IDirectDrawSurface7* Make(DWORD caps, const DDPIXELFORMAT& pf) {
    DDSURFACEDESC2 desc{};
    desc.dwSize = sizeof(desc);
    desc.dwFlags = DDSD_CAPS | DDSD_WIDTH | DDSD_HEIGHT | DDSD_PIXELFORMAT;
    desc.dwWidth = desc.dwHeight = kSize;
    desc.ddpfPixelFormat = pf;
    desc.ddsCaps.dwCaps = caps | DDSCAPS_SYSTEMMEMORY;
    IDirectDrawSurface7* s = nullptr;
    EXPECT_EQ(dd->CreateSurface(&desc, &s, nullptr), DD_OK);
    return s;
  }

  // Hands the scene's state to the device.
  void Apply() {
    device->SetTransform(D3DTRANSFORMSTATE_WORLD, &scene.world);
    device->SetTransform(D3DTRANSFORMSTATE_VIEW, &scene.view);
    device->SetTransform(D3DTRANSFORMSTATE_PROJECTION, &scene.projection);
    device->SetRenderState(D3DRENDERSTATE_LIGHTING, scene.lighting);
    device->SetRenderState(D3DRENDERSTATE_AMBIENT, scene.ambient);
    device->SetRenderState(D3DRENDERSTATE_SPECULARENABLE, scene.specular);
    device->SetRenderState(D3DRENDERSTATE_LOCALVIEWER, scene.localViewer);
    device->SetRenderState(D3DRENDERSTATE_NORMALIZENORMALS, scene.normalize);
    device->SetRenderState(D3DRENDERSTATE_DIFFUSEMATERIALSOURCE,
                           scene.colorMaterial ? D3DMCS_COLOR1 : D3DMCS_MATERIAL);
    device->SetRenderState(D3DRENDERSTATE_SHADEMODE, scene.flat ? D3DSHADE_FLAT : D3DSHADE_GOURAUD);
    device->SetMaterial(&scene.material);
    for (DWORD i = 0; i < 8; ++i) device->LightEnable(i, FALSE);
    for (DWORD i = 0; i < scene.lights.size(); ++i) {
      D3DLIGHT7 light = scene.lights[i];
      ASSERT_EQ(device->SetLight(i, &light), D3D_OK);
      ASSERT_EQ(device->LightEnable(i, TRUE), D3D_OK);
    }
  }

  Picture Ours(const std::vector<glref::Vertex>& triangles) {
    Apply();
    EXPECT_EQ(device->BeginScene(), D3D_OK);
    EXPECT_EQ(device->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, scene.clear, 1.0f, 0), D3D_OK);
    std::vector<glref::Vertex> copy = triangles;
    EXPECT_EQ(device->DrawPrimitive(D3DPT_TRIANGLELIST, kFvf, copy.data(), DWORD(copy.size()), 0), D3D_OK);
    EXPECT_EQ(device->EndScene(), D3D_OK);
    Picture p;
    p.pixels.resize(size_t(kSize) * kSize);
    DDSURFACEDESC2 desc{};
    desc.dwSize = sizeof(desc);
    EXPECT_EQ(target->Lock(nullptr, &desc, DDLOCK_WAIT | DDLOCK_READONLY, nullptr), DD_OK);
    for (int y = 0; y < kSize; ++y)
      std::memcpy(&p.pixels[size_t(y) * kSize], static_cast<uint8_t*>(desc.lpSurface) + y * desc.lPitch, kSize * 4);
    EXPECT_EQ(target->Unlock(nullptr), DD_OK);
    for (uint32_t& v : p.pixels) v &= 0xFFFFFF;
    return p;
  }

  Picture Theirs(const std::vector<glref::Vertex>& triangles) { return Picture{glref::Render(scene, triangles)}; }

  uint16_t Depth(int x, int y) {
    DDSURFACEDESC2 desc{};
    desc.dwSize = sizeof(desc);
    EXPECT_EQ(zbuffer->Lock(nullptr, &desc, DDLOCK_WAIT | DDLOCK_READONLY, nullptr), DD_OK);
    uint16_t z;
    std::memcpy(&z, static_cast<uint8_t*>(desc.lpSurface) + y * desc.lPitch + x * 2, 2);
    EXPECT_EQ(zbuffer->Unlock(nullptr), DD_OK);
    return z;
  }

  IDirectDraw7* dd = nullptr;
  IDirect3D7* d3d = nullptr;
  IDirect3DDevice7* device = nullptr;
  IDirectDrawSurface7* target = nullptr;
  IDirectDrawSurface7* zbuffer = nullptr;
  glref::Scene scene;
};

#define SKIP_WITHOUT_REFERENCE()                                                                   \
  do {                                                                                             \
    if (const std::string why = glref::Unavailable(); !why.empty())                               \
      GTEST_SKIP() << "the OpenGL reference renderer is not available: " << why;                  \
  } while (0)

// --- Transforms and viewport ------------------------------------------------------------------------

// A point at (0, 0, 10) under the start-up projection lies in the middle of the viewport with
// depth 9 * 1000 / 999 / 10; the viewport's depth range scales it.
TEST_F(ReferenceTest, KnownPointsProjectIntoTheViewport) {
  scene.lighting = false;
  struct Case {
    float minZ, maxZ;
    DWORD x, y, width, height;
  };
  for (const Case& c : {Case{0.0f, 1.0f, 0, 0, kSize, kSize}, Case{0.25f, 0.75f, 0, 0, kSize, kSize},
                        Case{0.0f, 1.0f, 16, 8, 32, 32}}) {
    D3DVIEWPORT7 viewport = {c.x, c.y, c.width, c.height, c.minZ, c.maxZ};
    ASSERT_EQ(device->SetViewport(&viewport), D3D_OK);
    D3DVIEWPORT7 back{};
    ASSERT_EQ(device->GetViewport(&back), D3D_OK);
    EXPECT_EQ(back.dvMaxZ, c.maxZ);
    // A small triangle around the point, in the plane z = 10.
    const Picture p = Ours({Vtx(-0.1f, -0.1f, 10, 0xFFFF0000), Vtx(0, 0.1f, 10, 0xFFFF0000),
                            Vtx(0.1f, -0.1f, 10, 0xFFFF0000)});
    const int cx = int(c.x + c.width / 2), cy = int(c.y + c.height / 2);
    EXPECT_EQ(p.At(cx, cy), 0xFF0000u) << c.x;
    EXPECT_EQ(p.At(cx + 3, cy), kBackground);
    const double depth = 9.0 * 1000.0 / 999.0 / 10.0;
    EXPECT_NEAR(Depth(cx, cy), (c.minZ + depth * (c.maxZ - c.minZ)) * 65535.0, 2.0) << c.minZ;
  }
}

// World, view and MultiplyTransform compose as Direct3D's row vectors do: the world moves the
// object, the view moves the world, MultiplyTransform puts its matrix first.
TEST_F(ReferenceTest, WorldViewAndMultiplyTransformCompose) {
  scene.lighting = false;
  const std::vector<glref::Vertex> dot = {Vtx(-0.3f, -0.3f, 0, 0xFF00FF00), Vtx(0, 0.3f, 0, 0xFF00FF00),
                                          Vtx(0.3f, -0.3f, 0, 0xFF00FF00)};
  // The object 10 ahead and 2 to the right (world), seen from 1 to the right (view): one to the
  // right of the centre, where x = 1 at distance 10 falls at 32 + 32 * cot(30 deg) / 10.
  scene.world = Translation(2, 0, 10);
  scene.view = Translation(-1, 0, 0);
  Picture p = Ours(dot);
  const int x = int(std::lround(32 + 32 * std::sqrt(3.0) / 10));
  EXPECT_EQ(p.At(x, 32), 0x00FF00u);
  EXPECT_EQ(p.At(32, 32), kBackground);

  Apply();
  D3DMATRIX left = Translation(-2, 0, 0);
  ASSERT_EQ(device->MultiplyTransform(D3DTRANSFORMSTATE_WORLD, &left), D3D_OK);
  D3DMATRIX world{};
  ASSERT_EQ(device->GetTransform(D3DTRANSFORMSTATE_WORLD, &world), D3D_OK);
  EXPECT_EQ(world._41, 0.0f);
  EXPECT_EQ(world._43, 10.0f);
  scene.world = world;
  p = Ours(dot);
  const int mirrored = int(std::lround(32 - 32 * std::sqrt(3.0) / 10));
  EXPECT_EQ(p.At(mirrored, 32), 0x00FF00u);
}

// --- Clipping -----------------------------------------------------------------------------------

// Triangles that cross the camera plane, reach far outside the screen or lie beyond the far plane
// cover what the reference covers, and nothing else.
TEST_F(ReferenceTest, ClippedTrianglesCoverWhatTheReferenceCovers) {
  SKIP_WITHOUT_REFERENCE();
  scene.lighting = false;
  struct Case {
    const char* name;
    std::vector<glref::Vertex> triangles;
    bool drawn;
  };
  const D3DCOLOR red = 0xFFFF0000, green = 0xFF00FF00, blue = 0xFF0000FF;
  const Case cases[] = {
      {"one corner behind the camera", {Vtx(-3, -2, 6, red), Vtx(3, -2, 6, green), Vtx(0, 2, -20, blue)}, true},
      {"two corners behind the camera", {Vtx(-3, -1, -6, red), Vtx(3, -1, -6, green), Vtx(0, 1, 8, blue)}, true},
      {"a floor from behind to far ahead",
       {Vtx(-50, -1, -50, red), Vtx(50, -1, -50, green), Vtx(-50, -1, 500, blue), Vtx(-50, -1, 500, blue),
        Vtx(50, -1, -50, green), Vtx(50, -1, 500, red)},
       true},
      {"far outside the screen", {Vtx(-1e5f, -1e5f, 20, red), Vtx(1e5f, -1e5f, 20, green), Vtx(0, 1e5f, 20, blue)},
       true},
      {"across the far plane", {Vtx(-300, -300, 900, red), Vtx(300, -300, 900, green), Vtx(0, 300, 1100, blue)},
       true},
      {"beside the screen", {Vtx(100, 0, 10, red), Vtx(200, 0, 10, green), Vtx(150, 5, 10, blue)}, false},
      {"behind the camera", {Vtx(-1, -1, -5, red), Vtx(1, -1, -5, green), Vtx(0, 1, -5, blue)}, false},
      {"beyond the far plane", {Vtx(-1, -1, 2000, red), Vtx(1, -1, 2000, green), Vtx(0, 1, 2000, blue)}, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const Picture ours = Ours(c.triangles), theirs = Theirs(c.triangles);
    ASSERT_EQ(theirs.pixels.size(), ours.pixels.size());
    long drawnOurs = 0, drawnTheirs = 0, differing = 0;
    for (size_t i = 0; i < ours.pixels.size(); ++i) {
      const bool here = ours.pixels[i] != kBackground, there = theirs.pixels[i] != kBackground;
      drawnOurs += here;
      drawnTheirs += there;
      differing += here != there;
    }
    EXPECT_EQ(drawnOurs > 0, c.drawn);
    EXPECT_EQ(drawnTheirs > 0, c.drawn);
    // Pixels on an edge may fall either way; a cut in the wrong place would differ by rows.
    EXPECT_LE(differing, 2 * kSize) << drawnOurs << " drawn here, " << drawnTheirs << " by the reference";
    const Comparison k = Compare(ours, theirs, kBackground, 3);
    EXPECT_EQ(k.interior > 0, c.drawn);
    EXPECT_EQ(k.coverage, 0);
    EXPECT_LE(k.worst, 3) << "mean " << k.mean;
  }
}

// --- Lighting -----------------------------------------------------------------------------------

D3DLIGHT7 Directional(float x, float y, float z, D3DCOLORVALUE diffuse, D3DCOLORVALUE specular = {}) {
  D3DLIGHT7 l{};
  l.dltType = D3DLIGHT_DIRECTIONAL;
  l.dcvDiffuse = diffuse;
  l.dcvSpecular = specular;
  l.dvDirection = {{x}, {y}, {z}};
  return l;
}

D3DLIGHT7 Point(float x, float y, float z, D3DCOLORVALUE diffuse, float a0, float a1, float a2) {
  D3DLIGHT7 l{};
  l.dltType = D3DLIGHT_POINT;
  l.dcvDiffuse = diffuse;
  l.dvPosition = {{x}, {y}, {z}};
  l.dvRange = std::sqrt(3.4e38f);
  l.dvAttenuation0 = a0;
  l.dvAttenuation1 = a1;
  l.dvAttenuation2 = a2;
  return l;
}

D3DMATERIAL7 Matte(D3DCOLORVALUE diffuse, D3DCOLORVALUE ambient = {}) {
  D3DMATERIAL7 m{};
  m.diffuse = diffuse;
  m.ambient = ambient;
  return m;
}

// A lit sphere drawn by both, for each kind of light and the states that change the lighting.
// Tolerance: 3 of 255 in any channel of an interior pixel. Both light the vertices and
// interpolate the colours; what remains is rounding: ours packs the lit colours to 8 bits per
// vertex and steps them in fixed point, OpenGL interpolates floats.
TEST_F(ReferenceTest, LightingMatchesTheReference) {
  SKIP_WITHOUT_REFERENCE();
  struct Case {
    const char* name;
    std::function<void(glref::Scene&)> set;
  };
  auto sphereAt = [](glref::Scene& s) {
    s.world = Translation(0, 0, 5);
    s.material = Matte(Rgba(0.8f, 0.7f, 0.6f), Rgba(0.2f, 0.3f, 0.4f));
  };
  const Case cases[] = {
      {"directional",
       [&](glref::Scene& s) {
         sphereAt(s);
         s.lights = {Directional(1, -1, 1, Rgba(1, 1, 1))};
       }},
      {"two coloured directional lights and the ambient",
       [&](glref::Scene& s) {
         sphereAt(s);
         s.ambient = 0xFF404040;
         s.lights = {Directional(1, 0, 0.5f, Rgba(1, 0.2f, 0.2f)), Directional(-1, -0.5f, 0.5f, Rgba(0.1f, 0.3f, 1))};
       }},
      {"point light with attenuation",
       [&](glref::Scene& s) {
         sphereAt(s);
         s.lights = {Point(-1.5f, 1.5f, 2.5f, Rgba(1, 1, 0.8f), 0.2f, 0.2f, 0.1f)};
       }},
      {"hard spot cone",
       [&](glref::Scene& s) {
         sphereAt(s);
         D3DLIGHT7 spot = Point(0, 0, 0, Rgba(1, 1, 1), 1, 0, 0);
         spot.dltType = D3DLIGHT_SPOT;
         spot.dvDirection = {{0.05f}, {0.1f}, {1}};
         spot.dvTheta = spot.dvPhi = 0.25f;
         spot.dvFalloff = 1.0f;
         s.lights = {spot};
       }},
      {"specular, local viewer",
       [&](glref::Scene& s) {
         sphereAt(s);
         s.specular = true;
         s.material.specular = Rgba(1, 1, 1);
         s.material.power = 12.0f;
         s.lights = {Directional(0.6f, -0.6f, 1, Rgba(0.6f, 0.6f, 0.6f), Rgba(1, 1, 1))};
       }},
      {"specular, infinite viewer",
       [&](glref::Scene& s) {
         sphereAt(s);
         s.specular = true;
         s.localViewer = false;
         s.material.specular = Rgba(0.5f, 1, 0.5f);
         s.material.power = 6.0f;
         s.lights = {Directional(-0.3f, -0.6f, 1, Rgba(0.5f, 0.5f, 0.5f), Rgba(1, 1, 1))};
       }},
      {"emissive, light ambient and global ambient",
       [&](glref::Scene& s) {
         sphereAt(s);
         s.ambient = 0xFF202020;
         s.material.emissive = Rgba(0.1f, 0, 0.2f);
         D3DLIGHT7 l = Directional(0, -1, 1, Rgba(0.5f, 0.5f, 0.5f));
         l.dcvAmbient = Rgba(0.3f, 0.3f, 0.3f);
         s.lights = {l};
       }},
      {"diffuse from the vertex colour",
       [&](glref::Scene& s) {
         sphereAt(s);
         s.colorMaterial = true;
         s.lights = {Directional(0.5f, -0.5f, 1, Rgba(1, 1, 1))};
       }},
      {"scaled world, normals normalised",
       [&](glref::Scene& s) {
         sphereAt(s);
         s.world._11 = s.world._22 = s.world._33 = 1.6f;
         s.normalize = true;
         s.lights = {Directional(1, -1, 1, Rgba(1, 1, 1))};
       }},
      {"moved camera, flat shading",
       [&](glref::Scene& s) {
         sphereAt(s);
         s.view = Translation(0.5f, -0.3f, 1.0f);
         s.flat = true;
         s.lights = {Point(2, 2, 0, Rgba(1, 1, 1), 1, 0, 0)};
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    scene = glref::Scene{};
    scene.width = scene.height = kSize;
    scene.world = scene.view = Identity();
    scene.projection = Projection();
    scene.clear = kBackground;
    c.set(scene);
    const std::vector<glref::Vertex> sphere = Sphere(1.5f, 12, 0xFFFF8040, 0xFF2060FF);
    const Picture ours = Ours(sphere), theirs = Theirs(sphere);
    ASSERT_EQ(theirs.pixels.size(), ours.pixels.size());
    const Comparison k = Compare(ours, theirs, kBackground, 3, scene.flat);
    EXPECT_GT(k.interior, 500);
    EXPECT_EQ(k.coverage, 0);
    EXPECT_EQ(k.over, 0) << "worst " << k.worst << ", mean " << k.mean;
    EXPECT_LT(k.mean, 1.0);
  }
}

// What OpenGL has no equivalent for, against Direct3D 7's formulas: the soft spot cone, the range,
// the specular colour from the vertex, the material sources with COLORVERTEX off, and vertices
// without normals. One large square at z = 10 faces the camera; its vertices are lit, so each
// pixel sampled lies on a vertex.
TEST_F(ReferenceTest, LightingFollowsTheFormulasWhereOpenGLDiffers) {
  device->SetRenderState(D3DRENDERSTATE_SHADEMODE, D3DSHADE_GOURAUD);
  device->SetRenderState(D3DRENDERSTATE_COLORVERTEX, TRUE);
  device->SetRenderState(D3DRENDERSTATE_SPECULARENABLE, TRUE);
  device->SetRenderState(D3DRENDERSTATE_DITHERENABLE, FALSE);
  D3DMATRIX projection = Projection();
  device->SetTransform(D3DTRANSFORMSTATE_PROJECTION, &projection);
  // A grid of vertices, 8 a side, at screen pixels 0, 9, 18, ... 63 (at z = 10 a pixel is
  // 10 / (32 * cot 30 deg) world units). Columns 0 to 6 are sampled: the last lies on the grid's
  // right edge, which the fill rule leaves out.
  const float unit = 10.0f / (32.0f * std::sqrt(3.0f));
  auto at = [&](int px) { return (float(px) - 32.0f) * unit; };
  constexpr int kGrid = 8, kStep = 9;
  struct LitVertex {
    float x, y, z, nx, ny, nz;
    D3DCOLOR diffuse, specular;
  };
  auto grid = [&](D3DCOLOR diffuse, D3DCOLOR specular) {
    std::vector<LitVertex> out;
    for (int r = 0; r + 1 < kGrid; ++r)
      for (int c = 0; c + 1 < kGrid; ++c) {
        auto v = [&](int rr, int cc) {
          return LitVertex{at(cc * kStep), -at(rr * kStep), 10, 0, 0, -1, diffuse, specular};
        };
        out.insert(out.end(), {v(r, c), v(r, c + 1), v(r + 1, c), v(r + 1, c), v(r, c + 1), v(r + 1, c + 1)});
      }
    return out;
  };
  auto draw = [&](const D3DLIGHT7& light, const D3DMATERIAL7& material, DWORD fvf, D3DCOLOR diffuse,
                  D3DCOLOR specular) {
    D3DLIGHT7 l = light;
    D3DMATERIAL7 m = material;
    EXPECT_EQ(device->SetLight(0, &l), D3D_OK);
    EXPECT_EQ(device->LightEnable(0, TRUE), D3D_OK);
    EXPECT_EQ(device->SetMaterial(&m), D3D_OK);
    std::vector<LitVertex> vertices = grid(diffuse, specular);
    EXPECT_EQ(device->BeginScene(), D3D_OK);
    EXPECT_EQ(device->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0, 1.0f, 0), D3D_OK);
    if (fvf == (D3DFVF_XYZ | D3DFVF_DIFFUSE)) {
      // No normal: the same positions with the colour right after them.
      struct Plain {
        float x, y, z;
        D3DCOLOR c;
      };
      std::vector<Plain> plain;
      for (const LitVertex& v : vertices) plain.push_back({v.x, v.y, v.z, v.diffuse});
      EXPECT_EQ(device->DrawPrimitive(D3DPT_TRIANGLELIST, fvf, plain.data(), DWORD(plain.size()), 0), D3D_OK);
    } else {
      EXPECT_EQ(device->DrawPrimitive(D3DPT_TRIANGLELIST, fvf, vertices.data(), DWORD(vertices.size()), 0),
                D3D_OK);
    }
    EXPECT_EQ(device->EndScene(), D3D_OK);
  };
  auto pixel = [&](int col, int row) {
    DDSURFACEDESC2 desc{};
    desc.dwSize = sizeof(desc);
    EXPECT_EQ(target->Lock(nullptr, &desc, DDLOCK_WAIT | DDLOCK_READONLY, nullptr), DD_OK);
    uint32_t v;
    std::memcpy(&v, static_cast<uint8_t*>(desc.lpSurface) + row * kStep * desc.lPitch + col * kStep * 4, 4);
    EXPECT_EQ(target->Unlock(nullptr), DD_OK);
    return v & 0xFFFFFF;
  };
  auto channel = [](double v) { return int(std::lround(std::clamp(v, 0.0, 1.0) * 255.0)); };
  const DWORD kLit = D3DFVF_XYZ | D3DFVF_NORMAL | D3DFVF_DIFFUSE | D3DFVF_SPECULAR;
  // Where grid vertex (col, row) lies, and the unit vector from it to a point.
  auto position = [&](int col, int row) { return std::array<double, 3>{at(col * kStep), -at(row * kStep), 10.0}; };

  SCOPED_TRACE("soft spot cone");
  {
    D3DLIGHT7 spot{};
    spot.dltType = D3DLIGHT_SPOT;
    spot.dcvDiffuse = Rgba(1, 1, 1);
    spot.dvPosition = {{0}, {0}, {0}};
    spot.dvDirection = {{0}, {0}, {1}};
    spot.dvRange = 100.0f;
    spot.dvAttenuation0 = 1.0f;
    spot.dvTheta = 0.3f;
    spot.dvPhi = 0.9f;
    spot.dvFalloff = 2.0f;
    draw(spot, Matte(Rgba(1, 1, 1)), kLit, 0xFFFFFFFF, 0);
    for (int col = 0; col + 1 < kGrid; ++col) {
      const auto p = position(col, 3);
      const double length = std::sqrt(p[0] * p[0] + p[1] * p[1] + p[2] * p[2]);
      const double rho = p[2] / length;  // the axis is +z
      const double inner = std::cos(0.15), outer = std::cos(0.45);
      const double spotFactor = rho > inner ? 1.0 : rho <= outer ? 0.0 : std::pow((rho - outer) / (inner - outer), 2.0);
      const double facing = p[2] / length;  // the normal faces the camera, the light sits on it
      const uint32_t want = uint32_t(channel(facing * spotFactor)) * 0x010101u;
      const uint32_t got = pixel(col, 3);
      EXPECT_NEAR(int(got & 255), int(want & 255), 1) << "column " << col;
    }
  }
  SCOPED_TRACE("range");
  {
    D3DLIGHT7 point = Point(0, 0, 0, Rgba(1, 1, 1), 1, 0, 0);
    point.dvRange = 10.3f;  // reaches the vertices near the middle only
    draw(point, Matte(Rgba(1, 1, 1)), kLit, 0xFFFFFFFF, 0);
    for (int col = 0; col + 1 < kGrid; ++col) {
      const auto p = position(col, 3);
      const double length = std::sqrt(p[0] * p[0] + p[1] * p[1] + p[2] * p[2]);
      const int want = length > 10.3 ? 0 : channel(p[2] / length);
      EXPECT_NEAR(int(pixel(col, 3) & 255), want, 1) << "column " << col;
    }
  }
  SCOPED_TRACE("specular colour from the vertex, material ambient from the vertex diffuse");
  {
    device->SetRenderState(D3DRENDERSTATE_SPECULARMATERIALSOURCE, D3DMCS_COLOR2);
    device->SetRenderState(D3DRENDERSTATE_AMBIENTMATERIALSOURCE, D3DMCS_COLOR1);
    device->SetRenderState(D3DRENDERSTATE_DIFFUSEMATERIALSOURCE, D3DMCS_MATERIAL);
    device->SetRenderState(D3DRENDERSTATE_AMBIENT, 0xFF808080);
    D3DLIGHT7 light = Directional(0, 0, 1, Rgba(0, 0, 0), Rgba(1, 1, 1));
    D3DMATERIAL7 m = Matte(Rgba(0, 0, 0));
    m.specular = Rgba(1, 1, 1);
    m.power = 1.0f;
    draw(light, m, kLit, 0xFF0000FF, 0xFF00FF00);
    // The light shines along +z onto normals facing -z: N.L = 1. Local viewer: the half vector
    // is between the way to the eye and (0, 0, -1).
    for (int col = 0; col + 1 < kGrid; ++col) {
      const auto p = position(col, 3);
      const double length = std::sqrt(p[0] * p[0] + p[1] * p[1] + p[2] * p[2]);
      double h[3] = {-p[0] / length, -p[1] / length, -p[2] / length - 1.0};
      const double hl = std::sqrt(h[0] * h[0] + h[1] * h[1] + h[2] * h[2]);
      const double nh = -h[2] / hl;  // the normal is (0, 0, -1)
      const uint32_t got = pixel(col, 3);
      EXPECT_NEAR(int((got >> 8) & 255), channel(nh), 1) << "specular from colour 2, column " << col;
      EXPECT_NEAR(int(got & 255), 128, 1) << "ambient from colour 1, column " << col;
      EXPECT_EQ(got >> 16, 0u) << col;
    }
    device->SetRenderState(D3DRENDERSTATE_COLORVERTEX, FALSE);
    draw(light, m, kLit, 0xFF0000FF, 0xFF00FF00);
    const uint32_t white = pixel(3, 3);  // COLORVERTEX off: the material's white specular, no ambient
    for (int shift : {0, 8, 16}) EXPECT_GE(int((white >> shift) & 255), 250) << shift;
    device->SetRenderState(D3DRENDERSTATE_COLORVERTEX, TRUE);
    device->SetRenderState(D3DRENDERSTATE_SPECULARMATERIALSOURCE, D3DMCS_COLOR2);
    device->SetRenderState(D3DRENDERSTATE_AMBIENTMATERIALSOURCE, D3DMCS_MATERIAL);
    device->SetRenderState(D3DRENDERSTATE_DIFFUSEMATERIALSOURCE, D3DMCS_COLOR1);
    device->SetRenderState(D3DRENDERSTATE_AMBIENT, 0);
  }
  SCOPED_TRACE("no normal: ambient and emissive only");
  {
    device->SetRenderState(D3DRENDERSTATE_AMBIENT, 0xFF404040);
    D3DMATERIAL7 m = Matte(Rgba(1, 1, 1), Rgba(1, 0.5f, 0));
    m.emissive = Rgba(0, 0, 0.25f);
    draw(Directional(0, 0, 1, Rgba(1, 1, 1)), m, D3DFVF_XYZ | D3DFVF_DIFFUSE, 0xFFFFFFFF, 0);
    const uint32_t got = pixel(3, 3);
    EXPECT_NEAR(int(got >> 16), 64, 1);
    EXPECT_NEAR(int((got >> 8) & 255), 32, 1);
    EXPECT_NEAR(int(got & 255), 64, 1);
    device->SetRenderState(D3DRENDERSTATE_LIGHTING, FALSE);
    draw(Directional(0, 0, 1, Rgba(1, 1, 1)), m, D3DFVF_XYZ | D3DFVF_DIFFUSE, 0xFF123456, 0);
    EXPECT_EQ(pixel(3, 3), 0x123456u) << "lighting off: the vertex colour";
  }
}

}  // namespace
