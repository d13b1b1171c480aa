// Where the BASIC ROMs wait in their line editor: the return addresses the stack holds in the
// get-key loop and the key-buffer read, for BASIC's prompt and for an INPUT. The whole-machine runs of
// play_test show the addresses against the real ROMs.
#include "core/prompt_wait.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "core/cpu.h"
#include "core/machine.h"

namespace {

void LoadRomWithResetVector(uint16_t reset) {
    std::memset(MemoryImage + RomSlot, 0, 0x4000);
    MemoryImage[RomSlot + 0x3FFC] = static_cast<uint8_t>(reset);
    MemoryImage[RomSlot + 0x3FFD] = static_cast<uint8_t>(reset >> 8);
}

// The processor at pc in the ROM slot with these words pushed, the first on top.
void Stand(uint16_t pc, const std::vector<uint16_t>& pushed) {
    Cpu.S = 0xF0;
    uint8_t s = Cpu.S;
    for (uint16_t word : pushed) {
        MemoryImage[0x0100 + ++s] = static_cast<uint8_t>(word);
        MemoryImage[0x0100 + ++s] = static_cast<uint8_t>(word >> 8);
    }
    Cpu.FetchPosition = RomSlot + (pc - 0xC000);
}

TEST(PromptWait, TheLineEditorsKeyWait) {
    struct Case {
        const char* name;
        uint16_t reset;
        uint16_t pc;
        std::vector<uint16_t> stack;
        bool anyLine;
        bool mainPrompt;
    };
    const Case cases[] = {
        {"Atmos get-key loop at the prompt", 0xF88F, 0xC5E8, {0xC596, 0xC4BC}, true, true},
        {"Atmos key-buffer read at the prompt", 0xF88F, 0xEB78, {0xC5EA, 0xC596, 0xC4BC}, true, true},
        {"Atmos read returning without a key", 0xF88F, 0xEB88, {0xC5EA, 0xC596, 0xC4BC}, true, true},
        {"Atmos INPUT", 0xF88F, 0xC5EB, {0xC596, 0xCAAA}, true, false},
        {"Atmos GET, not the editor", 0xF88F, 0xEB78, {0xCDB7}, false, false},
        {"Atmos echoing a key", 0xF88F, 0xCCD9, {0xC5AA, 0xC4BC}, false, false},
        {"Oric-1 get-key loop at the prompt", 0xF42D, 0xC5FB, {0xC5A6, 0xC4CC}, true, true},
        {"Oric-1 key-buffer read in an INPUT", 0xF42D, 0xE905, {0xC5FA, 0xC5A6, 0xC222}, true, false},
        {"Oric-1 addresses in the Atmos", 0xF88F, 0xC5F8, {0xC5A6, 0xC4CC}, false, false},
        {"unknown ROM", 0x1234, 0xC5E8, {0xC596, 0xC4BC}, false, false},
        {"interrupt entered during the wait", 0xF88F, 0xEE22, {0x3EB7, 0xC5EA, 0xC596}, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        LoadRomWithResetVector(c.reset);
        Stand(c.pc, c.stack);
        EXPECT_EQ(AtRomKeyWait(PromptKind::AnyLine), c.anyLine);
        EXPECT_EQ(AtRomKeyWait(PromptKind::MainPrompt), c.mainPrompt);
    }
    // A disk system's copy of BASIC in overlay RAM, with a get-key loop of its own.
    LoadRomWithResetVector(0xF88F);
    Stand(0xD574, {0xC596, 0xC4BC});
    Cpu.FetchPosition = 0xD574;
    EXPECT_TRUE(AtRomKeyWait(PromptKind::MainPrompt));
    // The Jasmin's boot EPROM, started from the prompt with the editor's stack still there.
    Cpu.FetchPosition = EpromSlot + 0x3E44;
    EXPECT_FALSE(AtRomKeyWait(PromptKind::AnyLine));
    // ... and the boot sector it loads to 0x0400.
    Cpu.FetchPosition = 0x0410;
    EXPECT_FALSE(AtRomKeyWait(PromptKind::AnyLine));
}

int Fired;
void Count() {
    ++Fired;
}

TEST(PromptWait, ArmedOnceAndSkippingFrames) {
    LoadRomWithResetVector(0xF88F);
    Stand(0xC5E8, {0xC596, 0xC4BC});
    Fired = 0;
    PendingRequests = 0;
    ArmPromptWait(Count, PromptKind::MainPrompt, 2);
    for (int frame = 0; frame < 2; ++frame) {
        PromptWaitFrame();
        EXPECT_EQ(PendingRequests, 0) << "skipped frame " << frame;
    }
    PromptWaitFrame();
    EXPECT_EQ(PendingRequests, ReqLeaveRun);
    PendingRequests = 0;
    PromptWaitCheck();
    EXPECT_EQ(Fired, 1);
    EXPECT_FALSE(PromptWaitArmed());
    PromptWaitFrame();
    PromptWaitCheck();
    EXPECT_EQ(PendingRequests, 0);
    EXPECT_EQ(Fired, 1);
}

} // namespace
