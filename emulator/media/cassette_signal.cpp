#include "media/cassette_signal.h"

#include <algorithm>
#include <cstdio>

uint8_t CassetteSignal::LevelAt(uint32_t cycle) const {
    const size_t changes =
        static_cast<size_t>(std::upper_bound(Edges.begin(), Edges.end(), cycle) - Edges.begin());
    return static_cast<uint8_t>(FirstLevel ^ (changes & 1));
}

size_t CassetteSignal::NextEdge(uint32_t cycle) const {
    return static_cast<size_t>(std::upper_bound(Edges.begin(), Edges.end(), cycle) - Edges.begin());
}

// ---- level recordings ---------------------------------------------------------------------

CassetteSignal SignalFromLevels(const uint8_t* bytes, size_t size) {
    CassetteSignal signal;
    const uint64_t levels = std::min<uint64_t>(uint64_t{size} * 8, CassetteMaxCycles / LevelCycles);
    if (levels == 0) return signal;
    signal.FirstLevel = bytes[0] >> 7;
    uint8_t level = signal.FirstLevel;
    for (uint64_t i = 1; i < levels; ++i) {
        const uint8_t next = (bytes[i / 8] >> (7 - i % 8)) & 1;
        if (next == level) continue;
        signal.Edges.push_back(static_cast<uint32_t>(i * LevelCycles));
        level = next;
    }
    signal.End = static_cast<uint32_t>(levels * LevelCycles);
    return signal;
}

std::vector<uint8_t> LevelsFromSignal(const CassetteSignal& signal) {
    std::vector<uint8_t> bytes;
    // To the nearest level: a signal that went through another clock ends a little off.
    const uint32_t levels = (signal.End + LevelCycles / 2) / LevelCycles;
    bytes.reserve(levels / 8 + 1);
    size_t edge = 0;
    uint8_t level = signal.FirstLevel;
    uint8_t byte = 0;
    for (uint32_t i = 0; i < levels; ++i) {
        const uint64_t middle = uint64_t{i} * LevelCycles + LevelCycles / 2;
        while (edge < signal.Edges.size() && signal.Edges[edge] <= middle) {
            level ^= 1;
            ++edge;
        }
        byte = static_cast<uint8_t>(byte << 1 | level);
        if (i % 8 == 7) {
            bytes.push_back(byte);
            byte = 0;
        }
    }
    if (levels % 8)
        bytes.push_back(static_cast<uint8_t>((byte << (8 - levels % 8)) | (0xFF >> (levels % 8))));
    return bytes;
}

// ---- the ROM's encoding ---------------------------------------------------------------------

namespace {

// What the ROM's save routines do with the VIA's timer 1, which runs free and toggles PB7 at
// each expiry: each routine sets the timer's period for a half-period of the signal (208 or
// 416 cycles) and waits for the expiry. Signal mode samples PB7 at each toggle, so a half-period
// is recorded as one or two levels.
class CsaveRecorder {
  public:
    explicit CsaveRecorder(TapeSpeed speed) : speed_(speed) {}

    // The motor starts with the output high; the ROM prints its "Saving" line meanwhile and
    // the timer goes on at 208 cycles.
    void MotorOn() {
        level_ = 1;
        for (int i = 0; i < LeadHalves; ++i) Half(1);
    }

    // One byte as the ROM's byte routine sends it: it first waits for an expiry (one more short
    // half-period), then the start bit 0, eight data bits from bit 0 up, an odd parity bit and
    // three stop bits 1.
    void Byte(uint8_t value) {
        Half(1);
        Bit(0);
        int ones = 0;
        for (int b = 0; b < 8; ++b) {
            const int bit = (value >> b) & 1;
            ones += bit;
            Bit(bit);
        }
        Bit((ones & 1) ^ 1);
        for (int i = 0; i < 3; ++i) Bit(1);
    }

    // The ROM's pause between the name and the data: its delay loop lets the timer run on.
    void Pause() {
        for (int i = 0; i < PauseHalves; ++i) Half(1);
    }

    // The timer expires once more before the motor stops; stopping completes the last byte of the
    // recording with high levels (at least one).
    void MotorOff() {
        Half(1);
        do Level(1);
        while (count_ != 0);
    }

    std::vector<uint8_t> Take() { return std::move(bytes_); }

  private:
    static constexpr int LeadHalves = 4;
    static constexpr int PauseHalves = 6;

    void Bit(int bit) {
        if (speed_ == TapeSpeed::Fast) {
            Half(1);
            Half(bit ? 1 : 2);
        } else if (bit) {
            for (int i = 0; i < 16; ++i) Half(1);
        } else {
            for (int i = 0; i < 8; ++i) Half(2);
        }
    }

    // A half-period of so many levels; PB7 toggles at its end.
    void Half(int levels) {
        for (int i = 0; i < levels; ++i) Level(level_);
        level_ ^= 1;
    }

    void Level(uint8_t level) {
        byte_ = static_cast<uint8_t>(byte_ << 1 | level);
        if (++count_ < 8) return;
        bytes_.push_back(byte_);
        count_ = 0;
    }

    TapeSpeed speed_;
    uint8_t level_ = 1;
    uint8_t byte_ = 0;
    int count_ = 0;
    std::vector<uint8_t> bytes_;
};

// The ROM writes this many sync bytes before the 0x24.
constexpr int LeaderBytes = 259;

} // namespace

std::vector<uint8_t> EncodeTapLevels(const std::vector<TapProgram>& programs, TapeSpeed speed) {
    CsaveRecorder recorder(speed);
    for (const TapProgram& p : programs) {
        recorder.MotorOn();
        for (int i = 0; i < LeaderBytes; ++i) recorder.Byte(TapSync);
        recorder.Byte(TapSyncEnd);
        for (const uint8_t b : p.Header) recorder.Byte(b);
        for (const char c : p.Name) recorder.Byte(static_cast<uint8_t>(c));
        recorder.Byte(0);
        recorder.Pause();
        // The ROM's loop stores a byte before it compares with the end: even a program whose end
        // lies just before its start reads one.
        const size_t reads = std::max<size_t>(p.Claimed(), p.End() + 1 == p.Start() ? 1 : 0);
        for (size_t i = 0; i < reads; ++i) recorder.Byte(i < p.Data.size() ? p.Data[i] : 0xFF);
        recorder.MotorOff();
    }
    return recorder.Take();
}

// ---- decoding --------------------------------------------------------------------------------

std::vector<uint8_t> DecodedProgram::TapBytes() const {
    std::vector<uint8_t> out(3 + Bytes.size(), TapSync);
    std::copy(Bytes.begin(), Bytes.end(), out.begin() + 3);
    return out;
}

bool DecodedTape::Standard() const {
    if (Programs.empty() || UnexplainedCycles > CassetteCyclesPerSecond / 2) return false;
    for (const DecodedProgram& p : Programs)
        if (!p.Complete || p.BadBytes) return false;
    return true;
}

std::vector<uint8_t> DecodedTape::Tap() const {
    std::vector<uint8_t> out;
    for (const DecodedProgram& p : Programs) {
        const std::vector<uint8_t> bytes = p.TapBytes();
        out.insert(out.end(), bytes.begin(), bytes.end());
    }
    return out;
}

std::string CassetteTime(uint32_t cycle) {
    const uint32_t tenths = cycle / (CassetteCyclesPerSecond / 10);
    char text[32];
    std::snprintf(text, sizeof text, "%u:%02u.%u", tenths / 600, tenths / 10 % 60, tenths % 10);
    return text;
}

namespace {

// A byte as the decoder framed it.
struct FramedByte {
    uint32_t Start; // the start bit's beginning
    uint32_t End;   // after its parity bit
    uint8_t Value;
    bool Good; // its parity held
};

// Half-periods of nominal length, and how far a tape's speed may stray from it.
constexpr double ShortHalf = 208.0;
constexpr double SlowestShortHalf = ShortHalf * 1.3;
constexpr double FastestShortHalf = ShortHalf * 0.7;

double Clamped(double s) {
    return std::clamp(s, FastestShortHalf, SlowestShortHalf);
}

// 2400 baud: each bit is one period of the signal between two changes of the same direction,
// a short one (two short halves, 416 cycles) for a 1 and a long one (624) for a 0, as the ROM
// tells them apart by 512 cycles. Which direction is taken does not matter: the byte's odd
// number of half-periods moves the pairing by one every byte, and the ROM's format reads the
// same either way. The estimate of the short period follows a tape running fast or slow.
std::vector<FramedByte> FrameFast(const CassetteSignal& signal, uint8_t direction) {
    std::vector<FramedByte> bytes;
    const std::vector<uint32_t>& edges = signal.Edges;
    // Edge k leaves the level FirstLevel ^ ((k + 1) & 1).
    size_t k = (signal.FirstLevel ^ 1) == direction ? 0 : 1;
    double shortPeriod = 2 * ShortHalf;
    int ones = 0;
    int bits = -1; // -1 while waiting for a start bit
    uint16_t shifter = 0;
    uint32_t start = 0;
    for (; k + 2 < edges.size(); k += 2) {
        const double period = edges[k + 2] - edges[k];
        int bit;
        if (period < shortPeriod * 1.23) {
            bit = 1;
            shortPeriod = 2 * Clamped((shortPeriod + (period - shortPeriod) / 16) / 2);
        } else if (period < shortPeriod * 1.8) {
            bit = 0;
        } else {
            // Silence, a dropout or another speed: whatever was being read is lost.
            bits = -1;
            ones = 0;
            continue;
        }
        if (bits < 0) {
            if (bit) {
                ++ones;
            } else if (ones >= 3) {
                // After the three stop bits: two ones in a row also occur inside a byte.
                bits = 0;
                shifter = 0;
                start = edges[k];
            } else {
                ones = 0;
            }
            continue;
        }
        shifter = static_cast<uint16_t>(shifter | bit << bits);
        if (++bits < 9) continue;
        const uint8_t value = static_cast<uint8_t>(shifter);
        const bool good = (__builtin_popcount(shifter & 0x1FF) & 1) == 1;
        bytes.push_back({start, edges[k + 2], value, good});
        bits = -1;
        ones = 0;
    }
    return bytes;
}

// 300 baud: a bit lasts sixteen short half-periods, sixteen of them for a 1, eight long ones for
// a 0. Each bit cell is judged by which kind of half-period fills most of it, from the start
// bit's beginning on, so a half-period cut or merged by noise costs nothing.
std::vector<FramedByte> FrameSlow(const CassetteSignal& signal) {
    std::vector<FramedByte> bytes;
    const std::vector<uint32_t>& edges = signal.Edges;
    double shortHalf = ShortHalf;
    double shortRun = 0; // time of short half-periods since the last long one
    bool framing = false;
    double cell = 0, cellEnd = 0;
    uint32_t start = 0;
    int bit = 0;
    double shortTime = 0, longTime = 0;
    uint16_t shifter = 0;

    const auto closeCell = [&]() -> bool {
        const int value = shortTime >= longTime ? 1 : 0;
        if (bit == 0 && value != 0) return false; // no start bit after all
        if (bit > 0) shifter = static_cast<uint16_t>(shifter | value << (bit - 1));
        ++bit;
        shortTime = longTime = 0;
        cellEnd += cell;
        return true;
    };

    for (size_t k = 0; k + 1 < edges.size(); ++k) {
        const double at = edges[k];
        const double length = edges[k + 1] - edges[k];
        int kind; // 1 short, 0 long, -1 neither
        if (length < shortHalf * 1.5) {
            kind = 1;
            shortHalf = Clamped(shortHalf + (length - shortHalf) / 32);
        } else if (length < shortHalf * 2.6) {
            kind = 0;
        } else {
            kind = -1;
        }
        if (!framing) {
            if (kind == 1) {
                shortRun += length;
                continue;
            }
            // A long half-period after most of three stop bits: a start bit. Fewer ones in a row
            // also occur inside a byte.
            if (kind == 0 && shortRun >= 40 * shortHalf) {
                framing = true;
                cell = 16 * shortHalf;
                cellEnd = at + cell;
                start = static_cast<uint32_t>(at);
                bit = 0;
                shifter = 0;
                shortTime = longTime = 0;
            } else {
                shortRun = 0;
                continue;
            }
        }
        if (kind < 0) {
            framing = false;
            shortRun = 0;
            continue;
        }
        // The half-period's time goes to the cells it covers.
        double from = at;
        const double to = at + length;
        bool abandoned = false;
        while (framing && to >= cellEnd) {
            (kind ? shortTime : longTime) += cellEnd - from;
            from = cellEnd;
            if (!closeCell()) {
                abandoned = true;
                break;
            }
            if (bit == 10) {
                const uint8_t value = static_cast<uint8_t>(shifter);
                const bool good = (__builtin_popcount(shifter & 0x1FF) & 1) == 1;
                bytes.push_back({start, static_cast<uint32_t>(cellEnd - cell), value, good});
                framing = false;
                shortRun = kind == 1 ? to - from : 0;
            }
        }
        if (abandoned) {
            framing = false;
            shortRun = 0;
            continue;
        }
        if (framing) (kind ? shortTime : longTime) += to - from;
    }
    return bytes;
}

// Past this silence a program being read is cut: no loader waits that long in one program.
constexpr uint32_t ProgramBreakCycles = CassetteCyclesPerSecond / 2;

// The programs of a stream of framed bytes: three good sync bytes, any more, the 0x24, the
// header, the name and the data its header claims.
std::vector<DecodedProgram> FindPrograms(const std::vector<FramedByte>& bytes, TapeSpeed speed) {
    std::vector<DecodedProgram> programs;
    size_t i = 0;
    while (i < bytes.size()) {
        size_t run = 0, first = i;
        for (; i < bytes.size(); ++i) {
            const bool sync = bytes[i].Good && bytes[i].Value == TapSync;
            const bool joined = run > 0 && bytes[i].Start - bytes[i - 1].End < ProgramBreakCycles;
            if (sync && (run == 0 || joined)) {
                if (run == 0) first = i;
                ++run;
                continue;
            }
            if (run >= 3 && joined && bytes[i].Value == TapSyncEnd) break;
            run = sync ? 1 : 0;
            first = i;
        }
        if (i >= bytes.size()) break;
        DecodedProgram program{bytes[first].Start, bytes[i].End, speed, {TapSyncEnd}, 0, false};
        program.BadBytes = bytes[i].Good ? 0 : 1;
        ++i;
        // Header, then the name up to its zero, then the data.
        size_t wanted = TapHeaderSize;
        int part = 0; // 0 header, 1 name, 2 data
        for (; i < bytes.size(); ++i) {
            if (bytes[i].Start - bytes[i - 1].End >= ProgramBreakCycles) break;
            program.Bytes.push_back(bytes[i].Value);
            program.BadBytes += bytes[i].Good ? 0 : 1;
            program.EndCycle = bytes[i].End;
            if (part == 1) {
                if (bytes[i].Value == 0) {
                    const uint8_t* h = program.Bytes.data() + 1;
                    const uint32_t end = h[TapHeaderEndHigh] << 8 | h[TapHeaderEndLow];
                    const uint32_t startAddress = h[TapHeaderStartHigh] << 8 | h[TapHeaderStartLow];
                    wanted = end >= startAddress ? end - startAddress + 1 : (end + 1 == startAddress ? 1 : 0);
                    part = 2;
                    if (wanted == 0) {
                        program.Complete = true;
                        ++i;
                        break;
                    }
                } else if (program.Bytes.size() > 1 + TapHeaderSize + TapNameLimit) {
                    break;
                }
                continue;
            }
            if (--wanted > 0) continue;
            if (part == 0) {
                part = 1;
                continue;
            }
            program.Complete = true;
            ++i;
            break;
        }
        programs.push_back(std::move(program));
    }
    return programs;
}

size_t GoodBytes(const DecodedProgram& p) {
    return p.Bytes.size() - p.BadBytes;
}

// Of two readings of the same stretch of tape, the one with more of the program read well.
bool Better(const DecodedProgram& a, const DecodedProgram& b) {
    if (a.Complete != b.Complete) return a.Complete;
    if (a.BadBytes != b.BadBytes && a.Complete) return a.BadBytes < b.BadBytes;
    return GoodBytes(a) > GoodBytes(b);
}

// Tone or data outside the programs: runs of at least 64 half-periods of a cassette's lengths.
uint32_t Unexplained(const CassetteSignal& signal, const std::vector<DecodedProgram>& programs) {
    uint64_t total = 0;
    size_t p = 0;
    uint64_t run = 0;
    int halves = 0;
    for (size_t k = 0; k + 1 < signal.Edges.size(); ++k) {
        const uint32_t at = signal.Edges[k];
        while (p < programs.size() && programs[p].EndCycle <= at) ++p;
        const bool inside = p < programs.size() && programs[p].StartCycle <= at;
        const uint32_t length = signal.Edges[k + 1] - at;
        if (!inside && length >= 100 && length <= 1200) {
            run += length;
            ++halves;
            continue;
        }
        if (halves >= 64) total += run;
        run = 0;
        halves = 0;
    }
    if (halves >= 64) total += run;
    return static_cast<uint32_t>(std::min<uint64_t>(total, CassetteMaxCycles));
}

} // namespace

DecodedTape DecodeCassette(const CassetteSignal& signal) {
    std::vector<DecodedProgram> found;
    for (const uint8_t direction : {uint8_t{1}, uint8_t{0}}) {
        std::vector<DecodedProgram> p = FindPrograms(FrameFast(signal, direction), TapeSpeed::Fast);
        found.insert(found.end(), p.begin(), p.end());
    }
    std::vector<DecodedProgram> slow = FindPrograms(FrameSlow(signal), TapeSpeed::Slow);
    found.insert(found.end(), slow.begin(), slow.end());
    // Readings of one stretch of tape overlap: the best of them stands for it.
    std::sort(found.begin(), found.end(),
              [](const DecodedProgram& a, const DecodedProgram& b) { return a.StartCycle < b.StartCycle; });
    DecodedTape tape;
    for (DecodedProgram& p : found) {
        if (!tape.Programs.empty() && p.StartCycle < tape.Programs.back().EndCycle) {
            if (Better(p, tape.Programs.back())) tape.Programs.back() = std::move(p);
            continue;
        }
        tape.Programs.push_back(std::move(p));
    }
    tape.UnexplainedCycles = Unexplained(signal, tape.Programs);
    return tape;
}
