// Notices when the BASIC ROM waits for a key in its line editor, so that text can be typed for
// the user at that moment rather than after a guessed delay.
//
// While armed, each frame event asks the processor loop to hand its registers out (ReqLeaveRun)
// and the run loop then calls PromptWaitCheck, which looks whether the processor is inside the
// line editor's key wait (the editor calling the key-buffer read until a key comes), by the
// return addresses on the stack. The interpreter itself is untouched;
// while nothing is armed the frame event costs one test.
#pragma once

#include <cstdint>

using PromptAction = void (*)();

enum class PromptKind : uint8_t {
    AnyLine,    // any line the editor reads: BASIC's prompt, an INPUT, a disk system's prompt
    MainPrompt, // only BASIC's own prompt (the interpreter's main loop reading a command)
};

// Calls action once, at the first such key wait after the next `skipFrames` frame events (so
// that the waits between the keys of a text being typed are not taken for new ones). With a
// ROM whose key wait is not known (neither the Atmos nor the Oric-1 BASIC), the action runs
// after UnknownRomFrames frames.
void ArmPromptWait(PromptAction action, PromptKind kind = PromptKind::AnyLine, uint32_t skipFrames = 0);
void DisarmPromptWait();
bool PromptWaitArmed();

inline constexpr uint32_t UnknownRomFrames = 150;

// The frame event's part.
void PromptWaitFrame();

// The run loop's part, with the registers in Cpu; runs the action when the wait is seen.
void PromptWaitCheck();

enum class PromptRom : uint8_t { Unknown, Atmos, Oric1 };
// The BASIC in the ROM slot, by its reset vector.
PromptRom PromptRomKind();

// Whether the processor, as Cpu.S and the stack in MemoryImage hold it, waits for a key of that
// kind: BASIC's own line editor, in the ROM or in a disk system's copy of it.
bool AtRomKeyWait(PromptKind kind);
