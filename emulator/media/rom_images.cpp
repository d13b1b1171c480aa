#include "media/rom_images.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "core/machine.h"
#include "media/settings.h"

namespace {

[[noreturn]] void CheckSettingsAndExit() {
    std::printf("(Please check your quorvane.ini file)\n");
    std::exit(1);
}

// Reads up to one slot's worth; bytes past 16 KiB are never read.
uint32_t ReadImage(FILE* file, uint8_t* slot) {
    uint32_t n = 0;
    while (n < RomImageSize) {
        const size_t got = std::fread(slot + n, 1, RomImageSize - n, file);
        if (got == 0) break;
        n += static_cast<uint32_t>(got);
    }
    return n;
}

// A short image ends at the slot's last byte, where the 6502 vectors are.
void RightAlign(uint8_t* slot, uint32_t n) {
    if (n < RomImageSize) std::memmove(slot + (RomImageSize - n), slot, n);
}

} // namespace

void LoadMainRom(uint8_t* destination) {
    const char* name = Settings.RomType == RomKind::Atmos ? Settings.AtmosRom : Settings.Oric1Rom;
    FILE* file = std::fopen(name, "rb");
    if (!file) {
        std::printf("Rom %s not found\n", name);
        CheckSettingsAndExit();
    }
    ReadImage(file, destination);
    std::fclose(file);
}

void LoadDiskEprom() {
    const char* name = Settings.Jasmin ? Settings.JasminEprom : Settings.MicrodiscEprom;
    FILE* file = std::fopen(name, "rb");
    if (!file) {
        std::printf("Eprom %s not found\n", name);
        CheckSettingsAndExit();
    }
    uint8_t* slot = MemoryImage + EpromSlot;
    const uint32_t n = ReadImage(file, slot);
    std::fclose(file);
    // With nothing read the EPROM would begin at 0x10000, a page the memory map cannot
    // represent; such a file is a configuration mistake, reported like a missing one.
    if (n == 0) {
        std::printf("Eprom %s is empty\n", name);
        CheckSettingsAndExit();
    }
    RightAlign(slot, n);
    EpromBase = RomThreshold = 0x10000 - n;
}

void LoadBanks() {
    for (int bank = 1; bank <= 7; ++bank) {
        const char* name = Settings.Bank[bank];
        if (name[0] == '\0') continue;
        FILE* file = std::fopen(name, "rb");
        if (!file) {
            // Only bank 7 is needed to start; a missing other bank stays RAM.
            std::printf("Bank%d %s not found\n", bank, name);
            std::printf("(Please check your quorvane.ini file)\n");
            continue;
        }
        BankIsRom[bank] = true;
        uint8_t* slot = MemoryImage + 0xC000 + static_cast<uint32_t>(bank) * RomImageSize;
        RightAlign(slot, ReadImage(file, slot));
        std::fclose(file);
    }
    RomThreshold = 0xC000;
    if (!BankIsRom[7]) {
        std::printf("No Bank7\n");
        CheckSettingsAndExit();
    }
}

void LoadRomImages() {
    if (Settings.Telestrat) {
        LoadBanks();
        return;
    }
    if (Settings.DiskControllerPresent) LoadDiskEprom();
    LoadMainRom(MemoryImage + RomSlot);
}
