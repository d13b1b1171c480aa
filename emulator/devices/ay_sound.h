// The AY-3-8912 sound chip: its bus (BDIR and BC1, the data lines), its I/O port, the
// time-stamped queue of register writes, and the synthesis of each frame's 512 samples. What
// drives the bus and what the port is connected to is the board's (AyWiring); where the samples
// go is the host's.
#pragma once

#include <cstdint>

inline constexpr int SamplesPerFrame = 512;
inline constexpr int SampleRate = 25600;

// One sample stands for 39 processor cycles; sample 0 sits 19 cycles into the frame.
inline constexpr uint32_t CyclesPerSample = 39;
inline constexpr uint32_t FirstSamplePosition = 19;

// The last slot holds the end marker, so 4999 writes fit in one frame; a later write takes
// effect from the next frame's first sample (the last value of each register).
inline constexpr int AyWriteQueueSize = 5000;
inline constexpr int AyWriteQueueCapacity = AyWriteQueueSize - 1;

// The noise generator's 17-bit shift register (never 0, where it would stand still) and the
// state every reset starts it from, so that the same run makes the same noise.
inline constexpr uint32_t NoiseShiftBits = 0x1FFFF;
inline constexpr uint32_t NoiseResetState = 1;

extern uint8_t SelectedRegister;
extern uint8_t AyRegisters[16];
// Set by the host while the samples go somewhere (an audio device, a recording): only then are
// register writes queued for the frame's synthesis.
extern bool SoundOn;
extern uint8_t SampleBuffer[SamplesPerFrame];

struct AyWriteRecord {
    uint8_t Register;
    uint8_t Value;
    uint32_t Cycle; // CurrentCycle at the moment of the write
};
extern AyWriteRecord AyWriteQueue[AyWriteQueueSize];
extern int AyWriteCount;

// TotalCycles at the previous frame event: the cycle the current frame's samples start from.
extern uint32_t FrameStartCycle;

// Changed only when a queued write is applied and by the synthesis itself. Outputs, the
// disable masks and the envelope's shape bits are 0x00 or 0xFF so that they combine by AND/OR.
// Everything starts at 0 at power-on, except that every source is disabled and the noise's
// shift register holds its reset state.
struct AyGeneratorRecord {
    uint16_t TonePeriod[3] = {}; // 12 bits
    int32_t ToneCounter[3] = {};
    uint8_t ToneOutput[3] = {};
    uint8_t NoisePeriod = 0; // 5 bits
    int32_t NoiseCounter = 0;
    uint8_t NoiseOutput = 0;
    uint32_t NoiseShift = NoiseResetState;
    uint8_t ToneOff[3] = {0xFF, 0xFF, 0xFF};
    uint8_t NoiseOff[3] = {0xFF, 0xFF, 0xFF};
    bool UseEnvelope[3] = {};
    uint8_t Level[3] = {}; // 4 bits
    uint16_t EnvelopePeriod = 0;
    int32_t EnvelopeCounter = 0;
    uint8_t EnvelopeStep = 0; // 15 down to 0 within a cycle
    uint8_t EnvelopeCycle = 0;
    bool EnvelopeFirst = false;
    uint8_t Hold = 0;
    uint8_t Alternate = 0;
    uint8_t Attack = 0;
    uint8_t Continue = 0;
    uint8_t EnvelopeLevel = 0; // 4 bits
};
extern AyGeneratorRecord AyGenerator;

// The bus as the board drives it: BDIR and BC1 give the cycle (BC2 is tied high on the Oric).
enum class AyBusMode : uint8_t { Inactive, Read, Write, LatchAddress };
// One bus cycle with the data lines as they stand: a latch selects the register of their low
// four bits, a write stores them in it, a read puts it on the data lines through AyWiring.
void AyBus(AyBusMode mode, uint8_t data);

// What the chip's pins are connected to, filled by the board when it wires the machine. Until
// then nothing is: the data lines and the I/O port reach nothing, and the port reads its latch.
struct AyWiringRecord {
    // A read cycle: the chip drives the data lines with the selected register.
    void (*DataOut)(uint8_t value);
    // Register 14 written: the I/O port's new output.
    void (*PortOut)(uint8_t value);
    // Register 14 read: what the port's pins show, given the chip's output latch.
    uint8_t (*PortIn)(uint8_t latch);
};
extern AyWiringRecord AyWiring;

void AyReset();
void SoundSynthesiseFrame();
// Synthesis starting in the middle of a run (SoundOn set again): the generator is taken up from
// the registers as they stand, which were written without the queue while nothing synthesised,
// and the frame under way is the first one synthesised.
void AyStartSynthesis();
