// Timed input for headless and scripted runs: key presses, typed text, screenshots, dumps
// and quitting, each at a given frame event.
#pragma once

#include <cstdint>
#include <string>

// A script larger than this is refused (a day of events a frame is far smaller).
inline constexpr uint64_t MaxEventScriptSize = 4 << 20;

// Reads FILE; on a bad line returns false with "FILE:LINE: reason" in error, and for a file
// that cannot be read (missing, not a regular file, too large) "Events file FILE not found", ...
bool LoadEventScript(const char* path, std::string& error);

// Parses a whole script from text (the name is used in messages).
bool ParseEventScript(const std::string& text, const char* name, std::string& error);

// Called at every frame event; frame counts frame events since start-up, from 1.
void EventScriptFrame(uint32_t frame);

// The number of frame events seen so far.
extern uint32_t FrameEventCount;
