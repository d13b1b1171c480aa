// The real-time clock: its 20 ms tick through the calendar, setting and latching through
// page 3, the 12-hour format, and dates that no calendar has.
#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <ctime>

#include "core/machine.h"
#include "devices/telestrat_clock.h"

namespace {

// Hundredths, hours, minutes, seconds, month, day, year, weekday: the registers' own order.
using Time = std::array<uint8_t, 8>;

// Writes the running registers directly, past ClockWrite, so no value is brought into range and
// the bytes at 0x0360 to 0x0367 stay as they were. A caller has to give a date that exists if
// ticks are to follow.
void SetClock(const Time& t) {
    std::memcpy(ClockRegisters, t.data(), 8);
}
// Takes the running clock, not the latched copy in page 3 that R returns; the tests rely on
// telling the two apart.
Time Clock() {
    Time t;
    std::memcpy(t.data(), ClockRegisters, 8);
    return t;
}

// The time exists twice: running in ClockRegisters, and as bytes in page 3 of MemoryImage that
// programs read and write. Both are globals that outlive a test, so each test starts by clearing
// them.
class ClockTest : public ::testing::Test {
  protected:
    void SetUp() override {
        std::memset(MemoryImage + 0x0300, 0, 256);
        // All zeros means month 0 and day 0, which is no date, so a test sets the clock before it
        // ticks.
        std::memset(ClockRegisters, 0, sizeof ClockRegisters);
    }
    static void W(uint16_t address, uint8_t v) { ClockWrite(address, v); }
    static uint8_t R(uint16_t address) { return ClockRead(address); }
};

// All eight fields are compared after a single tick, so a carry that stops early fails and so does
// one that runs too far. In the last case but one, 98 + 2 wraps the hundredths to 0 and the carry
// passes through every field: year 99 becomes 0 and weekday 4 becomes 5. Weekday 0 is Monday.
TEST_F(ClockTest, OneTickThroughTheCalendar) {
    struct Case {
        const char* name;
        Time before, after;
    };
    // clang-format off
    const Case cases[] = {
        {"hundredths in steps of 2",        {10, 8, 30, 15, 6, 14, 26, 2}, {12, 8, 30, 15, 6, 14, 26, 2}},
        {"next second",                     {98, 8, 30, 15, 6, 14, 26, 2}, {0, 8, 30, 16, 6, 14, 26, 2}},
        {"next minute",                     {98, 8, 30, 59, 6, 14, 26, 2}, {0, 8, 31, 0, 6, 14, 26, 2}},
        {"next hour",                       {98, 8, 59, 59, 6, 14, 26, 2}, {0, 9, 0, 0, 6, 14, 26, 2}},
        {"midnight: next day and weekday",  {98, 23, 59, 59, 6, 14, 26, 2}, {0, 0, 0, 0, 6, 15, 26, 3}},
        {"Sunday is followed by Monday",    {98, 23, 59, 59, 6, 14, 26, 6}, {0, 0, 0, 0, 6, 15, 26, 0}},
        {"30 April, 1 May",                 {98, 23, 59, 59, 4, 30, 26, 3}, {0, 0, 0, 0, 5, 1, 26, 4}},
        {"30 May is not the last",          {98, 23, 59, 59, 5, 30, 26, 5}, {0, 0, 0, 0, 5, 31, 26, 6}},
        {"28 February of a leap year",      {98, 23, 59, 59, 2, 28, 24, 2}, {0, 0, 0, 0, 2, 29, 24, 3}},
        {"29 February, 1 March",            {98, 23, 59, 59, 2, 29, 24, 3}, {0, 0, 0, 0, 3, 1, 24, 4}},
        {"28 February of another year",     {98, 23, 59, 59, 2, 28, 23, 1}, {0, 0, 0, 0, 3, 1, 23, 2}},
        {"year 0 is a leap year",           {98, 23, 59, 59, 2, 28, 0, 0}, {0, 0, 0, 0, 2, 29, 0, 1}},
        {"31 December of 99: year 0",       {98, 23, 59, 59, 12, 31, 99, 4}, {0, 0, 0, 0, 1, 1, 0, 5}},
        {"31 December: next year",          {98, 23, 59, 59, 12, 31, 26, 3}, {0, 0, 0, 0, 1, 1, 27, 4}},
    };
    // clang-format on
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SetClock(c.before);
        ClockTick();
        EXPECT_EQ(Clock(), c.after);
    }
}

// A program may write any byte; the clock keeps a date that exists, so the tick never meets
// a month it has no length for.
TEST_F(ClockTest, ValuesOutOfRangeAreBroughtIntoRangeWhenSet) {
    // The day's limit depends on the month and year: 30 February becomes 29 in year 24, and 29
    // February becomes 28 in year 25. Bit 7 of the hour adds 12, so 0x8B gives 11 + 12 = 23, while
    // 0x8C gives 24 and is held at 23. Hundredths stop at 98, the last step of 2.
    struct Case {
        const char* name;
        Time written, held;
    };
    // clang-format off
    const Case cases[] = {
        {"month 13, day 0, hour 25",     {0, 25, 0, 0, 13, 0, 26, 0},        {0, 23, 0, 0, 12, 1, 26, 0}},
        {"month 0",                      {0, 10, 0, 0, 0, 15, 26, 0},        {0, 10, 0, 0, 1, 15, 26, 0}},
        {"31 April",                     {0, 10, 0, 0, 4, 31, 26, 0},        {0, 10, 0, 0, 4, 30, 26, 0}},
        {"30 February of a leap year",   {0, 10, 0, 0, 2, 30, 24, 0},        {0, 10, 0, 0, 2, 29, 24, 0}},
        {"29 February of another year",  {0, 10, 0, 0, 2, 29, 25, 0},        {0, 10, 0, 0, 2, 28, 25, 0}},
        {"every byte 0xFF",              {255, 255, 255, 255, 255, 255, 255, 255}, {98, 23, 59, 59, 12, 31, 99, 6}},
        {"PM 11 o'clock is 23",          {0, 0x8B, 0, 0, 6, 1, 26, 0},       {0, 23, 0, 0, 6, 1, 26, 0}},
        {"PM 12 o'clock is past 23",     {0, 0x8C, 0, 0, 6, 1, 26, 0},       {0, 23, 0, 0, 6, 1, 26, 0}},
    };
    // clang-format on
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Goes downwards because the write of 0x0360 sets the clock from all eight bytes. Going
        // upwards would set it first, from bytes left by the previous case.
        for (int i = 7; i >= 0; --i) W(static_cast<uint16_t>(0x0360 + i), c.written[i]);
        EXPECT_EQ(Clock(), c.held);
        // A whole day of ticks keeps every field in range.
        for (int tick = 0; tick < 24 * 60 * 60 * 50; ++tick) ClockTick();
        // The 4,320,000 ticks cross midnight once, whatever the starting time, so the date has
        // moved on by a day here.
        const Time t = Clock();
        EXPECT_LE(t[ClockHundredths], 99);
        EXPECT_LE(t[ClockHours], 23);
        EXPECT_LE(t[ClockMinutes], 59);
        EXPECT_LE(t[ClockSeconds], 59);
        EXPECT_GE(t[ClockMonth], 1);
        EXPECT_LE(t[ClockMonth], 12);
        EXPECT_GE(t[ClockDay], 1);
        EXPECT_LE(t[ClockDay], 31);
        EXPECT_LE(t[ClockYear], 99);
        EXPECT_LE(t[ClockWeekday], 6);
    }
}

TEST_F(ClockTest, SettingTakesEffectOnlyWithTheWriteOf0360) {
    // Page 3 is still zero after this, so the later write of 0x0360 also takes month 0 and day 0
    // from there. That is why only hours and minutes are checked.
    SetClock({0, 9, 0, 0, 6, 1, 26, 0});
    W(0x0361, 0x85); // 5 PM
    W(0x0362, 42);
    EXPECT_EQ(ClockRegisters[ClockHours], 9) << "not set yet";
    W(0x0360, 0);
    // 0x85 is bit 7 plus 5, hence 5 + 12 = 17. The PM bit counts in a written hour although the
    // mode byte at 0x0371 is 0.
    EXPECT_EQ(ClockRegisters[ClockHours], 17);
    EXPECT_EQ(ClockRegisters[ClockMinutes], 42);
    EXPECT_EQ(R(0x0361), 0x85) << "the written byte stays until the next latch";
}

TEST_F(ClockTest, ReadingLatchesAndTheTwelveHourFormatMarksPm) {
    struct Case {
        uint8_t mode, hours, read;
    };
    // Bit 2 of the mode selects the 12-hour format; bit 3 makes no difference to the hour. In that
    // format 15 reads as 3 with bit 7 set, 0x83. Noon reads as 0x80 and midnight as 0x00, so 12
    // itself never appears.
    const Case cases[] = {
        {0x0C, 15, 0x83}, {0x0C, 12, 0x80}, {0x0C, 11, 0x0B}, {0x0C, 0, 0x00},
        {0x08, 15, 15},   {0x00, 23, 23},   {0x04, 23, 0x8B},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "mode " << int(c.mode) << " hours " << int(c.hours));
        SetClock({40, c.hours, 20, 5, 6, 1, 26, 0});
        W(0x0371, c.mode);
        // This read has to come first: it takes the copy that the reads of 0x0361 and 0x0362
        // return.
        EXPECT_EQ(R(0x0360), 40);
        EXPECT_EQ(R(0x0361), c.read);
        EXPECT_EQ(R(0x0362), 20);
        EXPECT_EQ(ClockRegisters[ClockHours], c.hours) << "the running clock keeps 24 hours";
    }
}

TEST_F(ClockTest, BytesReadWithoutALatchAreWhatWasLatchedOrWrittenLast) {
    SetClock({0, 9, 0, 0, 6, 14, 26, 0});
    // Read only for its effect, which is to latch 14 June.
    R(0x0360);
    // Moves the running date on without touching page 3, so a 20 read at 0x0365 would mean that
    // this address latches too.
    SetClock({0, 9, 0, 0, 7, 20, 26, 0});
    EXPECT_EQ(R(0x0365), 14) << "latched before the clock moved on";
    W(0x0365, 3);
    EXPECT_EQ(R(0x0365), 3);
    W(0x037F, 0x5A);
    EXPECT_EQ(R(0x037F), 0x5A) << "plain storage up to 0x037F";
}

TEST_F(ClockTest, ResetShowsTheRunningClockInTwentyFourHours) {
    SetClock({4, 15, 1, 2, 3, 4, 5, 6});
    // Leaves the 12-hour format on. The reset has to clear bit 2 as well, or a program would take
    // the plain 15 for an hour in the other format.
    MemoryImage[0x0371] = 0x0C;
    ClockToRegisters();
    for (int i = 0; i < 8; ++i) EXPECT_EQ(MemoryImage[0x0360 + i], ClockRegisters[i]) << i;
    EXPECT_EQ(MemoryImage[0x0371], 0x08);
}

TEST_F(ClockTest, HostDateAndWeekday) {
    struct Case {
        int year, month, day, wday;
        uint8_t wantYear, wantWeekday;
    };
    // tm_year counts from 1900, tm_mon from 0, tm_wday from Sunday.
    const Case cases[] = {
        {126, 11, 18, 5, 26, 4}, // Friday 18 December 2026
        {100, 0, 2, 0, 0, 6},    // Sunday 2 January 2000
        {99, 11, 27, 1, 99, 0},  // Monday 27 December 1999
    };
    // The year is kept modulo 100, so 126 gives 26 and 100 gives 0. The weekday moves from Sunday
    // = 0 to Monday = 0, as (wday + 6) % 7: Friday 5 becomes 4 and Sunday 0 becomes 6.
    for (const Case& c : cases) {
        std::tm date = {};
        date.tm_year = c.year;
        date.tm_mon = c.month;
        date.tm_mday = c.day;
        date.tm_wday = c.wday;
        date.tm_hour = 21;
        date.tm_min = 7;
        date.tm_sec = 33;
        // std::tm has no fraction of a second, so the hundredths set here must come through
        // ClockFromDate unchanged.
        ClockRegisters[ClockHundredths] = 46;
        ClockFromDate(date);
        EXPECT_EQ(Clock(), (Time{46, 21, 7, 33, static_cast<uint8_t>(c.month + 1),
                                 static_cast<uint8_t>(c.day), c.wantYear, c.wantWeekday}));
    }
}

TEST_F(ClockTest, FromHostIsTheLocalTime) {
    for (int attempt = 0; attempt < 3; ++attempt) {
        const std::time_t before = std::time(nullptr);
        ClockFromHost();
        // If the second is the same before and after the call, ClockFromHost saw that second too
        // and the fields can be compared exactly. Otherwise either second could be right, so the
        // attempt is repeated.
        if (std::time(nullptr) != before) continue; // a second boundary fell in between
        std::tm local;
        localtime_r(&before, &local);
        EXPECT_EQ(ClockRegisters[ClockSeconds], local.tm_sec);
        EXPECT_EQ(ClockRegisters[ClockMinutes], local.tm_min);
        EXPECT_EQ(ClockRegisters[ClockHours], local.tm_hour);
        EXPECT_EQ(ClockRegisters[ClockDay], local.tm_mday);
        EXPECT_EQ(ClockRegisters[ClockMonth], local.tm_mon + 1);
        return;
    }
    // Reached only when all three attempts straddled a second boundary; the first one that does
    // not returns above.
    FAIL() << "the second never stood still";
}

} // namespace
