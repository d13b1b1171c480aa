// The rewind history over a machine in this process: which moments it keeps, that going back
// restores each one whole (memory and picture), and what a moment costs.
#include "board/rewind_history.h"

#include <gtest/gtest.h>

#include <cstring>

#include "board/machine_state.h"
#include "board/machine_wiring.h"
#include "board/zstd_packing.h"
#include "core/cpu.h"
#include "core/machine.h"
#include "devices/video.h"
#include "media/settings.h"

namespace {

constexpr uint16_t Marker = 0x0500;

class RewindHistoryTest : public ::testing::Test {
  protected:
    void SetUp() override {
        Settings = SettingsRecord{};
        WireMachine();
        ColdReset();
        SetMomentPacking(&ZstdMomentPacking);
        ClearRewindHistory();
    }
    void TearDown() override {
        SetRewindCapacity(0);
        PendingRequests = 0;
    }
    // The machine at moment n: a byte of RAM and a pixel of the picture say which.
    static void Moment(uint8_t n) {
        MemoryImage[Marker] = n;
        FrameBuffer[100] = static_cast<uint8_t>(n & 7);
        TakeRewindMoment();
    }
    static void ExpectAt(uint8_t n) {
        EXPECT_EQ(MemoryImage[Marker], n);
        EXPECT_EQ(FrameBuffer[100], n & 7);
    }
};

TEST_F(RewindHistoryTest, KeepsTheNewestMomentsAndGoesBackThroughThem) {
    SetRewindCapacity(3);
    for (uint8_t n = 1; n <= 5; ++n) Moment(n);
    EXPECT_EQ(RewindMoments(), 3u);
    MemoryImage[Marker] = 77; // the machine ran on after the last moment
    for (uint8_t n : {5, 4, 3}) {
        ASSERT_TRUE(RewindOneMoment());
        ExpectAt(n);
    }
    EXPECT_FALSE(RewindOneMoment()) << "moments 1 and 2 were dropped";
    ExpectAt(3);
}

// Going back forgets what came after: the machine makes new moments from there.
TEST_F(RewindHistoryTest, ANewMomentAfterGoingBackReplacesTheOnesAfterIt) {
    SetRewindCapacity(10);
    for (uint8_t n = 1; n <= 4; ++n) Moment(n);
    ASSERT_TRUE(RewindOneMoment());
    ASSERT_TRUE(RewindOneMoment());
    ExpectAt(3);
    Moment(9);
    for (uint8_t n : {9, 3, 2, 1}) {
        ASSERT_TRUE(RewindOneMoment());
        ExpectAt(n);
    }
    EXPECT_FALSE(RewindOneMoment());
}

// A moment that differs from the one before in a few bytes costs a few hundred bytes, not the
// 185 KB of its whole; a shorter history drops its oldest, none keeps nothing.
TEST_F(RewindHistoryTest, AMomentCostsItsDifference) {
    SetRewindCapacity(100);
    Moment(1);
    const size_t whole = RewindBytes();
    for (uint8_t n = 2; n <= 51; ++n) Moment(n);
    EXPECT_LT(RewindBytes() - whole, 50u * 1024u);
    SetRewindCapacity(20);
    EXPECT_EQ(RewindMoments(), 20u);
    SetRewindCapacity(0);
    EXPECT_EQ(RewindMoments(), 0u);
    EXPECT_EQ(RewindBytes(), 0u);
    Moment(2);
    EXPECT_FALSE(RewindOneMoment());
}

} // namespace
