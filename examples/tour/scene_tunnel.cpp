// scene_tunnel.cpp -- the tunnel map: a 64 x 64 texture flown through, the map rebuilt with
// another distance metric every four seconds (round, square, diamond, cross).
#include "draw/zo_draw.h"
#include "examples/tour/tour.h"

namespace {

int Texture = 0;
int Metric = -1;
const char* const MetricNames[] = {"BuildTunnelMap, metric 0: round, twisted", "metric 1: square",
                                   "metric 2: diamond", "metric 3: cross"};

}  // namespace

int OpenTunnel() {
  zoDraw::SetKeyColor(0);
  Texture = MakeCard(64, 64);
  Metric = -1;
  return Texture != 0;
}

void DrawTunnel() {
  int metric = SceneFrames / 240 % 4;
  if (metric != Metric) {
    if (!zoDraw::BuildTunnelMap(64, zoDraw::ScreenWidth, zoDraw::ScreenHeight - CaptionHeight, -1, -1, 40,
                                metric == 0 ? 1 : 0, metric))
      return;
    Metric = metric;
  }
  zoDraw::TunnelMap(0, 0, SceneFrames, SceneFrames * 2, Texture);
  PictureLabel(8, 8, MetricNames[Metric]);
}

void CloseTunnel() {
  zoDraw::ReleaseObject(Texture);
}
