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
    {"primitives", "Primitives, lit and turning", OpenPrimitives, DrawPrimitives, ClosePrimitives, 30},
    {"lights", "Directional, point and spot lights", OpenLights, DrawLights, CloseLights, 30},
    {"sphere", "A lit, textured sphere", OpenSphere, DrawSphere, CloseSphere, 30},
    {"colorkey", "A colour-keyed texture", OpenColorKey, DrawColorKey, CloseColorKey, 30},

    // Sound: streams, playback controls, echo.
    {"stream", "A stream and its ring buffer", OpenStream, DrawStream, CloseStream, 270},
    {"echo", "Echo swept left and right", OpenEcho, DrawEcho, CloseEcho, 200},

    // Text and input: formatted text, reveal, joystick.
    {"reveal", "Formatted text revealed in a text window", OpenReveal, DrawReveal, CloseReveal, 420},
    {"smooth", "Smooth double-size text over any background", OpenSmooth, DrawSmooth, CloseSmooth, 2},
    {"joystick", "Joystick: positions, directions, edges, holds", OpenJoystick, DrawJoystick, CloseJoystick, 2},
};

const int SceneTotal = sizeof Scenes / sizeof Scenes[0];
