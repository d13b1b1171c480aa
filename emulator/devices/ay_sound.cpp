// Placeholder until the sound chip is built.
#include "devices/ay_sound.h"

uint8_t SelectedRegister;
uint8_t AyRegisters[16];
bool SoundOn;
uint8_t SampleBuffer[SamplesPerFrame];

void AyBusOperation(uint8_t, uint8_t) {}
bool SoundOpen() { return false; }
void SoundClose() {}
void AyReset() {}
void SoundSynthesiseFrame() {}
void SoundWriteFrame() {}
void SoundToggle() {}
