// The real-time clock at 0x0360-0x037F, kept by software from the host's date and time and
// advanced by the 20 ms host tick.
#pragma once

#include <cstdint>
#include <ctime>

// The order of ClockRegisters, and of the latched bytes at 0x0360-0x0367.
enum ClockField : int {
    ClockHundredths = 0, // 0 to 98, in steps of 2
    ClockHours = 1,      // 0 to 23
    ClockMinutes = 2,
    ClockSeconds = 3,
    ClockMonth = 4,   // 1 to 12
    ClockDay = 5,     // 1 to 31
    ClockYear = 6,    // 0 to 99
    ClockWeekday = 7, // 0 Monday to 6 Sunday
};

// The running clock; it runs from start-up to exit, whatever resets the machine does.
extern uint8_t ClockRegisters[8];

// The host's local date and time now; false when the host cannot tell.
bool HostLocalDate(std::tm& date);
// Sets the running clock from the host's local date and time (the hundredths are kept).
void ClockFromHost();
// The same from a broken-down local time.
void ClockFromDate(const std::tm& date);

// Advances the running clock by one 20 ms host tick, whether or not the clock is fitted.
void ClockTick();

// Shows the running clock at 0x0360-0x0367 and selects the 24-hour format; at every reset
// and when a snapshot resumes.
void ClockToRegisters();

uint8_t ClockRead(uint16_t address);
void ClockWrite(uint16_t address, uint8_t value);
