// The board of each machine model: which device answers where in page 3, which countdowns
// the scheduler keeps and who owns them, and what a cold reset resets. Devices never call
// each other; what connects them is written down here, in one place.
#pragma once

#include <cstddef>
#include <cstdint>

#include "core/machine.h"

// One run of page-3 addresses served by one device. Rows apply in order, a later row
// overwriting an earlier one; a row whose Fitted test answers false is left out.
struct IoRange {
    uint16_t First;
    uint16_t Last;
    IoReadHandler Read;
    IoWriteHandler Write;
    bool (*Fitted)();
};

// The board chosen by the settings (Telestrat, Jasmin, Microdisc or a bare Atmos / Oric-1).
struct Board {
    const IoRange* Rows;
    size_t RowCount;
};
Board MachineBoard();

// Whether the 6551 at 0x031C and the clock at 0x0360 are on the configured board.
bool SerialControllerFitted();
bool RealTimeClockFitted();

// A countdown the scheduler keeps and the operation it calls when the countdown reaches or
// passes zero. The countdowns themselves stay in their devices' records, where the snapshot
// finds them. The table is fixed by the board; only tests put owners of their own in it.
struct TimedEvent {
    uint32_t* Countdown;
    void (*Expired)();
};
inline constexpr size_t TimedEventCount = 4;
extern TimedEvent TimedEvents[TimedEventCount];

// The media countdown is shared: a disk command's completion goes first, the tape's bit
// clock otherwise.
void MediaEventExpired();

// The device resets of a cold reset (and of a Telestrat's warm reset), in the board's order.
void ResetDevices();
