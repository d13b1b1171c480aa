// The desktop's window through SDL2 (a DisplayOps of host/display.h), and its SDL window for
// code that needs SDL itself (tests reading pixels back).
#pragma once

#include <SDL.h>

#include "host/display.h"

extern const DisplayOps SdlDisplay;

// Null while the SDL display is not open.
SDL_Window* SdlDisplayWindow();
// Whether the open window draws a look other than the plain one with the renderer's own passes
// (on a graphics card), rather than with RenderLook in software.
bool SdlDisplayDrawsLookOnGpu();
