// Timed input for headless and scripted runs: key presses, typed text, screenshots, dumps
// and quitting, each at a given frame event.
#pragma once

#include <cstdint>
#include <ctime>
#include <string>

#include "devices/keyboard.h"
#include "devices/video.h"
#include "host/machine_sound.h"

// A script larger than this is refused (a day of events a frame is far smaller).
inline constexpr uint64_t MaxEventScriptSize = 4 << 20;

// Reads FILE; on a bad line returns false with "FILE:LINE: reason" in error, and for a file
// that cannot be read (missing, not a regular file, too large) "Events file FILE not found", ...
// With adding, the file's events join those already read (a recording made while a script ran
// replays with both) instead of replacing them.
bool LoadEventScript(const char* path, std::string& error, bool adding = false);

// Parses a whole script from text (the name is used in messages).
bool ParseEventScript(const std::string& text, const char* name, std::string& error, bool adding = false);

// Checks that every character of text (with the escapes of "type": \n Return, \\ a backslash)
// has an Oric key; false with the reason otherwise.
bool CheckTypedText(const std::string& text, std::string& error);

// Types text as a "type" line would, starting at frame; the events already planned stay.
// Returns the frame after the last key is released, or 0, with nothing added, for text that
// CheckTypedText refuses.
uint32_t TypeTextFrom(uint32_t frame, const std::string& text, std::string& error);

// The key, and whether SHIFT goes with it, that types an ASCII character (or '\n', Return) on
// the Oric's own keyboard; letters are given without SHIFT. False for a character no key types.
bool OricKeyOfCharacter(char c, uint16_t& code, bool& shift);
// The same for a character of the host's text (a Unicode code point): the pound sign too; no
// Return.
bool OricKeyOfCharacter(char32_t c, uint16_t& code, bool& shift);

// Called at every frame event, and at every frame the menu stands; frame counts them since
// start-up, from 1. The real-time clock counts them too when it counts frames.
void EventScriptFrame(uint32_t frame);

// The number of frame events seen so far.
extern uint32_t FrameEventCount;

// The events file's game controllers ("pad 1 LEFT down"), the first and the second player's, in
// the Controller* bits; the host's controllers add theirs.
extern uint8_t ScriptedPads[2];

// A controller's buttons by their names in the events file, as it reads them and a recording
// writes them.
struct PadButtonName {
    const char* Name;
    uint8_t Bit;
};
inline constexpr PadButtonName PadButtons[] = {{"LEFT", ControllerLeft},
                                               {"RIGHT", ControllerRight},
                                               {"UP", ControllerUp},
                                               {"DOWN", ControllerDown},
                                               {"FIRE", ControllerFire}};

// Whether the script goes back in time (a "rewind" line): the run then keeps its history.
bool EventScriptRewinds();

// The way of drawing that a "pictures" line at frame 1 asks for from the start (HostPace when
// there is none).
FrameDrawing EventScriptStartingDrawing();

// What a "sound" line (at frame 1) says of the samples the run makes (AsTheHostHas without one).
SoundMaking EventScriptStartingSound();

// The date and time a "clock" line (at frame 1) starts the real-time clock from, the day of the
// week worked out; false without one (the clock then starts from the host's time).
bool EventScriptStartingClock(std::tm& date);
// The "clock" line's form of a date and time: "1999-12-31 23:59:58".
std::string ClockLineDate(const std::tm& date);

// The script's name of a key code (0x100 set for a key after the 0xE0 prefix): "F1", "A",
// "KP4", or "#27" for a code without a name; "" for a prefixed code without one and the prefix.
std::string KeyNameOf(uint16_t code);
