// The clock is software: ClockRegisters hold the time, the page-3 bytes at 0x0360-0x0367
// show it once a program latches it by reading 0x0360, and a write to 0x0360 sets it from
// those bytes. Bit 2 of 0x0371 selects the 12-hour format, hours 0 to 11 with bit 7 for PM.
//
// A program may set any byte values. The clock only ever holds a real date: each field set
// out of its range is brought to the nearest value in range (month 13 is December, day 0 the
// 1st, 31 April the 30th, hour 25 is 23), so the tick always finds a month it knows.
#include "devices/telestrat_clock.h"

#include "core/machine.h"

uint8_t ClockRegisters[8];

namespace {

constexpr uint16_t ClockBase = 0x0360;
constexpr uint16_t ClockMode = 0x0371;
constexpr uint8_t TwelveHourFormat = 0x04;
constexpr uint8_t Pm = 0x80;

uint8_t DaysInMonth(uint8_t month, uint8_t year) {
    static constexpr uint8_t Days[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    if (month == 2 && year % 4 == 0) return 29;
    return Days[(month >= 1 && month <= 12 ? month : 1) - 1];
}

uint8_t Clamp(uint8_t value, uint8_t low, uint8_t high) {
    return value < low ? low : value > high ? high : value;
}

void BringIntoRange() {
    uint8_t* r = ClockRegisters;
    r[ClockHundredths] = Clamp(r[ClockHundredths], 0, 98);
    r[ClockHours] = Clamp(r[ClockHours], 0, 23);
    r[ClockMinutes] = Clamp(r[ClockMinutes], 0, 59);
    r[ClockSeconds] = Clamp(r[ClockSeconds], 0, 59);
    r[ClockMonth] = Clamp(r[ClockMonth], 1, 12);
    r[ClockYear] = Clamp(r[ClockYear], 0, 99);
    r[ClockDay] = Clamp(r[ClockDay], 1, DaysInMonth(r[ClockMonth], r[ClockYear]));
    r[ClockWeekday] = Clamp(r[ClockWeekday], 0, 6);
}

} // namespace

void ClockFromDate(const std::tm& date) {
    ClockRegisters[ClockSeconds] = static_cast<uint8_t>(date.tm_sec);
    ClockRegisters[ClockMinutes] = static_cast<uint8_t>(date.tm_min);
    ClockRegisters[ClockHours] = static_cast<uint8_t>(date.tm_hour);
    ClockRegisters[ClockDay] = static_cast<uint8_t>(date.tm_mday);
    ClockRegisters[ClockMonth] = static_cast<uint8_t>(date.tm_mon + 1);
    ClockRegisters[ClockYear] = static_cast<uint8_t>((date.tm_year + 1900) % 100);
    // The host counts the week from Sunday, the clock from Monday.
    ClockRegisters[ClockWeekday] = static_cast<uint8_t>((date.tm_wday + 6) % 7);
    // A leap second (tm_sec 60) is the only value the host gives beyond the clock's range.
    BringIntoRange();
}

bool HostLocalDate(std::tm& date) {
    const std::time_t now = std::time(nullptr);
    return localtime_r(&now, &date) != nullptr;
}

void ClockFromHost() {
    std::tm date;
    if (HostLocalDate(date)) ClockFromDate(date);
}

void ClockTick() {
    uint8_t* r = ClockRegisters;
    r[ClockHundredths] = static_cast<uint8_t>(r[ClockHundredths] + 2);
    if (r[ClockHundredths] < 100) return;
    r[ClockHundredths] = static_cast<uint8_t>(r[ClockHundredths] - 100);
    if (++r[ClockSeconds] < 60) return;
    r[ClockSeconds] = 0;
    if (++r[ClockMinutes] < 60) return;
    r[ClockMinutes] = 0;
    if (++r[ClockHours] < 24) return;
    r[ClockHours] = 0;
    r[ClockWeekday] = r[ClockWeekday] >= 6 ? 0 : static_cast<uint8_t>(r[ClockWeekday] + 1);
    if (r[ClockDay] < DaysInMonth(r[ClockMonth], r[ClockYear])) {
        ++r[ClockDay];
        return;
    }
    r[ClockDay] = 1;
    if (r[ClockMonth] < 12) {
        ++r[ClockMonth];
        return;
    }
    r[ClockMonth] = 1;
    r[ClockYear] = r[ClockYear] >= 99 ? 0 : static_cast<uint8_t>(r[ClockYear] + 1);
}

void ClockToRegisters() {
    for (int i = 0; i < 8; ++i) MemoryImage[ClockBase + i] = ClockRegisters[i];
    MemoryImage[ClockMode] = 0x08;
}

// Reading 0x0360 latches the whole time; a program reads it first, then the other bytes.
uint8_t ClockRead(uint16_t address) {
    if (address == ClockBase) {
        for (int i = 0; i < 8; ++i) MemoryImage[ClockBase + i] = ClockRegisters[i];
        uint8_t& hours = MemoryImage[ClockBase + ClockHours];
        if ((MemoryImage[ClockMode] & TwelveHourFormat) && hours >= 12)
            hours = static_cast<uint8_t>((hours - 12) | Pm);
    }
    return MemoryImage[address];
}

// Writing 0x0360 sets the clock from all eight bytes, so a program writes it last.
void ClockWrite(uint16_t address, uint8_t value) {
    MemoryImage[address] = value;
    if (address != ClockBase) return;
    for (int i = 0; i < 8; ++i) ClockRegisters[i] = MemoryImage[ClockBase + i];
    uint8_t& hours = ClockRegisters[ClockHours];
    if (hours & Pm) hours = static_cast<uint8_t>((hours & ~Pm) + 12);
    BringIntoRange();
}
