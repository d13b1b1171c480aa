// The AY-3-8912. Register writes are time-stamped with the processor cycle and replayed once
// per frame at the sample they fall on, so that volume changes many times a frame (sample
// playback) come out right.
#include "devices/ay_sound.h"

#include <cstring>

#include "core/scheduler.h"

uint8_t SelectedRegister;
uint8_t AyRegisters[16];
bool SoundOn;
uint8_t SampleBuffer[SamplesPerFrame];
AyWriteRecord AyWriteQueue[AyWriteQueueSize];
int AyWriteCount;
uint32_t FrameStartCycle;
AyGeneratorRecord AyGenerator;

namespace {
void NoData(uint8_t) {}
uint8_t Latch(uint8_t latch) {
    return latch;
}
} // namespace

AyWiringRecord AyWiring = {NoData, NoData, Latch};

static constexpr uint8_t IoPortRegister = 14;

// Amplitude 0 to 15 to sample contribution. The AY-3-8910/8912 data sheet draws the DAC as
// logarithmic steps of 3 dB (a ratio of 1.41); the real chip's steps are uneven (ratios of 1.2
// to 1.7 between neighbours) and its lowest levels louder. These are Matthew Westcott's
// measurements of an AY-3-8912 (on a ZX Spectrum 128, posted to comp.sys.sinclair and quoted
// on CPCWiki's PSG page), normalised to 1 at 15 and scaled to 255: 0, .0105, .0154, .0216,
// .0314, .0461, .0635, .1061, .1319, .2163, .2973, .3908, .5129, .6371, .8186, 1. Grim's and
// Zik's measurements of a CPC's chip (CPCWiki) agree with them to 2 % of full scale.
static constexpr uint8_t VolumeTable[16] = {0, 3, 4, 6, 8, 12, 16, 27, 34, 55, 76, 100, 131, 162, 209, 255};

// The bits each register keeps; the others read back as 0, as on the chip.
static constexpr uint8_t RegisterMask[16] = {0xFF, 0x0F, 0xFF, 0x0F, 0xFF, 0x0F, 0x1F, 0xFF,
                                             0x1F, 0x1F, 0x1F, 0xFF, 0xFF, 0x0F, 0xFF, 0xFF};

// Each generator's counter loses these per sample (39.0625 cycles at 25600 samples a second);
// its period counts 256 per unit. The AY-3-8910/8912 data sheet: a tone's period is 16 x TP
// clock cycles (its output changes every 8 x TP), the noise generator is clocked every
// 16 x NP cycles, and an envelope step lasts 16 x EP cycles (f = fclock / (256 x EP) for its
// 16 steps). At the Oric's 1 MHz: 1250 counts a sample are 32 a cycle, 625 are 16.
static constexpr int32_t ToneDecrement = 1250;
static constexpr int32_t NoiseDecrement = 625;
static constexpr int32_t EnvelopeDecrement = 625;

// A tone whose half period is shorter than one sample is far above what the sample rate can
// carry: it is rendered as a steady high output, so that its amplitude register plays samples.
static constexpr int32_t SteadyToneLimit = ToneDecrement;

static inline uint8_t Mask(bool bit) {
    return bit ? 0xFF : 0x00;
}

// A write that finds the frame's queue full is not lost: the last such value of each register
// is kept and applied after the frame's queued writes, ready for the next frame's first
// sample, so the generator always comes back to what the registers read. Only its timing
// within the frame is lost.
namespace {
struct OverflowWrites {
    uint8_t Value[16];
    uint16_t Registers; // bit r: Value[r] waits
};
} // namespace
static OverflowWrites Overflow;      // made while the current frame's queue was full
static OverflowWrites CarriedWrites; // of the frame synthesised last, applied before the next one

static void ApplyWrite(uint8_t reg, uint8_t v);

static void QueueWrite(uint8_t value) {
    const uint8_t reg = SelectedRegister;
    AyRegisters[reg] = value & RegisterMask[reg];
    // With no samples made (no sound device and no recording) the generator still follows the
    // registers, so that a snapshot, or sound switched on later, plays what they say.
    if (!SoundOn) {
        ApplyWrite(reg, value);
        return;
    }
    if (AyWriteCount >= AyWriteQueueCapacity) {
        Overflow.Value[reg] = value;
        Overflow.Registers = static_cast<uint16_t>(Overflow.Registers | (1u << reg));
        return;
    }
    AyWriteQueue[AyWriteCount++] = {reg, value, CurrentCycle()};
}

void AyBus(AyBusMode mode, uint8_t data) {
    switch (mode) {
    case AyBusMode::LatchAddress: SelectedRegister = data & 0x0F; break;
    case AyBusMode::Read:
        AyWiring.DataOut(SelectedRegister == IoPortRegister ? AyWiring.PortIn(AyRegisters[IoPortRegister])
                                                            : AyRegisters[SelectedRegister]);
        break;
    case AyBusMode::Write:
        if (SelectedRegister == IoPortRegister) {
            // The I/O port acts at once, sound or not.
            AyRegisters[IoPortRegister] = data;
            AyWiring.PortOut(data);
        } else {
            QueueWrite(data);
        }
        break;
    case AyBusMode::Inactive: break;
    }
}

static int32_t EnvelopeStepLength() {
    return (AyGenerator.EnvelopePeriod == 0 ? 1 : AyGenerator.EnvelopePeriod) * 256;
}

static void SetEnvelopeLevel(uint8_t level) {
    AyGeneratorRecord& g = AyGenerator;
    g.EnvelopeLevel = level;
    for (int c = 0; c < 3; ++c) {
        if (g.UseEnvelope[c]) g.Level[c] = level;
    }
}

static void ApplyWrite(uint8_t reg, uint8_t v) {
    AyGeneratorRecord& g = AyGenerator;
    switch (reg) {
    case 0:
    case 2:
    case 4: {
        uint16_t& period = g.TonePeriod[reg / 2];
        period = static_cast<uint16_t>((period & 0x0F00) | v);
        break;
    }
    case 1:
    case 3:
    case 5: {
        uint16_t& period = g.TonePeriod[reg / 2];
        period = static_cast<uint16_t>((period & 0x00FF) | ((v & 0x0F) << 8));
        break;
    }
    case 6: g.NoisePeriod = v & 0x1F; break;
    case 7:
        for (int c = 0; c < 3; ++c) {
            g.ToneOff[c] = Mask(v & (1 << c));
            g.NoiseOff[c] = Mask(v & (8 << c));
        }
        break;
    case 8:
    case 9:
    case 10: {
        const int c = reg - 8;
        g.UseEnvelope[c] = (v & 0x10) != 0;
        g.Level[c] = g.UseEnvelope[c] ? g.EnvelopeLevel : (v & 0x0F);
        break;
    }
    case 11: g.EnvelopePeriod = static_cast<uint16_t>((g.EnvelopePeriod & 0xFF00) | v); break;
    case 12: g.EnvelopePeriod = static_cast<uint16_t>((g.EnvelopePeriod & 0x00FF) | (v << 8)); break;
    case 13:
        // Every write restarts the envelope, its step timer too: the first step lasts a
        // whole step.
        g.EnvelopeCounter = EnvelopeStepLength();
        g.EnvelopeStep = 15;
        g.EnvelopeCycle = 0;
        g.EnvelopeFirst = true;
        g.Hold = Mask(v & 1);
        g.Alternate = Mask(v & 2);
        g.Attack = Mask(v & 4);
        g.Continue = Mask(v & 8);
        SetEnvelopeLevel(g.Attack ? 0 : 15);
        break;
    default: break;
    }
}

// The step rules give the chip's sixteen shapes: Attack turns falls into rises, Alternate
// reverses every second cycle, Hold freezes after the first cycle, and without Continue the
// level drops to 0 after the first cycle.
static void EnvelopeStepOnce() {
    AyGeneratorRecord& g = AyGenerator;
    if (g.EnvelopeStep == 0) {
        g.EnvelopeStep = 15;
        ++g.EnvelopeCycle;
        g.EnvelopeFirst = false;
    } else {
        --g.EnvelopeStep;
    }
    uint8_t x = g.EnvelopeStep;
    if (g.Alternate && (g.EnvelopeCycle & 1)) x = static_cast<uint8_t>(~x);
    if (g.Hold && !g.EnvelopeFirst) x = g.Alternate;
    if (g.Attack) x = static_cast<uint8_t>(~x);
    if (!g.Continue && !g.EnvelopeFirst) x = 0;
    SetEnvelopeLevel(x & 0x0F);
}

// The noise is a 17-bit shift register. At each of its clocks the register shifts right: the
// bit shifted out of bit 0 is the output, and bit 0 XOR bit 3 goes in at bit 16, the
// polynomial x^17 + x^14 + 1, so the sequence repeats after 2^17 - 1 clocks (CPCWiki's PSG
// page, from measurements of AY-3-8910 and YM2149 chips).
static inline uint32_t NoiseClock(uint32_t r) {
    return (r >> 1) | (((r ^ (r >> 3)) & 1) << 16);
}

static uint8_t ComputeSample() {
    AyGeneratorRecord& g = AyGenerator;
    for (int c = 0; c < 3; ++c) {
        g.ToneCounter[c] -= ToneDecrement;
        if (g.ToneCounter[c] < 0) {
            const int32_t halfPeriod = g.TonePeriod[c] * 256;
            if (halfPeriod < SteadyToneLimit) {
                g.ToneOutput[c] = 0xFF;
                g.ToneCounter[c] = halfPeriod;
            } else {
                // The counter never goes below -ToneDecrement, so one half period makes it positive.
                g.ToneOutput[c] ^= 0xFF;
                g.ToneCounter[c] += halfPeriod;
            }
        }
    }

    // The noise and the envelope go on from where their last change fell, so that their rates
    // are the data sheet's and not rounded to whole samples; periods of 0 act as 1, as on the
    // chip.
    g.NoiseCounter -= NoiseDecrement;
    if (g.NoiseCounter < 0) {
        // At periods 1 and 2 several clocks may fall in one sample: the output is the bit the
        // last of them shifted out.
        const int32_t clock = (g.NoisePeriod == 0 ? 1 : g.NoisePeriod) * 256;
        uint32_t r = g.NoiseShift, out;
        do {
            out = r;
            r = NoiseClock(r);
            g.NoiseCounter += clock;
        } while (g.NoiseCounter < 0);
        g.NoiseShift = r;
        g.NoiseOutput = Mask(out & 1);
    }

    g.EnvelopeCounter -= EnvelopeDecrement;
    while (g.EnvelopeCounter < 0) {
        g.EnvelopeCounter += EnvelopeStepLength();
        EnvelopeStepOnce();
    }

    int sum = 0;
    for (int c = 0; c < 3; ++c) {
        const uint8_t on = (g.ToneOutput[c] | g.ToneOff[c]) & (g.NoiseOutput | g.NoiseOff[c]);
        sum += VolumeTable[on & g.Level[c]];
    }
    return static_cast<uint8_t>(sum / 4);
}

static void ApplyCarriedWrites() {
    for (uint8_t reg = 0; reg < 16; ++reg) {
        if (CarriedWrites.Registers & (1u << reg)) ApplyWrite(reg, CarriedWrites.Value[reg]);
    }
    CarriedWrites.Registers = 0;
}

void SoundSynthesiseFrame() {
    // As if applied at the end of the last frame: no sample lies between the two.
    ApplyCarriedWrites();
    // Write times are compared as offsets from the frame start, so the wrap of the cycle count
    // changes nothing. The end marker has the largest offset there is and is never reached.
    AyWriteQueue[AyWriteCount] = {0, 0, FrameStartCycle - 1};
    const AyWriteRecord* next = AyWriteQueue;
    uint32_t position = FirstSamplePosition;
    for (int k = 0; k < SamplesPerFrame; ++k) {
        SampleBuffer[k] = ComputeSample();
        position += CyclesPerSample;
        while (next->Cycle - FrameStartCycle < position) {
            ApplyWrite(next->Register, next->Value);
            ++next;
        }
    }
    // At speeds above 20000 cycles a frame the writes of the frame's last part land here, after
    // the last sample; below it the last samples repeat the final state.
    for (const AyWriteRecord* end = AyWriteQueue + AyWriteCount; next < end; ++next) {
        ApplyWrite(next->Register, next->Value);
    }
    CarriedWrites = Overflow;
    Overflow.Registers = 0;
    FrameStartCycle = SchedulerState.TotalCycles;
    AyWriteCount = 0;
}

void AyStartSynthesis() {
    for (uint8_t reg = 0; reg < 14; ++reg) ApplyWrite(reg, AyRegisters[reg]);
    AyWriteCount = 0;
    Overflow.Registers = 0;
    CarriedWrites.Registers = 0;
    FrameStartCycle = SchedulerState.TotalCycles;
}

void AyReset() {
    // Register 14 = 0 selects every keyboard column. The generator keeps its state (the ROM's
    // initialisation rewrites the registers), but for the noise's shift register, which starts
    // again from its reset state.
    std::memset(AyRegisters, 0, sizeof AyRegisters);
    AyGenerator.NoiseShift = NoiseResetState;
}
