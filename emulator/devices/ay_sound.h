// The AY-3-8912 sound chip: its register interface on the VIA's port A, the time-stamped
// queue of register writes, and the synthesis of each frame's 512 samples.
#pragma once

#include <cstdint>

inline constexpr int SamplesPerFrame = 512;
inline constexpr int SampleRate = 25600;

extern uint8_t SelectedRegister;
extern uint8_t AyRegisters[16];
extern bool SoundOn;
extern uint8_t SampleBuffer[SamplesPerFrame];

// Called by the VIA with AyBusControl (PCR AND 0xEE) and the port A pins.
void AyBusOperation(uint8_t busControl, uint8_t pins);

bool SoundOpen();
void SoundClose();
void AyReset();
void SoundSynthesiseFrame();
void SoundWriteFrame();
void SoundToggle();
