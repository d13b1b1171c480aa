// Signal-mode tape: the mounted tape's operations, the playback clock that feeds CB1, the
// sampling of PB7 while recording, the relay, and the tape played as sound.
#include "media/tape.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "board/machine_wiring.h"
#include "core/machine.h"
#include "core/scheduler.h"
#include "devices/ay_sound.h"
#include "devices/floppy_controller.h"
#include "devices/via.h"
#include "host/machine_sound.h"
#include "media_test_support.h"

using media_test::ReadFile;
using media_test::TempDir;
using media_test::WriteFile;

namespace {

// Full addresses, as the tests set and read the VIA's registers through MemoryImage.
constexpr uint16_t Pcr = 0x030C, Ifr = 0x030D;
// Bit 4 of the interrupt flags. In the control register the same bit chooses the active edge of
// CB1: set for rising, clear for falling.
constexpr uint8_t Cb1 = 0x10;

class SignalTape : public testing::Test {
  protected:
    void SetUp() override {
        // The tape's played level reaches the VIA's CB1 and its recorder samples PB7, as wired.
        WireMachine();
        CloseTape();
        std::memset(MemoryImage, 0, 0x10000);
        TapeSignalMode = true;
        TapeRecording = false;
        TapeRelayOn = false;
        TapeShifter = TapeShifterRecord{};
        SchedulerState = {CountdownIdle, 20000, 20000, 0};
        CycleBudget = 20000;
        ViaState.T1Countdown = ViaState.T2Countdown = CountdownIdle;
        ViaState.PortBPins = 0xFF;
        PendingRequests = 0;
    }
    void TearDown() override {
        CloseTape();
        TapeSignalMode = false;
        TapeRecording = false;
    }

    TempDir dir;
    // Declared after dir because it is built from it; it is also destroyed first. The plain names
    // in the tests, "t" or "________", lie in that folder.
    media_test::WorkingDir cwd{dir.path()};
};

struct EdgeCase {
    const char* what;
    uint8_t pcr;
    std::vector<bool> raised; // one per level of 0xB0: 1 0 1 1 0 0 0 0, after a low level
};

TEST_F(SignalTape, BitClockRaisesCb1OnTheChosenEdge) {
    // With the low level in front, the signal rises at levels 0 and 2 and falls at 1 and 4. Level
    // 3 repeats the 1 before it, so neither setting raises anything there.
    const EdgeCase cases[] = {
        {"rising", 0x10, {true, false, true, false, false, false, false, false}},
        {"falling", 0x00, {false, true, false, false, true, false, false, false}},
    };
    for (const EdgeCase& c : cases) {
        SCOPED_TRACE(c.what);
        WriteFile("t", "\xB0");
        ASSERT_TRUE(OpenTape("t"));
        // The bits and the last level of the case before must not carry over, since the first edge
        // is judged against a low level.
        TapeShifter = TapeShifterRecord{};
        MemoryImage[Pcr] = c.pcr;
        for (size_t i = 0; i < c.raised.size(); ++i) {
            // The flag stays set once raised, so it is cleared before each level to show what that
            // level alone did.
            MemoryImage[Ifr] = 0;
            TapeBitClock();
            EXPECT_EQ((MemoryImage[Ifr] & Cb1) != 0, c.raised[i]) << "level " << i;
            EXPECT_EQ(SchedulerState.MediaCountdown, TapeLevelCycles);
        }
    }
}

// At the end the clock looks again every 1000000 cycles and goes on once the tape is longer.
TEST_F(SignalTape, BitClockWaitsAtTheEndOfTheTape) {
    WriteFile("t", "");
    ASSERT_TRUE(OpenTape("t"));
    MemoryImage[Pcr] = 0x10;
    TapeBitClock();
    EXPECT_EQ(SchedulerState.MediaCountdown, TapeEndRetryCycles);
    EXPECT_EQ(MemoryImage[Ifr], 0);
    // The file grows through a second handle while the tape stays mounted, so the clock has to get
    // past an end it has already met. The top bit of 0x80 is a high level after a low one, which
    // raises CB1 on the rising edge.
    FILE* grow = std::fopen("t", "ab");
    std::fputc(0x80, grow);
    std::fclose(grow);
    TapeBitClock();
    EXPECT_EQ(SchedulerState.MediaCountdown, TapeLevelCycles);
    EXPECT_EQ(MemoryImage[Ifr], Cb1);
}

// The disk controller and the tape share the media countdown: a disk interrupt delay armed
// while a tape plays takes it over, and the tape's clock must go on once the disk is served.
TEST_F(SignalTape, ATapePlayingGoesOnAfterADiskCompletion) {
    WriteFile("t", "\xB0");
    ASSERT_TRUE(OpenTape("t"));
    TapeRelayOn = true;
    // The pending flag tells MediaEventExpired that the countdown was the disk's. That expiry
    // serves the disk, clears the flag and arms the tape's clock again, because the relay is on.
    FloppyController.EventPending = true;
    MediaEventExpired();
    EXPECT_FALSE(FloppyController.EventPending);
    EXPECT_EQ(SchedulerState.MediaCountdown, TapeLevelCycles);
    // Taken after the disk's expiry, so that any movement seen next is the work of the bit clock,
    // which fetches a byte.
    const long position = TapePosition();
    MediaEventExpired();
    EXPECT_NE(TapePosition(), position) << "the next expiry is the tape's bit clock again";
}

TEST_F(SignalTape, BitClockPlaysNothingInFastModeOrWhileRecording) {
    WriteFile("t", "\xFF");
    ASSERT_TRUE(OpenTape("t"));
    MemoryImage[Pcr] = 0x10;
    // Each pass blocks playing for one reason only: signal mode off without recording, or
    // recording with signal mode on. With 0xFF on the tape the first level would raise CB1, so
    // silence proves that nothing was played.
    for (const bool fast : {true, false}) {
        SCOPED_TRACE(fast ? "fast mode" : "recording");
        TapeSignalMode = !fast;
        TapeRecording = !fast;
        TapeBitClock();
        EXPECT_EQ(MemoryImage[Ifr], 0);
        // The clock stops here and is not set to try again later, unlike at the end of a tape.
        EXPECT_EQ(SchedulerState.MediaCountdown, CountdownIdle);
        EXPECT_EQ(TapePosition(), 0);
    }
}

TEST_F(SignalTape, MotorStartWaitsBeforeTheFirstLevel) {
    WriteFile("t", "\xFF");
    ASSERT_TRUE(OpenTape("t"));
    // Bit 6 of the value is the motor relay: 0x40 switches it on and 0x00 off.
    TapeRelayChanged(0x40);
    EXPECT_TRUE(TapeRelayOn);
    EXPECT_EQ(SchedulerState.MediaCountdown, TapeMotorStartCycles);
    TapeRelayChanged(0x00);
    EXPECT_FALSE(TapeRelayOn);
}

TEST_F(SignalTape, OutsideSignalModeTheRelayIsOnlyRemembered) {
    TapeSignalMode = false;
    // Recording is on and no tape is mounted, which in signal mode would make a new tape as soon
    // as the relay closes. Only the mode holds it back here.
    TapeRecording = true;
    TapeRelayChanged(0x40);
    EXPECT_TRUE(TapeRelayOn);
    EXPECT_EQ(SchedulerState.MediaCountdown, CountdownIdle);
    EXPECT_FALSE(std::filesystem::exists("________"));
}

// Recording: each T1 expiry that toggles PB7 appends the level held, one bit per whole 200
// cycles since the last expiry.
void Expiry(uint32_t atCycle) {
    SchedulerState.TotalCycles = atCycle;
    TapeOutputSample((ViaState.PortBPins >> 7) & 1);
    ViaState.PortBPins ^= 0x80;
}

TEST_F(SignalTape, RecordingSamplesTheOutputAndCompletesTheLastByte) {
    struct Case {
        const char* what;
        uint8_t startLevel;                // of PB7
        std::vector<uint32_t> halfPeriods; // between the expiries that toggle PB7
        std::string written;
    };
    const Case cases[] = {
        // 650 cycles: three samples of the high level, the 50 left over dropped; 416: two low.
        // The motor stops with five bits assembled: three high bits complete the byte.
        {"three and two, then completed", 1, {650, 416}, "\xE7"},
        {"three assembled: five high bits follow", 0, {650}, "\x1F"},
        {"nothing assembled: a whole byte of high levels", 1, {}, "\xFF"},
        {"a full byte, then completed", 1, {416, 416, 416, 416, 199}, std::string("\xCC\xFF", 2)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TapeRecording = true;
        TapeShifter = TapeShifterRecord{};
        ViaState.PortBPins = c.startLevel ? 0xBF : 0x3F;
        std::filesystem::remove("________");
        ASSERT_TRUE(NewTape());
        SchedulerState.TotalCycles = 1000;
        CycleBudget = static_cast<int32_t>(SchedulerState.SliceLength);
        TapeRelayChanged(0xFF);
        uint32_t now = 1000;
        for (uint32_t h : c.halfPeriods) Expiry(now += h);
        TapeRelayChanged(0xBF);
        EXPECT_EQ(ViaState.PortBPins & 0x80, 0x80) << "the output is left high";
        EXPECT_EQ(TapeShifter.Count, 0);
        CloseTape();
        EXPECT_EQ(ReadFile("________"), c.written);
    }
}

TEST_F(SignalTape, RecordingStartsANewTapeWhenNoneIsMounted) {
    TapeRecording = true;
    TapeRelayChanged(0x40);
    EXPECT_STREQ(MountedTape.Name, "________");
    EXPECT_EQ(TapeLength(), 0) << "a new tape is empty";
}

TEST_F(SignalTape, RecordingWithTheMotorStoppedWritesNothing) {
    ASSERT_TRUE(NewTape());
    TapeRecording = true;
    // With the motor running these cycles would make 25000 samples, or 3125 bytes.
    Expiry(5000000);
    EXPECT_EQ(TapeShifter.Count, 0);
    EXPECT_EQ(TapeLength(), 0);
}

struct TakenCase {
    const char* what;
    void (*make)(); // puts something under "________"
};

// A new tape never reuses a name: whatever lies under "________" (a tape of the user's, a
// hard link to another file, a symbolic link, a FIFO that would block a write) stays as it
// was, and the tape takes the next free name.
TEST_F(SignalTape, ANewTapeNeverReusesAName) {
    const TakenCase cases[] = {
        {"a tape", [] { WriteFile("________", "keep"); }},
        {"a hard link", [] { ASSERT_EQ(link("target", "________"), 0); }},
        {"a symbolic link", [] { ASSERT_EQ(symlink("target", "________"), 0); }},
        {"a dangling symbolic link", [] { ASSERT_EQ(symlink("nowhere", "________"), 0); }},
        {"a FIFO", [] { ASSERT_EQ(mkfifo("________", 0644), 0); }},
    };
    for (const TakenCase& c : cases) {
        SCOPED_TRACE(c.what);
        for (const auto& e : std::filesystem::directory_iterator(".")) std::filesystem::remove(e.path());
        WriteFile("target", "keep");
        c.make();
        for (bool recording : {false, true}) {
            CloseTape();
            std::filesystem::remove("_______1");
            if (recording) {
                TapeRecording = true;
                TapeRelayChanged(0x40);
                TapeRelayChanged(0x00);
                TapeRecording = false;
            } else {
                ASSERT_TRUE(NewTape());
            }
            EXPECT_STREQ(MountedTape.Name, "_______1");
            ASSERT_NE(MountedTape.File, nullptr);
            CloseTape();
            EXPECT_EQ(ReadFile("_______1"), recording ? "\xFF" : "");
            EXPECT_EQ(ReadFile("target"), "keep");
        }
        if (std::string(c.what) == "a tape") {
            EXPECT_EQ(ReadFile("________"), "keep");
        }
    }
}

TEST_F(SignalTape, NoNewTapeWhenEveryNameIsTaken) {
    WriteFile("________", "keep");
    for (int i = 1; i <= 9; ++i) WriteFile("_______" + std::to_string(i), "keep");
    const std::string said = media_test::CaptureStdout([] { EXPECT_FALSE(NewTape()); });
    EXPECT_EQ(said, "No new tape: ________ and _______1 to _______9 are all taken\n");
    EXPECT_EQ(MountedTape.File, nullptr);
    EXPECT_EQ(ReadFile("________"), "keep");
}

TEST_F(SignalTape, OpenCloseAndPosition) {
    EXPECT_FALSE(OpenTape("missing"));
    EXPECT_EQ(MountedTape.File, nullptr);
    WriteFile("t", std::string(1000, 'x'));
    ASSERT_TRUE(OpenTape("t"));
    EXPECT_STREQ(MountedTape.Name, "t");
    EXPECT_EQ(TapeLength(), 1000);
    MoveTape(600);
    EXPECT_EQ(TapePosition(), 600);
    CloseTape();
    EXPECT_EQ(MountedTape.Name[0], '\0');
    // With no tape mounted the position is 0, not an error.
    EXPECT_EQ(TapePosition(), 0);
}

// Protection acts on the mounted tape itself, wherever the current folder has gone since, takes
// away only the write permissions and gives back the ones it took; the tape stays where it stood.
TEST_F(SignalTape, ProtectAndUnprotectActOnTheMountedTape) {
    for (const mode_t mode : {mode_t{0644}, mode_t{0600}, mode_t{0444}}) {
        SCOPED_TRACE(mode);
        WriteFile("t", "abc");
        ASSERT_EQ(chmod("t", mode), 0);
        const std::string path = dir / "t";
        ASSERT_TRUE(OpenTape("t"));
        MoveTape(2);
        TempDir other;
        WriteFile(other / "t", "another tape");
        ASSERT_EQ(chmod((other / "t").c_str(), 0640), 0);
        media_test::WorkingDir moved(other.path());
        struct stat st;
        ProtectTape();
        ASSERT_EQ(stat(path.c_str(), &st), 0);
        EXPECT_EQ(st.st_mode & 0777, mode & 0555);
        EXPECT_TRUE(MountedTape.ReadOnly);
        EXPECT_FALSE(ToggleTapeRecording()) << "a protected tape records nothing";
        UnprotectTape();
        ASSERT_EQ(stat(path.c_str(), &st), 0);
        EXPECT_EQ(st.st_mode & 0777, mode & 0222 ? mode : mode | 0200);
        EXPECT_FALSE(MountedTape.ReadOnly);
        ASSERT_NE(MountedTape.File, nullptr);
        EXPECT_STREQ(MountedTape.Name, "t");
        EXPECT_EQ(TapePosition(), 2) << "the tape stays where it stood";
        ASSERT_EQ(stat((other / "t").c_str(), &st), 0);
        EXPECT_EQ(st.st_mode & 0777, 0640u);
        EXPECT_EQ(ReadFile(other / "t"), "another tape");
        CloseTape();
    }
}

TEST_F(SignalTape, ASecondWriterGetsTheTapeReadOnly) {
    WriteFile("t", "abc");
    const int held = open("t", O_RDWR);
    struct flock lock = {};
    lock.l_type = F_WRLCK;
    ASSERT_EQ(fcntl(held, F_OFD_SETLK, &lock), 0);
    const std::string said = media_test::CaptureStdout([] { ASSERT_TRUE(OpenTape("t")); });
    EXPECT_TRUE(MountedTape.ReadOnly);
    EXPECT_EQ(said, "Tape t is being written by another program (or another drive): mounted read-only\n");
    close(held);
}

// A .tap is only played: it opens read-only, taking no writer's lock, so a program writing it
// meanwhile (another quorvane recording onto it cannot) makes no line.
TEST_F(SignalTape, ATapFileIsPlayedWithoutALock) {
    WriteFile("game.tap", std::string("\x16\x16\x16\x24\x00\x00\x00\xC7\x05\x05\x01\x05\x00", 13) + "G" +
                              std::string(1, '\0') + std::string(5, 'x'));
    const int held = open("game.tap", O_RDWR);
    struct flock lock = {};
    lock.l_type = F_WRLCK;
    ASSERT_EQ(fcntl(held, F_OFD_SETLK, &lock), 0);
    const std::string said = media_test::CaptureStdout([] { ASSERT_TRUE(OpenTape("game.tap")); });
    EXPECT_TRUE(MountedTape.ReadOnly);
    EXPECT_EQ(said, "");
    EXPECT_EQ(MountedTape.Kind, TapeKind::Encoded);
    // Protect and unprotect leave such a file as it is.
    struct stat before {};
    ASSERT_EQ(stat("game.tap", &before), 0);
    ProtectTape();
    UnprotectTape();
    struct stat after {};
    ASSERT_EQ(stat("game.tap", &after), 0);
    EXPECT_EQ(after.st_mode, before.st_mode);
    EXPECT_TRUE(MountedTape.ReadOnly);
    CloseTape();
    close(held);
}

TEST_F(SignalTape, ReadOnlyTapeRefusesRecording) {
    WriteFile("t", "abc");
    ASSERT_TRUE(OpenTape("t"));
    // Set by hand, because file permissions would not make the tape read-only for a superuser.
    MountedTape.ReadOnly = true;
    // The answer is the state after the call: refused, then on, then off.
    EXPECT_FALSE(ToggleTapeRecording());
    MountedTape.ReadOnly = false;
    EXPECT_TRUE(ToggleTapeRecording());
    EXPECT_FALSE(ToggleTapeRecording());
}

TEST_F(SignalTape, SignalModeTakesTheTrapsOutAndFastModePutsThemBack) {
    // The reset vector, low byte first, at 0xFFFC less 0xC000 in the slot. It is what selects the
    // Atmos patches.
    MemoryImage[RomSlot + 0x3FFC] = 0x8F;
    MemoryImage[RomSlot + 0x3FFD] = 0xF8;
    // The first byte of the Atmos routine that writes the leader. The memory was zeroed, so both
    // 0x02 and 0xA9 can only have been put there by SetTapeSignalMode.
    uint8_t& leader = MemoryImage[RomSlot + 0xE75E - 0xC000];
    SetTapeSignalMode(false);
    EXPECT_EQ(leader, 0x02);
    SetTapeSignalMode(true);
    EXPECT_EQ(leader, 0xA9);
    EXPECT_TRUE(TapeSignalMode);
}

// The tape as sound: one sample a level, high 0x40, low 0xC0, high past the end.
TEST_F(SignalTape, SoundBlockTurnsLevelsIntoSamples) {
    // Top bit first, the bytes read 1010 0000 and 0000 0001. The tape ends after these 16 levels
    // and the rest of the block is filled with high ones.
    WriteFile("t", "\xA0\x01");
    ASSERT_TRUE(OpenTape("t"));
    uint8_t samples[TapeSoundBlockSamples];
    TapeSoundBlock(samples);
    const uint8_t H = 0x40, L = 0xC0;
    const std::vector<uint8_t> first(samples, samples + 16);
    EXPECT_EQ(first, (std::vector<uint8_t>{H, L, H, L, L, L, L, L, L, L, L, L, L, L, L, H}));
    for (int i = 16; i < TapeSoundBlockSamples; ++i) ASSERT_EQ(samples[i], H) << i;
}

// These are globals because the host's functions are lambdas without captures and can reach
// nothing local to the test.
std::vector<bool> KeyScript;
size_t KeyPolls;
std::vector<std::vector<uint8_t>> Played;
int Rate;

TEST_F(SignalTape, PlayingAsSoundRunsUntilAKeyIsPressed) {
    WriteFile("t", std::string(100, '\x0F'));
    ASSERT_TRUE(OpenTape("t"));
    const TapeSoundHost host = {
        SoundAudible,
        [] { return KeyPolls < KeyScript.size() && KeyScript[KeyPolls++]; },
        [] {},
        [](int rate) {
            Rate = rate;
            return true;
        },
        [](const uint8_t* s, int n) { Played.emplace_back(s, s + n); },
    };
    SoundDeviceWrite = [](const uint8_t*, uint32_t) {};
    SoundMuted = false;
    struct Case {
        const char* what;
        bool muted;
        size_t blocks;
    };
    for (const Case c : {Case{"audible", false, 3}, Case{"muted with F2", true, 0}}) {
        SCOPED_TRACE(c.what);
        MoveTape(0);
        SoundMuted = c.muted;
        // A key still held from the menu, then two polls without one, then a key.
        KeyScript = {true, false, false, false, true};
        KeyPolls = 0;
        Played.clear();
        Rate = 0;
        PlayTapeSound(host);
        ASSERT_EQ(Played.size(), c.blocks);
        EXPECT_EQ(Rate, c.blocks ? TapeSoundRate : 0);
        if (c.blocks) {
            EXPECT_EQ(Played[0][4], 0x40);
        }
        EXPECT_FALSE(TapeSoundPlaying);
    }
    SoundDeviceWrite = nullptr;
    SoundMuted = false;
}

} // namespace
