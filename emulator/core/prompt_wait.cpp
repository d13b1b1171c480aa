#include "core/prompt_wait.h"

#include "core/cpu.h"
#include "core/machine.h"

namespace {

PromptAction Armed;
PromptKind ArmedKind;
uint32_t FramesSinceArmed;
uint32_t FramesToWait;
// The frame event asked for the look: the machine may stand between runs for other reasons
// (a save state, a dropped file), where the look would come at another moment.
bool LookDue;

// How each BASIC's line editor waits, found by disassembly: the interpreter's main loop calls
// the editor for each command, the editor calls its get-key loop, and that loop calls the
// key-buffer read (through a jump in page 2 on the Atmos) until a key has come. The return
// addresses these calls leave on the stack tell the wait wherever the code runs: FT-DOS runs a
// copy of BASIC in overlay RAM with a get-key loop of its own.
struct RomWait {
    uint16_t ResetVector;
    uint16_t FromLoop;     // what the get-key loop's JSR to the read pushes
    uint16_t FromEditor;   // what the editor's JSR to the get-key loop pushes
    uint16_t FromMainLoop; // what the main loop's JSR to the editor pushes
};
constexpr RomWait AtmosWait = {0xF88F, 0xC5EA, 0xC596, 0xC4BC};
constexpr RomWait Oric1Wait = {0xF42D, 0xC5FA, 0xC5A6, 0xC4CC};

const RomWait* WaitOfRom() {
    switch (PromptRomKind()) {
    case PromptRom::Atmos: return &AtmosWait;
    case PromptRom::Oric1: return &Oric1Wait;
    case PromptRom::Unknown: break;
    }
    return nullptr;
}

// The word n words up the stack: what a JSR pushed there, the address of its own last byte.
uint16_t StackReturn(int n) {
    const uint8_t s = static_cast<uint8_t>(Cpu.S + 1 + 2 * n);
    const uint8_t low = MemoryImage[0x0100 + s];
    const uint8_t high = MemoryImage[0x0100 + static_cast<uint8_t>(s + 1)];
    return static_cast<uint16_t>(low | high << 8);
}

void Fire() {
    const PromptAction action = Armed;
    Armed = nullptr;
    action();
}

} // namespace

PromptRom PromptRomKind() {
    const uint16_t reset =
        static_cast<uint16_t>(MemoryImage[RomSlot + 0x3FFC] | MemoryImage[RomSlot + 0x3FFD] << 8);
    if (reset == AtmosWait.ResetVector) return PromptRom::Atmos;
    if (reset == Oric1Wait.ResetVector) return PromptRom::Oric1;
    return PromptRom::Unknown;
}

bool AtRomKeyWait(PromptKind kind) {
    const RomWait* rom = WaitOfRom();
    // BASIC runs from its ROM or from a copy in the overlay RAM; code elsewhere that inherited the
    // stack of an editor waiting for a key (a boot EPROM, a boot sector at 0x0400) is not waiting.
    const uint32_t position = Cpu.FetchPosition;
    if (!rom || position < 0xC000 || position >= RomSlot + 0x4000) return false;
    int editorDepth;
    if (StackReturn(0) == rom->FromEditor)
        editorDepth = 0;
    else if (StackReturn(0) == rom->FromLoop && StackReturn(1) == rom->FromEditor)
        editorDepth = 1;
    else
        return false;
    return kind == PromptKind::AnyLine || StackReturn(editorDepth + 1) == rom->FromMainLoop;
}

void ArmPromptWait(PromptAction action, PromptKind kind, uint32_t skipFrames) {
    Armed = action;
    ArmedKind = kind;
    FramesSinceArmed = 0;
    FramesToWait = skipFrames;
}

void DisarmPromptWait() {
    Armed = nullptr;
}

bool PromptWaitArmed() {
    return Armed != nullptr;
}

void PromptWaitFrame() {
    if (!Armed) return;
    ++FramesSinceArmed;
    if (FramesToWait > 0) {
        --FramesToWait;
        return;
    }
    LookDue = true;
    RaiseRequest(ReqLeaveRun);
}

void PromptWaitCheck() {
    if (!Armed || !LookDue) return;
    LookDue = false;
    if (AtRomKeyWait(ArmedKind) || (!WaitOfRom() && FramesSinceArmed >= UnknownRomFrames)) Fire();
}
