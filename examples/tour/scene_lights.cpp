// scene_lights.cpp -- the three kinds of device light, each on its own floor and ball: a
// directional light, a point light circling its ball, a spot light sweeping across its
// own. A small glowing ball marks where the point and spot lights are.
#include <cmath>

#include "d3d/zo_4d.h"
#include "draw/zo_draw.h"
#include "examples/tour/tour.h"
#include "text/zo_text.h"

namespace {

// Lights three pairs of floor and ball, each by one lamp alone. Opening builds the shapes and
// lamps, fills in the light table and applies it. Each frame moves the point and spot lights in
// that table, applies them again, and switches the lamps between draws. One set of shapes serves
// all three columns, placed anew for each draw. An object of 0 and a lamp of -1 mean there is
// none, which lets closing also clean up after a failed opening.
int Floor = 0, Ball = 0, Marker = 0;
int Lamps[3] = {-1, -1, -1};  // directional, point, spot
const float Columns[3] = {-4.4f, 0.0f, 4.4f};

// The device lights a draw with the lamps enabled at that moment, so this must come before the
// draw. An index of -1 matches no lamp and turns all three off.
void OnlyLamp(int lit) {
  for (int i = 0; i < 3; ++i) zo4D::Device->LightEnable(Lamps[i], i == lit ? TRUE : FALSE);
}

}  // namespace

int OpenLights() {
  // The device computes light at the vertices, so the floor is finely divided to show the edge of
  // the spot's cone.
  Floor = zo4D::Primitive::Square(24, 24, 4.0f, 6.0f);
  Ball = zo4D::Primitive::Sphere(14, 1.4f, 0.0f, 0.0f, 0);
  Marker = zo4D::Primitive::Sphere(6, 0.25f, 0.0f, 0.0f, 0);
  Lamps[0] = zo4D::Light::Create(1);
  // The kinds passed to Create do not follow the array's order: 3 makes the point light and 2 the
  // spot.
  Lamps[1] = zo4D::Light::Create(3);
  Lamps[2] = zo4D::Light::Create(2);
  if (Floor == 0 || Ball == 0 || Marker == 0) {
    CloseLights();
    return 0;
  }
  zo4D::SetMaterialDiffuse(Floor, 0.85f, 0.85f, 0.8f);
  zo4D::SetMaterialAmbient(Floor, 0.1f, 0.1f, 0.1f);
  zo4D::SetMaterialSpecular(Floor, 0.0f, 0.0f, 0.0f);
  zo4D::SetMaterialDiffuse(Ball, 0.9f, 0.5f, 0.25f);
  zo4D::SetMaterialAmbient(Ball, 0.1f, 0.05f, 0.02f);
  zo4D::SetMaterialPower(Ball, 24.0f);
  // With no diffuse or ambient colour, the marker shows just its own glow.
  zo4D::SetMaterialDiffuse(Marker, 0.0f, 0.0f, 0.0f);
  zo4D::SetMaterialAmbient(Marker, 0.0f, 0.0f, 0.0f);
  zo4D::SetMaterialEmissive(Marker, 1.0f, 1.0f, 0.7f);
  D3DLIGHT7& sun = zo4D::DeviceLightTable[Lamps[0]].light;
  sun.dvDirection = {{0.5f}, {-1.0f}, {0.6f}};
  sun.dcvSpecular = {{1.0f}, {1.0f}, {1.0f}, {0.0f}};
  zo4D::Light::SetColor(Lamps[0], 1.0f, 0.95f, 0.85f);
  D3DLIGHT7& bulb = zo4D::DeviceLightTable[Lamps[1]].light;
  // Brightness is divided by a sum that grows with distance: at 2 units these two factors give 0.4
  // + 0.3 * 2 = 1.0. Beyond dvRange the light has no effect.
  bulb.dvAttenuation0 = 0.4f;
  bulb.dvAttenuation1 = 0.3f;
  bulb.dvRange = 8.0f;
  bulb.dcvSpecular = {{1.0f}, {1.0f}, {1.0f}, {0.0f}};
  zo4D::Light::SetColor(Lamps[1], 0.6f, 0.9f, 1.0f);
  D3DLIGHT7& spot = zo4D::DeviceLightTable[Lamps[2]].light;
  spot.dvAttenuation0 = 1.0f;
  // Theta is the full angle of the bright inner cone and phi that of the outer cone, in radians;
  // phi must not be smaller than theta.
  spot.dvTheta = 0.35f;
  spot.dvPhi = 0.8f;
  spot.dvRange = 20.0f;
  spot.dcvSpecular = {{1.0f}, {1.0f}, {1.0f}, {0.0f}};
  zo4D::Light::SetColor(Lamps[2], 1.0f, 0.9f, 0.5f);
  // Edits to the table reach the device through Apply, so this follows all of them.
  for (int lamp : Lamps) zo4D::Light::Apply(lamp);
  zo4D::SetAmbient(0.2f, 0.2f, 0.2f);
  LookFrom(0.0f, 4.0f, -8.0f, 0.42f);
  return 1;
}

void DrawLights() {
  zoDraw::Clear();
  const float t = 0.04f * static_cast<float>(SceneFrames);
  // The point light circles the middle ball; the spot hangs above the right floor and sweeps.
  D3DLIGHT7& bulb = zo4D::DeviceLightTable[Lamps[1]].light;
  // A circle of radius 1.5 around x = 0, z = 1.5; at 0.04 a frame, one round takes about 157
  // frames.
  bulb.dvPosition = {{Columns[1] - 1.5f * std::cos(t)}, {1.5f}, {1.5f - 1.5f * std::sin(t)}};
  zo4D::Light::Apply(Lamps[1]);
  D3DLIGHT7& spot = zo4D::DeviceLightTable[Lamps[2]].light;
  spot.dvPosition = {{Columns[2]}, {3.2f}, {-1.0f}};
  // From a height of 3.2, a sideways slope of up to 0.5 moves the beam's centre 1.6 to either side
  // at floor level, from x = 2.8 to 6.0.
  spot.dvDirection = {{0.5f * std::sin(0.7f * t)}, {-1.0f}, {0.6f}};
  zo4D::Light::Apply(Lamps[2]);
  if (zo4D::BeginScene()) {
    zo4D::Clear();
    zo4D::SetSpecular(1);
    for (int i = 0; i < 3; ++i) {
      OnlyLamp(i);
      PlaceObject(0.0f, 0.0f, Columns[i], 0.0f, 1.5f);
      UseMaterialOf(Floor);
      zo4D::Draw(Floor, 1);
      PlaceObject(t, 0.0f, Columns[i], 0.7f, 1.5f);
      UseMaterialOf(Ball);
      zo4D::Draw(Ball, 1);
    }
    // The markers are drawn with all lamps off, at the positions the lights were given above.
    OnlyLamp(-1);
    UseMaterialOf(Marker);
    PlaceObject(0.0f, 0.0f, bulb.dvPosition.x, bulb.dvPosition.y, bulb.dvPosition.z);
    zo4D::Draw(Marker, 1);
    PlaceObject(0.0f, 0.0f, spot.dvPosition.x, spot.dvPosition.y, spot.dvPosition.z);
    zo4D::Draw(Marker, 1);
    zo4D::EndScene();
  }
  zoText::SetFont(1, 14, 0, 0, 0, 0);
  zoText::SetColor(RGB(200, 200, 200), RGB(0, 0, 0), 1);
  zoText::Print(60, 24, "Directional");
  zoText::Print(290, 24, "Point");
  zoText::Print(510, 24, "Spot");
  zoText::EndFont();
}

void CloseLights() {
  if (Floor > 0) zo4D::ResetObject(Floor);
  if (Ball > 0) zo4D::ResetObject(Ball);
  if (Marker > 0) zo4D::ResetObject(Marker);
  Floor = Ball = Marker = 0;
  // Lamp 0 is a valid index, so the test is >= 0, unlike that for the objects.
  for (int& lamp : Lamps) {
    if (lamp >= 0) zo4D::Light::Release(lamp);
    lamp = -1;
  }
  ResetSpace();
}
