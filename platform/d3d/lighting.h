// lighting.h -- Direct3D 7's fixed-function vertex lighting: the enabled lights, the material and
// the lighting render states, applied to vertices in camera space.
#pragma once

#include "d3d/matrix.h"

#include <d3d.h>

#include <vector>

namespace d3d {

// The render states lighting reads.
struct LightingStates {
  D3DCOLOR ambient = 0;  // D3DRENDERSTATE_AMBIENT
  bool specular = false;
  bool localViewer = true;
  bool normalizeNormals = false;
  bool colorVertex = true;
  D3DMATERIALCOLORSOURCE diffuseSource = D3DMCS_COLOR1;
  D3DMATERIALCOLORSOURCE specularSource = D3DMCS_COLOR2;
  D3DMATERIALCOLORSOURCE ambientSource = D3DMCS_MATERIAL;
  D3DMATERIALCOLORSOURCE emissiveSource = D3DMCS_MATERIAL;
};

class Lighting {
 public:
  // Lights are given in world space and lit in camera space, where `view` takes them.
  void Setup(const std::vector<D3DLIGHT7>& lights, const D3DMATRIX& view, const D3DMATERIAL7& material,
             const LightingStates& states);

  // The lit colours of one vertex at `position` with `normal` (camera space), given its own
  // colours where it has them (null where not). Out: blue, green, red, alpha, 0 to 255, clamped.
  // Without specular lighting the specular colour is black.
  void Light(const Vec3& position, const Vec3& normal, const D3DCOLOR* diffuse, const D3DCOLOR* specular,
             float outDiffuse[4], float outSpecular[4]) const;

 private:
  struct Colour {
    float r = 0.0f, g = 0.0f, b = 0.0f, a = 0.0f;
  };
  struct Source {
    D3DMATERIALCOLORSOURCE from;
    Colour material;
  };
  struct CameraLight {
    D3DLIGHTTYPE type;
    Colour diffuse, specular, ambient;
    Vec3 position;  // point and spot
    Vec3 toLight;   // directional: towards the light
    Vec3 axis;      // spot: the way it shines
    float range;
    float attenuation[3];
    float cosInner, cosOuter, falloff;  // spot: halves of theta and phi
  };
  static Colour Pick(const Source& source, const D3DCOLOR* diffuse, const D3DCOLOR* specular);

  std::vector<CameraLight> lights_;
  Colour globalAmbient_;
  Source diffuse_, specular_, ambient_, emissive_;
  float power_ = 0.0f;
  bool specularOn_ = false, localViewer_ = true, normalize_ = false;
};

}  // namespace d3d
