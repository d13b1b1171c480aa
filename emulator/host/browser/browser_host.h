// The browser's host layer: the page's canvas, keys, game pads and Web Audio behind the same
// display, sound and timing interfaces as the desktop's window, audio device and clock; the
// browser's entry point (program/browser_main) hands them to start-up. The page's script
// (page/) owns the elements and the audio context; the machine reaches them through Module.host.
#pragma once

#include <cstdint>

#include "host/display.h"
#include "host/host_timing.h"
#include "host/sound_output.h"

extern const DisplayOps BrowserDisplay;
extern const SoundOutputOps BrowserSoundOutput;
extern const HostTimingOps BrowserTiming;

// True while the page is hidden or paused, or the machine has reached the frame the page asked
// it to stop at (BrowserHoldAtFrame): the machine stands still.
bool BrowserHeld();
// The machine stands once the frame event `frame` has drawn its picture; 0 lets it run on.
void BrowserHoldAtFrame(uint32_t frame);

// Takes the page's key events (KeyboardEvent.code) and its visibility from the element the
// page named; called once before the machine starts.
void BrowserListen(const char* keyTarget);

// The keys delivered to the machine so far, as lines of an events file ("FRAME key #CODE
// down"), so a run in the page can be replayed by the desktop program.
const char* BrowserInputLog();
