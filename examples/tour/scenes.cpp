// scenes.cpp -- the tour's scene table: one row per scene, in the order Left/Right walk them.
// Each group keeps its rows together; a new scene is one file and one row here.
#include "examples/tour/tour.h"

const TourScene Scenes[] = {
    {"contents", "Contents", OpenContents, DrawContents, CloseContents, 2},

    // Pictures: packs, software blits, screen effects.

    // 3D: primitives, lights, transforms.

    // Sound: streams, playback controls, echo.

    // Text and input: formatted text, reveal, joystick.
};

const int SceneTotal = sizeof Scenes / sizeof Scenes[0];
