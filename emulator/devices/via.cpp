// The 6522 VIA. DDRB, DDRA, the T1 latch, SR, ACR, PCR and the low seven bits of IFR and IER
// live in the register image at 0x0300-0x030F, so a RAM snapshot carries them; the port pins,
// the output registers and the timer countdowns live in ViaState.
//
// The timers keep the timing of the R6522 data sheet (Rockwell: "Timer 1 one-shot mode",
// "Timer 1 free-run mode", "Timer 2 one-shot mode", "Timer 2 pulse counting mode" and their
// timing diagrams). A write to T1C-H or T2C-H loads the counter with N in the cycle of the
// write; it shows N in the next cycle and counts down one a cycle to 0; in the cycle after that
// it shows 0xFFFF and the interrupt flag is set, N + 1.5 cycles after the write. Timer 1
// reloads its latch in the next cycle, so free-running it sets its flag every N + 2 cycles (and
// reloads in one-shot mode too, without a second flag); timer 2 counts on down.
//
// A timer's countdown is the cycles to the end of its time-out (the cycle after the one that
// shows 0xFFFF), where its event sets the flag and reloads; the counter reads the cycles left
// minus 2. The 6502 looks at its IRQ input at the end of an instruction's next-to-last cycle:
// a flag set in an instruction's last cycle is taken only after the next instruction, and so
// it is here, as the event one cycle after the flag's is served only at the end of the
// instruction that runs through it. A read of IFR in the time-out's own cycle shows the flag.
//
// Not emulated (stored only, or ignored): the shift register, the CA2/CB2 handshake and pulse
// modes, input latching and the CA2/CB2 edge inputs. The only flag sources outside the timers
// are CA1 pulses and CB1 edges.
#include "devices/via.h"

#include "core/little_endian.h"
#include "core/machine.h"
#include "core/scheduler.h"

ViaStateRecord ViaState = {CountdownIdle, CountdownIdle, 0xFF, 0xFF, 0, 0, 0, 0, 0, 0};

namespace {

void NoPortA(uint8_t, uint8_t) {}
void NoPortB(uint8_t) {}
void NoPb7(uint8_t) {}
uint8_t OwnPins(uint8_t pins) {
    return pins;
}

} // namespace

ViaWiringRecord ViaWiring = {NoPortA, NoPortB, NoPb7, OwnPins};

namespace {

constexpr uint16_t ViaBase = 0x0300;

enum : uint8_t {
    FlagCa2 = 0x01,
    FlagCa1 = 0x02,
    FlagCb2 = 0x08,
    FlagCb1 = 0x10,
    FlagT2 = 0x20,
    FlagT1 = 0x40,
};

uint8_t& Image(int reg) {
    return MemoryImage[ViaBase + reg];
}
uint8_t& Ddrb() {
    return Image(2);
}
uint8_t& Ddra() {
    return Image(3);
}
uint8_t& Acr() {
    return Image(11);
}
uint8_t& Ifr() {
    return Image(13);
}
uint8_t& Ier() {
    return Image(14);
}

uint16_t T1Latch() {
    return static_cast<uint16_t>(Image(6) | (Image(7) << 8));
}

// From the cycle of a load of N to the end of the time-out: that cycle, N + 1 cycles counting
// N down to 0, and the cycle showing 0xFFFF.
uint32_t CyclesThroughTimeOut(uint16_t n) {
    return static_cast<uint32_t>(n) + 3;
}

// In pulse counting mode (ACR bit 5) timer 2 counts falling edges of PB6 instead of cycles; its
// count is kept in the register image at T2C-L and T2C-H, which the counter's reads otherwise
// never show, so that it travels with the memory.
bool T2CountsPulses() {
    return (Image(11) & 0x20) != 0;
}
uint16_t T2PulseCount() {
    return static_cast<uint16_t>(Image(8) | (Image(9) << 8));
}
void SetT2PulseCount(uint16_t count) {
    Image(8) = static_cast<uint8_t>(count);
    Image(9) = static_cast<uint8_t>(count >> 8);
}

// The line follows IFR AND IER; the word is only written when the line actually changes.
void UpdateIrq() {
    const bool want = (Ifr() & Ier() & 0x7F) != 0;
    const bool have = (__atomic_load_n(&PendingRequests, __ATOMIC_RELAXED) & IrqVia) != 0;
    if (want == have) return;
    if (want)
        RaiseRequest(IrqVia);
    else
        ClearRequest(IrqVia);
}

void ClearFlags(uint8_t mask) {
    Ifr() &= static_cast<uint8_t>(~mask);
    UpdateIrq();
}

void PortAFollowUp() {
    ViaWiring.PortA(ViaState.PortAPins, ViaState.ControlLines);
}

void PortBFollowUp() {
    ViaWiring.PortB(ViaState.PortBPins);
}

void WriteOutputA(uint8_t v) {
    ViaState.OutputA = v;
    ViaState.PortAPins = static_cast<uint8_t>((v & Ddra()) | ~Ddra());
}

uint8_t ReadInputA() {
    return ViaWiring.PortAInput(ViaState.PortAPins);
}

// Cycles from the access under way to the end of a timer's time-out; never 0, as an event due
// in the access's cycle has been served before it. 1: the access is in the time-out's cycle.
uint32_t CyclesLeft(uint32_t countdown) {
    return countdown - CyclesRunInSlice();
}

// The flags as a read sees them: with a time-out's cycle under way, its flag is already set.
uint8_t FlagsAsRead() {
    uint8_t flags = Ifr();
    if (ViaState.T1Armed && CyclesLeft(ViaState.T1Countdown) == 1) flags |= FlagT1;
    if (ViaState.T2Armed && !T2CountsPulses() && CyclesLeft(ViaState.T2Countdown) == 1) flags |= FlagT2;
    return flags;
}

// PB7 under timer 1 (ACR bit 7): what leaves it is told before each change.
void SetPb7(bool high) {
    if (((ViaState.PortBPins & 0x80) != 0) == high) return;
    ViaWiring.Timer1Pb7((ViaState.PortBPins >> 7) & 1);
    ViaState.PortBPins ^= 0x80;
}

// Pulse counting: each fall of PB6 counts one down; reaching 0 sets the flag once after each
// start (a write to T2C-H), and the counter counts on.
void CountPb6(uint8_t pinsBefore) {
    if (!T2CountsPulses() || !(pinsBefore & 0x40) || (ViaState.PortBPins & 0x40)) return;
    const auto count = static_cast<uint16_t>(T2PulseCount() - 1);
    SetT2PulseCount(count);
    if (count == 0 && ViaState.T2Armed) {
        ViaState.T2Armed = 0;
        ViaRaiseFlags(FlagT2);
    }
}

void StartTimer1() {
    SyncCountdowns();
    ClearFlags(FlagT1);
    ViaState.T1Countdown = CyclesThroughTimeOut(T1Latch());
    ViaState.T1Armed = 1;
    // One-shot with PB7 enabled: PB7 is low from the write until the time-out.
    if ((Acr() & 0xC0) == 0x80) SetPb7(false);
    ChooseNextEvent();
}

void StartTimer2(uint8_t high) {
    const auto n = static_cast<uint16_t>(high << 8 | ViaState.T2LatchLow);
    ViaState.T2Armed = 1;
    ClearFlags(FlagT2);
    if (T2CountsPulses()) {
        SetT2PulseCount(n);
        return;
    }
    SyncCountdowns();
    ViaState.T2Countdown = CyclesThroughTimeOut(n);
    ChooseNextEvent();
}

// ACR bit 5 switches timer 2 between counting cycles and counting pulses: the count goes on
// from where the other mode left it.
void WriteAcr(uint8_t v) {
    const uint16_t counter = ViaTimer2Counter();
    const bool pulsesBefore = T2CountsPulses();
    Acr() = v;
    if (T2CountsPulses() == pulsesBefore) return;
    SyncCountdowns();
    if (T2CountsPulses()) {
        SetT2PulseCount(counter);
        ViaState.T2Countdown = CountdownIdle;
    } else {
        ViaState.T2Countdown = static_cast<uint32_t>(counter) + 2;
    }
    ChooseNextEvent();
}

} // namespace

void ViaWrite(uint16_t address, uint8_t v) {
    switch (address & 15) {
    case 0: {
        const uint8_t before = ViaState.PortBPins;
        ViaState.OutputB = v;
        ViaState.PortBPins = static_cast<uint8_t>((v & Ddrb()) | (ViaState.PortBPins & ~Ddrb()));
        ClearFlags(FlagCb2 | FlagCb1);
        CountPb6(before);
        PortBFollowUp();
        break;
    }
    case 1:
        WriteOutputA(v);
        ClearFlags(FlagCa2 | FlagCa1);
        PortAFollowUp();
        break;
    case 2: {
        const uint8_t before = ViaState.PortBPins;
        Ddrb() = v;
        ViaState.PortBPins = static_cast<uint8_t>((ViaState.OutputB & v) | ~v);
        CountPb6(before);
        PortBFollowUp();
        break;
    }
    case 3:
        Ddra() = v;
        ViaState.PortAPins = static_cast<uint8_t>((ViaState.OutputA & v) | ~v);
        PortAFollowUp();
        break;
    case 4:
    case 6: Image(6) = v; break;
    case 5:
        Image(7) = v;
        StartTimer1();
        break;
    case 7: Image(7) = v; break;
    case 8: ViaState.T2LatchLow = v; break;
    case 9: StartTimer2(v); break;
    case 10: Image(10) = v; break;
    case 11: WriteAcr(v); break;
    case 12:
        Image(12) = v;
        ViaState.ControlLines = v & 0xEE;
        PortAFollowUp();
        break;
    case 13: ClearFlags(v); break;
    case 14:
        if (v & 0x80)
            Ier() |= v & 0x7F;
        else
            Ier() &= static_cast<uint8_t>(~v);
        UpdateIrq();
        break;
    case 15:
        WriteOutputA(v);
        PortAFollowUp();
        break;
    }
}

uint8_t ViaRead(uint16_t address) {
    switch (address & 15) {
    case 0:
        ClearFlags(FlagCb2 | FlagCb1);
        return static_cast<uint8_t>((ViaState.OutputB & Ddrb()) | (ViaState.PortBPins & ~Ddrb()));
    case 1: ClearFlags(FlagCa2 | FlagCa1); return ReadInputA();
    case 4: ClearFlags(FlagT1); return static_cast<uint8_t>(ViaTimer1Counter());
    case 5: return static_cast<uint8_t>(ViaTimer1Counter() >> 8);
    case 8: ClearFlags(FlagT2); return static_cast<uint8_t>(ViaTimer2Counter());
    case 9: return static_cast<uint8_t>(ViaTimer2Counter() >> 8);
    case 13: {
        const uint8_t flags = FlagsAsRead();
        return static_cast<uint8_t>(flags | ((flags & Ier()) ? 0x80 : 0));
    }
    case 14: return static_cast<uint8_t>(Ier() | 0x80);
    case 15: return ReadInputA();
    default: return Image(address & 15);
    }
}

uint16_t ViaTimer1Counter() {
    return static_cast<uint16_t>(CyclesLeft(ViaState.T1Countdown) - 2);
}

uint16_t ViaTimer2Counter() {
    if (T2CountsPulses()) return T2PulseCount();
    return static_cast<uint16_t>(CyclesLeft(ViaState.T2Countdown) - 2);
}

void ViaTimer1Expired() {
    // The counter shows N in this cycle: the next time-out ends N + 2 cycles on.
    ViaState.T1Countdown = CyclesThroughTimeOut(T1Latch()) - 1;
    const bool freeRun = (Acr() & 0x40) != 0;
    if (ViaState.T1Armed) {
        ViaRaiseFlags(FlagT1);
        if (!freeRun) {
            // The one-shot's time-out ends PB7's pulse; the later reloads leave PB7 alone.
            ViaState.T1Armed = 0;
            if (Acr() & 0x80) SetPb7(true);
            return;
        }
    }
    if ((Acr() & 0xC0) == 0xC0) SetPb7(!(ViaState.PortBPins & 0x80));
}

// After its time-out timer 2 counts on down: it shows 0xFFFF again 65536 cycles later, when the
// one-shot rule holds and no second flag is set until T2C-H is written again. Counting
// pulses, it has no time-outs (its countdown stays idle).
void ViaTimer2Expired() {
    if (T2CountsPulses()) {
        ViaState.T2Countdown = CountdownIdle;
        return;
    }
    if (ViaState.T2Armed) ViaRaiseFlags(FlagT2);
    ViaState.T2Armed = 0;
    ViaState.T2Countdown = 0x10000;
}

void ViaRaiseFlags(uint8_t mask) {
    Ifr() |= mask & 0x7F;
    UpdateIrq();
}

// PCR bit 4 chooses the edge CB1 reacts to: 1 rising, 0 falling.
void ViaCb1Edge(bool rising) {
    const bool active = (Image(12) >> 4) & 1;
    if (rising == active) ViaRaiseFlags(FlagCb1);
}

void ViaCa1Pulse() {
    ViaRaiseFlags(FlagCa1);
}

void ViaReset() {
    for (int reg = 0; reg < 16; ++reg) Image(reg) = 0;
    ViaState.PortAPins = 0xFF;
    ViaState.PortBPins = 0xFF;
    ViaState.ControlLines = 0;
    ViaState.OutputA = 0;
    ViaState.OutputB = 0;
    ViaState.T2LatchLow = 0;
    ViaState.T1Armed = 0;
    ViaState.T2Armed = 0;
    ViaState.T1Countdown = CountdownIdle;
    ViaState.T2Countdown = CountdownIdle;
    // IFR is now clear, so the line drops with it.
    UpdateIrq();
}

void ViaSaveState(uint8_t* out16) {
    PutLe32(out16, ViaState.T1Countdown);
    PutLe32(out16 + 4, ViaState.T2Countdown);
    out16[8] = ViaState.PortAPins;
    out16[9] = ViaState.PortBPins;
    out16[10] = ViaState.ControlLines;
    out16[11] = ViaState.OutputA;
    out16[12] = ViaState.OutputB;
    out16[13] = ViaState.T2LatchLow;
    out16[14] = ViaState.T1Armed;
    out16[15] = ViaState.T2Armed;
}

// Verbatim: the IRQ line comes back with the PendingRequests saved alongside.
void ViaRestoreState(const uint8_t* in16) {
    ViaState.T1Countdown = GetLe32(in16);
    ViaState.T2Countdown = GetLe32(in16 + 4);
    ViaState.PortAPins = in16[8];
    ViaState.PortBPins = in16[9];
    ViaState.ControlLines = in16[10];
    ViaState.OutputA = in16[11];
    ViaState.OutputB = in16[12];
    ViaState.T2LatchLow = in16[13];
    ViaState.T1Armed = in16[14];
    ViaState.T2Armed = in16[15];
}
