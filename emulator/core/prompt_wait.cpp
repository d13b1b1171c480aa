#include "core/prompt_wait.h"

#include <cstddef>

#include "core/cpu.h"
#include "core/machine.h"

namespace {

PromptAction Armed;
uint32_t FramesSinceArmed;

struct Range {
    uint16_t First;
    uint16_t Last; // inclusive
};

// The line editor's get-key loop (JSR to the key-buffer read, BPL back while no key has come)
// and the key-buffer read itself, found in the two ROMs by disassembly.
constexpr Range AtmosWait[] = {{0xC5E8, 0xC5EC}, {0xEB78, 0xEB88}};
constexpr Range Oric1Wait[] = {{0xC5F8, 0xC5FC}, {0xE905, 0xE915}};

constexpr uint16_t AtmosResetVector = 0xF88F;
constexpr uint16_t Oric1ResetVector = 0xF42D;

template <size_t N>
bool InRanges(uint16_t address, const Range (&ranges)[N]) {
    for (const Range& r : ranges)
        if (address >= r.First && address <= r.Last) return true;
    return false;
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
    if (reset == AtmosResetVector) return PromptRom::Atmos;
    if (reset == Oric1ResetVector) return PromptRom::Oric1;
    return PromptRom::Unknown;
}

bool AtRomKeyWait(uint32_t fetchPosition) {
    // Only the ROM itself counts: the same addresses in overlay RAM or an EPROM are other code.
    if (fetchPosition < RomSlot || fetchPosition >= RomSlot + 0x4000) return false;
    const uint16_t address = static_cast<uint16_t>(0xC000 + (fetchPosition - RomSlot));
    switch (PromptRomKind()) {
    case PromptRom::Atmos: return InRanges(address, AtmosWait);
    case PromptRom::Oric1: return InRanges(address, Oric1Wait);
    case PromptRom::Unknown: break;
    }
    return false;
}

void ArmPromptWait(PromptAction action) {
    Armed = action;
    FramesSinceArmed = 0;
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
    RaiseRequest(ReqLeaveRun);
}

void PromptWaitCheck() {
    if (!Armed) return;
    if (AtRomKeyWait(Cpu.FetchPosition) ||
        (PromptRomKind() == PromptRom::Unknown && FramesSinceArmed >= UnknownRomFrames))
        Fire();
}
