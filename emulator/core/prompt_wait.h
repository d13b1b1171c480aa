// Notices when the BASIC ROM first waits for a key at its prompt, so that text can be typed for
// the user at that moment rather than after a guessed delay.
//
// While armed, each frame event asks the processor loop to hand its registers out (ReqLeaveRun)
// and the run loop then calls PromptWaitCheck, which looks whether the processor is inside the
// ROM's key-wait loop (the line editor calling the key-buffer read until a key comes). The
// interpreter itself is untouched; once the wait has been seen, or when nothing is armed, the
// frame event costs one test.
#pragma once

#include <cstdint>

using PromptAction = void (*)();

// Calls action once, at the first key wait seen from now on. With a ROM whose key wait is not
// known (neither the Atmos nor the Oric-1 BASIC), the action runs after UnknownRomFrames frames.
void ArmPromptWait(PromptAction action);
void DisarmPromptWait();
bool PromptWaitArmed();

inline constexpr uint32_t UnknownRomFrames = 150;

// The frame event's part.
void PromptWaitFrame();

// The run loop's part, with the registers in Cpu; runs the action when the wait is seen.
void PromptWaitCheck();

// Whether a fetch position lies in the key-wait loop of the ROM in the ROM slot.
enum class PromptRom : uint8_t { Unknown, Atmos, Oric1 };
PromptRom PromptRomKind();
bool AtRomKeyWait(uint32_t fetchPosition);
