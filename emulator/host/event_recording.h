// --record-events FILE: the run's input from the host (every key, the game controllers, files
// dropped onto the window) and what the save-state and rewind keys did, written as an events
// file, each at the frame where the machine met it, so that --events FILE replays the run to
// the same memory and picture frame for frame. Input that comes from the run itself (an events
// script, the typing of --autotype or of a tape played in one command) is not recorded: the
// replay, started with the same command line, makes it again.
//
// The file is written through a temporary file beside it that takes its name when the run ends
// (any way it ends): an earlier file of that name stays whole until then, and no link is followed.
#pragma once

#include <cstdint>
#include <ctime>
#include <string>

// Before the machine starts, once the sound is open and the real-time clock set: the
// recording's temporary file is made beside FILE. False with the reason when it cannot be; the
// run then goes on without a recording. commandLine is written into the file's first lines, to
// say how it is replayed. A machine with the real-time clock (RealTimeClock=yes) gets the time
// the clock started from, clockStart (null when the host could not tell its time), as a
// "clock" line, and its clock counts the run's frames from then on, as the replay's does.
bool StartEventRecording(const char* path, const std::string& commandLine, const std::tm* clockStart,
                         std::string& error);
bool EventRecordingOn();

// A key as the host delivered it (code 0x100 set after the 0xE0 prefix). The save-state and
// rewind keys are recorded by what they did instead.
void RecordHostKey(uint16_t code, bool press);
// A game controller's change, as the events file's "pad 1 LEFT down" lines.
void RecordPad(int player, uint8_t before, uint8_t now);
void RecordDrop(const char* path);
// A paste of the window's clipboard: the text goes into a file beside the recording
// ("FILE.paste1", ...), which the recorded "paste" line names.
void RecordPaste(const std::string& text);
// Any other action, as a line without its frame ("save-state 3", "rewind 5").
void RecordAction(const std::string& action);

// The run ends: a "quit" closes the file, which takes its name. A failure is told on the
// console; the earlier file of that name is left as it was.
void FinishEventRecording();
