// The second VIA is its sixteen register bytes in page 3 and nothing else: it has no timers,
// no shift register and no interrupt output, so IFR and IER are stored and read back only.
#include "devices/telestrat_via.h"

#include "core/machine.h"
#include "devices/keyboard.h"
#include "media/settings.h"

namespace {

constexpr uint16_t Base = 0x0320;

enum : int { Orb = 0, Ora = 1, Ddrb = 2, Ddra = 3, Ifr = 13, Ier = 14, OraNoHandshake = 15 };

uint8_t& Register(int reg) {
    return MemoryImage[Base + reg];
}

// Input bits read as pulled up, except that the joystick drives bits 0 to 4 of port B
// (1 released) and leaves bits 5 to 7 reading 0.
uint8_t PortBInput() {
    return Settings.JoystickPort ? JoystickTelestrat() : static_cast<uint8_t>(~Register(Ddrb));
}

} // namespace

void TelestratViaWrite(uint16_t address, uint8_t value) {
    const int reg = address & 15;
    switch (reg) {
    case Ora:
    case OraNoHandshake:
        // One output register behind both addresses, so a resumed snapshot finds the bank
        // selected last whichever address selected it.
        Register(Ora) = value;
        MapTelestratBank(value & 7);
        break;
    case Ifr: Register(Ifr) &= static_cast<uint8_t>(~value); break;
    case Ier:
        if (value & 0x80)
            Register(Ier) |= value & 0x7F;
        else
            Register(Ier) &= static_cast<uint8_t>(~value);
        break;
    default: Register(reg) = value; break;
    }
}

uint8_t TelestratViaRead(uint16_t address) {
    const int reg = address & 15;
    switch (reg) {
    case Orb: return static_cast<uint8_t>((Register(Orb) & Register(Ddrb)) | PortBInput());
    case Ora:
    case OraNoHandshake: return static_cast<uint8_t>((Register(Ora) & Register(Ddra)) | ~Register(Ddra));
    case Ier: return static_cast<uint8_t>(Register(Ier) | 0x80);
    default: return Register(reg);
    }
}

void ReapplyBank() {
    MapTelestratBank(Register(Ora) & 7);
}
