#include "board/machine_wiring.h"

#include "core/cpu.h"
#include "core/pacing.h"
#include "core/prompt_wait.h"
#include "core/scheduler.h"
#include "devices/acia.h"
#include "devices/ay_sound.h"
#include "devices/floppy_controller.h"
#include "devices/joystick_interfaces.h"
#include "devices/keyboard.h"
#include "devices/telestrat_clock.h"
#include "devices/telestrat_via.h"
#include "devices/via.h"
#include "devices/video.h"
#include "media/disk_image.h"
#include "media/printer.h"
#include "media/serial_port.h"
#include "media/settings.h"
#include "media/tape.h"
#include "media/tape_traps.h"

static_assert(FloppyTrackSize == RawTrackSize, "the controller works on the disk images' raw tracks");

namespace {

// The VIA decodes only the low four address bits, so it answers in every block of page 3
// that no other device claims.
constexpr IoRange ViaMirror = {0x0300, 0x03FF, ViaRead, ViaWrite, nullptr};

// The serial controller and the clock, wherever they are fitted.
constexpr IoRange SerialRow = {0x031C, 0x031F, AciaRead, AciaWrite, SerialControllerFitted};
constexpr IoRange ClockRow = {0x0360, 0x037F, ClockRead, ClockWrite, RealTimeClockFitted};

constexpr IoRange AtmosBoard[] = {
    ViaMirror,
    SerialRow,
    ClockRow,
};

// The Microdisc's controller, control and DRQ registers; the Telestrat carries the same set.
constexpr IoRange MicrodiscRegisters = {0x0310, 0x031B, MicrodiscRead, MicrodiscWrite, nullptr};

constexpr IoRange MicrodiscBoard[] = {
    ViaMirror,
    MicrodiscRegisters,
    SerialRow,
    ClockRow,
};

constexpr IoRange JasminBoard[] = {
    ViaMirror,
    {0x03F4, 0x03FF, JasminRead, JasminWrite, nullptr},
    SerialRow,
    ClockRow,
};

// The Telestrat decodes all of page 3 above its first three blocks: what no device of its
// own answers reads 0xFF and ignores writes.
constexpr IoRange TelestratBoard[] = {
    ViaMirror,
    {0x0320, 0x032F, TelestratViaRead, TelestratViaWrite, nullptr},
    {0x0330, 0x03FF, ReadFF, IgnoreWrite, nullptr},
    MicrodiscRegisters,
    SerialRow,
    ClockRow,
};

template <size_t N>
Board BoardOf(const IoRange (&rows)[N]) {
    return {rows, N};
}

void FrameEventExpired() {
    FrameEvent();
    SchedulerState.FrameCountdown = Settings.CyclesPerFrame;
}

// The VIA's port A and its CA2 / CB2 lines drive the sound chip's bus.
void ViaPortA(uint8_t pins, uint8_t controlLines) {
    AyBusOperation(controlLines, pins);
}

// The printer's strobe is PB4, active low. A character goes to the printer when the strobe,
// driven as an output, falls: the ROM's driver drops it once a character and raises it again.
// The pin becoming an output while its output bit is 0 (the ROM's VIA set-up writes DDRB with
// ORB still 0) is the port being set up, not a strobe. The printer acknowledges on CA1.
bool StrobeIdle; // the strobe was last seen high, as an output

// The VIA's data direction register B, in its page-3 storage.
uint8_t ViaDdrb() {
    return MemoryImage[0x0302];
}

void FollowTapeRelay(uint8_t pins) {
    if (((pins & 0x40) != 0) != TapeRelayOn) TapeRelayChanged(pins);
}

// Kept out of the keyboard scan's way, which writes port B thousands of times a second.
[[gnu::noinline]] void StrobeFell(uint8_t pins) {
    StrobeIdle = false;
    if (PrintCharacter(ViaState.PortAPins)) ViaCa1Pulse();
    FollowTapeRelay(pins);
}

// Port B: the keyboard row, the printer's strobe (PB4) and the tape relay (PB6), the pins read
// from the VIA once the key sense has driven PB3.
void ViaPortB(uint8_t) {
    RefreshKeySense();
    const uint8_t pins = ViaState.PortBPins;
    if (StrobeIdle && !(pins & 0x10)) return StrobeFell(pins);
    StrobeIdle = (pins & ViaDdrb() & 0x10) != 0;
    FollowTapeRelay(pins);
}

// Port A reads its pins, or the joystick interface over them (Joystick=); the first player is
// the keypad and the first controller, the second player the second controller.
uint8_t PortAAsItStands(uint8_t pins) {
    return pins;
}
StickPair Sticks() {
    return {StickHeld(0), StickHeld(1)};
}
uint8_t OneStickReads(uint8_t pins) {
    return OneStickPortA(pins, Sticks());
}
uint8_t PaseReads(uint8_t pins) {
    return PasePortA(pins, Sticks());
}
uint8_t AltaiReads(uint8_t pins) {
    return AltaiPortA(pins, Sticks());
}
// The IJK is switched on by the printer strobe, PB4.
uint8_t IjkReads(uint8_t pins) {
    return IjkPortA(pins, ViaState.PortBPins, Sticks());
}

ViaPortAReader PortAReaderOf(JoystickKind kind) {
    switch (kind) {
    case JoystickKind::None: break;
    case JoystickKind::OneStick: return OneStickReads;
    case JoystickKind::Ijk: return IjkReads;
    case JoystickKind::Pase: return PaseReads;
    case JoystickKind::Altai: return AltaiReads;
    }
    return PortAAsItStands;
}

// A read cycle of the sound chip puts the register onto port A.
void AyDrivesPortA(uint8_t value) {
    ViaDrivePortA(0xFF, value);
}

// The sound chip's I/O port selects the keyboard's columns; they act at once.
void AyPortSelectsColumns(uint8_t) {
    RefreshKeySense();
}

uint8_t AyPortLatch(uint8_t latch) {
    return latch;
}

void TapeLeavesPb7High() {
    ViaDrivePortB(0x80, 0x80);
}

// Port A of the Telestrat's second VIA selects the bank; its port B reads the joystick when
// the joystick port is fitted, else pulled-up inputs.
void TelestratBank(uint8_t value) {
    MapTelestratBank(value & 7);
}
uint8_t TelestratJoystick(uint8_t ddrb, uint8_t orb) {
    return TelestratPortB(orb & ddrb, Sticks());
}
uint8_t TelestratPulledUp(uint8_t ddrb, uint8_t) {
    return static_cast<uint8_t>(~ddrb);
}

// The drive slots of the disk images, as the controller's drives. A drive the settings leave
// out is not there: a disk its slot holds all the same (one given on the command line for a
// drive that quorvane.ini switches off) is never read or written. Its track is a drive's
// without a disk, all zeros, wherever the head was sent, so a snapshot's restore, which
// reads the track under the head again, finds what the running machine had.
void ReadDriveTrack(int drive, int side, int track) {
    ReadTrack(drive, side, Settings.Drive[drive] ? track : NoDiskTrack);
}
FloppyFormat FormatTrack(int drive, int side, int track) {
    if (!Settings.Drive[drive]) return FloppyFormat::Refused;
    switch (WriteFormattedTrack(drive, side, track)) {
    case FormatWritten: return FloppyFormat::Written;
    case FormatRefused: return FloppyFormat::Refused;
    default: return FloppyFormat::Failed;
    }
}
bool TrackOwed() {
    return TrackChanged;
}
bool DriveHasDisk(int drive) {
    return Settings.Drive[drive] && DriveSlots[drive].File != nullptr;
}
bool DriveReadOnly(int drive) {
    return DriveSlots[drive].ReadOnly;
}

void NoHostFrame() {}

} // namespace

FrameHostRecord FrameHost = {NoHostFrame, NoHostFrame};

void FollowPrinterStrobe() {
    StrobeIdle = (ViaState.PortBPins & ViaDdrb() & 0x10) != 0;
}

// Both hang on the disk controller's or the serial port's board: a bare Oric without either
// has neither, whatever their settings say. A Telestrat always has the controller.
bool SerialControllerFitted() {
    return Settings.AsynchronousController && (Settings.DiskControllerPresent || Settings.SerialEnabled);
}

bool RealTimeClockFitted() {
    return Settings.RealTimeClock && (Settings.DiskControllerPresent || Settings.SerialEnabled);
}

Board MachineBoard() {
    if (Settings.Telestrat) return BoardOf(TelestratBoard);
    if (Settings.DiskControllerPresent)
        return Settings.Jasmin ? BoardOf(JasminBoard) : BoardOf(MicrodiscBoard);
    return BoardOf(AtmosBoard);
}

void InstallIoHandlers() {
    const Board board = MachineBoard();
    for (size_t r = 0; r < board.RowCount; ++r) {
        const IoRange& row = board.Rows[r];
        if (row.Fitted && !row.Fitted()) continue;
        for (uint32_t address = row.First; address <= row.Last; ++address) {
            IoReadHandlers[address - 0x0300] = row.Read;
            IoWriteHandlers[address - 0x0300] = row.Write;
        }
    }
}

void WireMachine() {
    MemoryMapSetup.RamPattern = Settings.RamPattern;
    MemoryMapSetup.Upper = Settings.Telestrat ? UpperAreaKind::TelestratBanks
                           : Settings.DiskControllerPresent && !Settings.Jasmin
                               ? UpperAreaKind::MicrodiscEprom
                               : UpperAreaKind::Rom;

    const JoystickKind joystick = Settings.JoystickInterface != JoystickKind::None
                                      ? Settings.JoystickInterface
                                  : Settings.Joystick ? JoystickKind::OneStick
                                                      : JoystickKind::None;
    ViaWiring = {ViaPortA, ViaPortB, TapeOutputSample, PortAReaderOf(joystick)};
    AyWiring = {AyDrivesPortA, AyPortSelectsColumns, AyPortLatch};
    TapeWiring = {ViaCb1Edge, TapeLeavesPb7High};
    TelestratViaWiring = {TelestratBank, Settings.JoystickPort ? TelestratJoystick : TelestratPulledUp};

    FloppyBoard.Jasmin = Settings.Jasmin;
    FloppyBoard.StallWithoutDrive = Settings.Telestrat;
    for (int drive = 0; drive < 4; ++drive) FloppyBoard.DriveFitted[drive] = Settings.Drive[drive];
    FloppyDrives = {TrackBuffer,          ReadDriveTrack, SaveTrackChanges, WriteBackTrack, FormatTrack,
                    DiskChangesCanBeKept, TrackOwed,      DriveHasDisk,     DriveReadOnly};

    AciaLine = {SerialSetModemControl, SerialSetLine, SerialLineStatus, SerialModemStatus,
                SerialTransmit,        SerialService, SerialReceive};

    // Walked in this order at every slice end: when two fall due together, the VIA's timers
    // are served before the media event, and all of them before the frame.
    TimedEvents[0] = {&ViaState.T1Countdown, ViaTimer1Expired};
    TimedEvents[1] = {&ViaState.T2Countdown, ViaTimer2Expired};
    TimedEvents[2] = {&SchedulerState.MediaCountdown, MediaEventExpired};
    TimedEvents[3] = {&SchedulerState.FrameCountdown, FrameEventExpired};

    // The fast-mode tape's traps in the ROM are the only trap opcodes.
    TrapHandler = RomTrap;
    PrinterAcknowledge = ViaCa1Pulse;
    InstallIoHandlers();
}

void FrameEvent() {
    FrameHost.FrameStart();
    PromptWaitFrame();
    if (SoundOn) SoundSynthesiseFrame();
    if (SerialControllerFitted()) SerialPoll();
    RenderFrame();
    HostTick = 0;
    FrameHost.FrameEnd();
}

// A disk command's completion goes first; the tape's bit clock runs otherwise.
void MediaEventExpired() {
    SchedulerState.MediaCountdown = CountdownIdle;
    if (FloppyController.EventPending) {
        FloppyCommandCompletion();
        // The disk's delay took the countdown the tape's clock was waiting on: a tape playing
        // meanwhile goes on one level later instead of standing still.
        if (TapeRelayOn && SchedulerState.MediaCountdown == CountdownIdle)
            SchedulerState.MediaCountdown = TapeLevelCycles;
    } else if (TapeRelayOn) {
        TapeBitClock();
    }
}

void ResetDevices() {
    // The Microdisc's reset writes 0 to its control register, which maps its EPROM. The
    // Jasmin is reset, and its EPROM mapped, by its boot request.
    if (Settings.DiskControllerPresent && !Settings.Jasmin) FloppyControllerReset();
    ViaReset();
    FollowPrinterStrobe();
    AyReset();
    PrinterReset();
    if (SerialControllerFitted()) SerialReset();
    if (RealTimeClockFitted()) ClockToRegisters();
}

// Bus control values (PCR AND 0xEE): CB2 (BDIR) in bits 5-7, CA2 (BC1) in bits 1-3, each
// 111 for a high output and 110 for a low one; every other combination leaves the bus idle.
void AyBusOperation(uint8_t controlLines, uint8_t pins) {
    switch (controlLines) {
    case 0xEE: AyBus(AyBusMode::LatchAddress, pins); break;
    case 0xCE: AyBus(AyBusMode::Read, pins); break;
    case 0xEC: AyBus(AyBusMode::Write, pins); break;
    default: break;
    }
}

// A key is sensed when its column bit is 0 in the sound chip's I/O port.
void RefreshKeySense() {
    const uint8_t row = KeyboardMatrix[ViaState.PortBPins & 7];
    const uint8_t sensed = (row & static_cast<uint8_t>(~AyRegisters[14])) ? 0x08 : 0x00;
    ViaDrivePortB(0x28, static_cast<uint8_t>(sensed | 0x20));
}
