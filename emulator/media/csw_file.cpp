#include "media/csw_file.h"

#include <algorithm>
#include <cstring>

#include "core/little_endian.h"
#include "media/zlib_stream.h"

namespace {

// Version 1: rate (16 bits) at 0x19, compression at 0x1B (1: lengths as they are), flags at
// 0x1C (bit 0: the first level is high), three reserved bytes, data at 0x20.
// Version 2: rate (32 bits) at 0x19, the number of levels at 0x1D, compression at 0x21 (1 as
// they are, 2 zlib), flags at 0x22, the extension's length at 0x23, the writing program's name
// (16 bytes) at 0x24, the extension, then the data.
constexpr size_t Version1Data = 0x20;
constexpr size_t Version2Fixed = 0x34;
constexpr uint8_t Plain = 1;
constexpr uint8_t Zlib = 2;

// More levels than this are no tape: about 70 minutes of the fastest Oric signal.
constexpr uint64_t LevelLimit = 40000000;
constexpr size_t InflatedLimit = 64 << 20;

uint16_t Le16(const uint8_t* p) {
    return static_cast<uint16_t>(p[0] | p[1] << 8);
}

// The lengths in samples become change times in cycles, rounded from the running total so
// that nothing drifts.
bool Lengths(const uint8_t* data, size_t size, uint32_t rate, CassetteSignal& signal, std::string& problem) {
    uint64_t samples = 0;
    size_t i = 0;
    while (i < size) {
        uint32_t length = data[i++];
        if (length == 0) {
            if (size - i < 4) {
                problem = "its data ends inside a length";
                return false;
            }
            length = GetLe32(data + i);
            i += 4;
        }
        samples += length;
        const double cycle = static_cast<double>(samples) * CassetteCyclesPerSecond / rate;
        if (cycle > CassetteMaxCycles) {
            problem = "lasts more than 71 minutes";
            return false;
        }
        if (signal.Edges.size() >= LevelLimit) {
            problem = "holds more levels than any cassette";
            return false;
        }
        // A length of zero samples makes two changes at one time: they cancel out.
        const uint32_t at = static_cast<uint32_t>(cycle);
        if (!signal.Edges.empty() && at <= signal.Edges.back()) {
            signal.Edges.pop_back();
            continue;
        }
        signal.Edges.push_back(at);
    }
    // The last length ends the tape; it is no change.
    if (!signal.Edges.empty()) {
        signal.End = signal.Edges.back();
        signal.Edges.pop_back();
    }
    return true;
}

} // namespace

bool ReadCsw(const uint8_t* bytes, size_t size, CassetteSignal& signal, std::string& problem) {
    signal = CassetteSignal{};
    if (size < CswSignatureSize || std::memcmp(bytes, CswSignature, CswSignatureSize) != 0) {
        problem = "is not a CSW recording";
        return false;
    }
    if (size < Version1Data) {
        problem = "its header is cut short";
        return false;
    }
    const uint8_t major = bytes[0x17], minor = bytes[0x18];
    uint32_t rate;
    uint8_t compression, flags;
    size_t data;
    if (major == 1) {
        rate = Le16(bytes + 0x19);
        compression = bytes[0x1B];
        // Version 1.00 has no flags: its signal starts low.
        flags = minor >= 1 ? bytes[0x1C] : 0;
        data = Version1Data;
    } else if (major == 2) {
        if (size < Version2Fixed) {
            problem = "its header is cut short";
            return false;
        }
        rate = GetLe32(bytes + 0x19);
        compression = bytes[0x21];
        flags = bytes[0x22];
        data = Version2Fixed + bytes[0x23];
        if (data > size) {
            problem = "its header extension is cut short";
            return false;
        }
    } else {
        problem = "its version " + std::to_string(major) + "." + std::to_string(minor) + " is not known";
        return false;
    }
    if (rate < 1000 || rate > 10000000) {
        problem = "has a sample rate of " + std::to_string(rate) + " Hz, which no recording has";
        return false;
    }
    signal.FirstLevel = flags & 1;
    if (compression == Plain) return Lengths(bytes + data, size - data, rate, signal, problem);
    if (compression == Zlib && major == 2) {
        std::vector<uint8_t> plain;
        return InflateZlib(bytes + data, size - data, InflatedLimit, plain, problem) &&
               Lengths(plain.data(), plain.size(), rate, signal, problem);
    }
    problem = "its compression " + std::to_string(compression) + " is not known";
    return false;
}

std::vector<uint8_t> CswBytes(const CassetteSignal& signal, int version, uint32_t rate) {
    // Each level's length in samples, rounded from the running total.
    std::vector<uint8_t> lengths;
    uint64_t previous = 0;
    uint32_t count = 0;
    const auto put = [&](uint32_t cycle) {
        const uint64_t samples =
            (uint64_t{cycle} * rate + CassetteCyclesPerSecond / 2) / CassetteCyclesPerSecond;
        // A level shorter than a sample still counts one, so that no change is lost.
        const uint64_t length = std::max<uint64_t>(1, samples > previous ? samples - previous : 0);
        previous += length;
        if (length <= 0xFF) {
            lengths.push_back(static_cast<uint8_t>(length));
        } else {
            uint8_t long_[5] = {0};
            PutLe32(long_ + 1, static_cast<uint32_t>(length));
            lengths.insert(lengths.end(), long_, long_ + 5);
        }
        ++count;
    };
    for (const uint32_t edge : signal.Edges) put(edge);
    // The last level lasts to the end of the tape, a sample at least, so that a reader sees the
    // change before it.
    put(signal.End);

    std::vector<uint8_t> out(CswSignature, CswSignature + CswSignatureSize);
    if (version == 1) {
        out.resize(Version1Data, 0);
        out[0x17] = 1;
        out[0x18] = 1;
        PutLe16(out.data() + 0x19, static_cast<uint16_t>(rate));
        out[0x1B] = Plain;
        out[0x1C] = signal.FirstLevel & 1;
        out.insert(out.end(), lengths.begin(), lengths.end());
        return out;
    }
    out.resize(Version2Fixed, 0);
    out[0x17] = 2;
    out[0x18] = 0;
    PutLe32(out.data() + 0x19, rate);
    PutLe32(out.data() + 0x1D, count);
    out[0x21] = Zlib;
    out[0x22] = signal.FirstLevel & 1;
    out[0x23] = 0;
    std::memcpy(out.data() + 0x24, "quorvane", 8);
    std::vector<uint8_t> packed;
    if (!DeflateZlib(lengths, packed)) return {};
    out.insert(out.end(), packed.begin(), packed.end());
    return out;
}
