// scene_sphere.cpp -- a textured ellipsoid of 20 rings turning under two lights: the texture
// modulated by the lit colour, with a specular highlight added on top.
#include <cmath>

#include "d3d/zo_4d.h"
#include "draw/zo_draw.h"
#include "examples/tour/tour.h"
#include "text/zo_text.h"

namespace {

// Paints a globe texture from a formula, wraps it on a sphere and turns the sphere a little each
// frame. Opening builds the sphere and texture, joins them, then sets up the material, both lamps
// and the camera; the lamps stay fixed afterwards, so drawing has only to place the globe. A 0
// here and a -1 in the lamps mean nothing is held, so closing can follow a partly failed opening.
int Globe = 0, Map = 0;
int Lamps[2] = {-1, -1};

// Sea and land: the land a few blobs, with the lines of latitude and longitude drawn over them.
COLORREF GlobeTexel(int x, int y) {
  // Grid lines come first and so cover land and sea: 256 / 32 gives 8 meridians, 45 degrees apart.
  if (x % 32 == 0 || y % 32 == 0) return RGB(240, 240, 220);
  const double u = x / 256.0 * 6.2831853, v = y / 256.0 * 3.1415927;
  // Whole multiples of u make the pattern meet itself where the texture's left and right edges
  // join. At x = 21, y = 33 the sum is about 0.64, which is land, coloured RGB(93, 150, 60).
  const double land = std::sin(3.0 * u) * std::sin(2.0 * v) + 0.6 * std::sin(5.0 * u + 1.0) * std::cos(3.0 * v);
  if (land > 0.45) return RGB(70 + (x * 3) % 40, 150, 60);
  // What is left between 0.3 and 0.45 forms a sandy rim around the land.
  if (land > 0.3) return RGB(220, 200, 120);
  return RGB(30, 80 + y / 4, 190);
}

}  // namespace

int OpenSphere() {
  Globe = zo4D::Primitive::Sphere(20, 4.2f, 4.2f, 0.0f, 0);
  Map = PaintTexture(256, 256, GlobeTexel);
  if (Globe == 0 || Map == 0) {
    CloseSphere();
    return 0;
  }
  zo4D::SetObjectTexture(Globe, Map);
  // Full ambient lets the scene's 0.15 through unchanged, so the side away from the lamps is not
  // black.
  zo4D::SetMaterialAmbient(Globe, 1.0f, 1.0f, 1.0f);
  zo4D::SetMaterialSpecular(Globe, 0.7f, 0.7f, 0.7f);
  zo4D::SetMaterialPower(Globe, 30.0f);
  Lamps[0] = zo4D::Light::Create(1);
  zo4D::DeviceLightTable[Lamps[0]].light.dvDirection = {{0.7f}, {-0.4f}, {0.6f}};
  zo4D::DeviceLightTable[Lamps[0]].light.dcvSpecular = {{1.0f}, {1.0f}, {1.0f}, {0.0f}};
  zo4D::Light::Apply(Lamps[0]);
  Lamps[1] = zo4D::Light::Create(3);
  zo4D::DeviceLightTable[Lamps[1]].light.dvPosition = {{-5.0f}, {2.0f}, {-3.0f}};
  // The light is divided by 0.6 + 0.02 * distance, so it fades slowly: at 5 units the divisor is
  // 0.7.
  zo4D::DeviceLightTable[Lamps[1]].light.dvAttenuation0 = 0.6f;
  zo4D::DeviceLightTable[Lamps[1]].light.dvAttenuation1 = 0.02f;
  zo4D::Light::SetColor(Lamps[1], 0.5f, 0.4f, 0.9f);
  zo4D::Light::Apply(Lamps[1]);
  zo4D::SetAmbient(0.15f, 0.15f, 0.15f);
  LookFrom(0.0f, 0.0f, -7.0f, 0.0f);
  return 1;
}

void DrawSphere() {
  zoDraw::Clear();
  if (zo4D::BeginScene()) {
    zo4D::Clear();
    zo4D::SetSpecular(1);
    // At 0.02 radians a frame, a full turn takes about 314 frames.
    PlaceObject(-0.02f * static_cast<float>(SceneFrames), 0.35f, 0.0f, 0.0f, 0.0f);
    UseMaterialOf(Globe);
    zo4D::Draw(Globe, 1);
    zo4D::EndScene();
  }
  zoText::SetFont(1, 14, 0, 0, 0, 0);
  zoText::SetColor(RGB(200, 200, 200), RGB(0, 0, 0), 1);
  zoText::Print(16, 16, "zo4D::Primitive::Sphere (20 rings), a texture, a directional and a point light");
  zoText::EndFont();
}

void CloseSphere() {
  if (Globe > 0) zo4D::ResetObject(Globe);
  if (Map > 0) zoDraw::ReleaseObject(Map);
  Globe = Map = 0;
  for (int& lamp : Lamps) {
    if (lamp >= 0) zo4D::Light::Release(lamp);
    // Marked as empty so that closing again does not release the lamp twice.
    lamp = -1;
  }
  ResetSpace();
}
