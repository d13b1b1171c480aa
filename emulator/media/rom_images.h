// The firmware the emulated machines run: the BASIC ROM, the disk controller's boot EPROM
// and the Telestrat's banks, loaded once into their slots of MemoryImage.
#pragma once

#include <cstdint>

inline constexpr uint32_t RomImageSize = 0x4000;

// AtmosRom or Oric1Rom, from the destination's first byte on; a missing file is fatal.
void LoadMainRom(uint8_t* destination);

// JasminEprom or MicrodiscEprom, right-aligned in the EPROM slot; records EpromBase and
// RomThreshold. A missing or empty file is fatal.
void LoadDiskEprom();

// Bank1 .. Bank7, each right-aligned in its slot and marked in BankIsRom; only a missing
// Bank7 is fatal.
void LoadBanks();

// What the configured machine needs: the banks of a Telestrat, otherwise the disk EPROM
// (when a controller is fitted) and then the main ROM.
void LoadRomImages();
