// scenes.cpp -- the tour's scene table: one row per scene, in the order Left/Right walk them.
// Each group keeps its rows together; a new scene is one file and one row here.
#include "examples/tour/tour.h"

const TourScene Scenes[] = {
    {"contents", "Contents", OpenContents, DrawContents, CloseContents, 2},

    // Pictures: packs, software blits, screen effects.
    {"pack", "Pack files: pictures found by name", OpenPack, DrawPack, ClosePack, 70},
    {"blends", "Pixel blits: blends, fades, colours, blurs", OpenBlends, DrawBlends, CloseBlends, 2},
    {"rows", "Row blits: waves, tiles, scan lines, stretches", OpenRows, DrawRows, CloseRows, 40},
    {"turns", "Rotations, zooms, ripples and the glow", OpenTurns, DrawTurns, CloseTurns, 40},
    {"tunnel", "The tunnel map", OpenTunnel, DrawTunnel, CloseTunnel, 60},
    {"wipe", "The wipe of the clip window", OpenWipe, DrawWipe, CloseWipe, 30},
    {"fire", "Fire", OpenFire, DrawFire, CloseFire, 120},
    {"effects", "Screen effects: blur, zoom, mosaic, grain", OpenEffects, DrawEffects, CloseEffects, 30},

    // 3D: primitives, lights, transforms.

    // Sound: streams, playback controls, echo.

    // Text and input: formatted text, reveal, joystick.
};

const int SceneTotal = sizeof Scenes / sizeof Scenes[0];
