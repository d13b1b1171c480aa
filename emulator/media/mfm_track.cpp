#include "media/mfm_track.h"

#include <algorithm>
#include <cstring>

uint16_t MfmCrc(const uint8_t* bytes, size_t size, uint16_t crc) {
    for (size_t i = 0; i < size; ++i) {
        crc = static_cast<uint16_t>(crc ^ bytes[i] << 8);
        for (int b = 0; b < 8; ++b) crc = static_cast<uint16_t>(crc & 0x8000 ? crc << 1 ^ 0x1021 : crc << 1);
    }
    return crc;
}

namespace {

constexpr uint8_t Sync = 0xA1;
constexpr uint8_t IndexSync = 0xC2;
constexpr uint8_t IdMark = 0xFE;
constexpr uint8_t DataMark = 0xFB;
constexpr uint8_t DeletedDataMark = 0xF8;
constexpr uint8_t IndexMark = 0xFC;
constexpr uint8_t Gap = 0x4E;

// The CRC of a field from its mark on, the three sync bytes before it counted.
uint16_t FieldCrc(uint8_t mark, const uint8_t* field, size_t size) {
    const uint8_t head[4] = {Sync, Sync, Sync, mark};
    return MfmCrc(field, size, MfmCrc(head, sizeof head));
}

uint16_t Be16(const uint8_t* p) {
    return static_cast<uint16_t>(p[0] << 8 | p[1]);
}

// A data field follows its ID within the gap and sync bytes between them, never further.
constexpr size_t DataFieldSearch = 64;

} // namespace

std::vector<MfmSector> MfmSectors(const uint8_t* track, size_t size) {
    std::vector<MfmSector> sectors;
    static constexpr uint8_t Id[4] = {Sync, Sync, Sync, IdMark};
    for (size_t i = 0; i + 10 <= size; ++i) {
        if (std::memcmp(track + i, Id, sizeof Id) != 0) continue;
        const uint8_t* id = track + i + 4;
        MfmSector s{};
        s.Track = id[0];
        s.Side = id[1];
        s.Number = id[2];
        s.SizeCode = id[3] & 3;
        s.Size = size_t{128} << s.SizeCode;
        s.IdCrcGood = FieldCrc(IdMark, id, 4) == Be16(id + 4);
        s.IdOffset = i + 4;
        const size_t after = i + 10;
        for (size_t j = after; j < size && j < after + DataFieldSearch; ++j) {
            if (track[j] != DataMark && track[j] != DeletedDataMark) continue;
            if (j + 1 + s.Size + 2 <= size) {
                s.DataOffset = j + 1;
                s.DataCrcGood = FieldCrc(track[j], track + j + 1, s.Size) == Be16(track + j + 1 + s.Size);
            }
            break;
        }
        sectors.push_back(s);
        // What a data field holds is no mark, whatever its bytes.
        i = s.DataOffset ? s.DataOffset + s.Size + 1 : i + 9;
    }
    return sectors;
}

void BuildMfmTrack(uint8_t (&track)[MfmTrackBytes], uint8_t trackNumber, uint8_t side, int sectors,
                   const uint8_t* data) {
    std::memset(track, Gap, sizeof track);
    size_t at = 0;
    const auto run = [&](uint8_t value, size_t count) {
        std::memset(track + at, value, count);
        at += count;
    };
    const auto put = [&](uint8_t value) { track[at++] = value; };
    // Sedoric's layout: 40 bytes of gap, the index mark, 40 more; each sector 318 bytes and its
    // gap of 40, less when more sectors must fit in a turn.
    constexpr size_t Head = 40 + 12 + 4 + 40, SectorBytes = 12 + 4 + 4 + 2 + 22 + 12 + 4 + 256 + 2;
    const size_t room =
        MfmDiskTurnBytes > Head + sectors * SectorBytes ? MfmDiskTurnBytes - Head - sectors * SectorBytes : 0;
    const size_t gap3 = std::clamp<size_t>(sectors ? room / static_cast<size_t>(sectors) : 40, 1, 40);
    run(Gap, 40);
    run(0x00, 12);
    run(IndexSync, 3);
    put(IndexMark);
    run(Gap, 40);
    for (int s = 0; s < sectors && at + SectorBytes + gap3 <= MfmTrackBytes; ++s) {
        run(0x00, 12);
        run(Sync, 3);
        put(IdMark);
        const uint8_t id[4] = {trackNumber, side, static_cast<uint8_t>(s + 1), 1};
        for (const uint8_t b : id) put(b);
        const uint16_t idCrc = FieldCrc(IdMark, id, 4);
        put(static_cast<uint8_t>(idCrc >> 8));
        put(static_cast<uint8_t>(idCrc));
        run(Gap, 22);
        run(0x00, 12);
        run(Sync, 3);
        put(DataMark);
        std::memcpy(track + at, data + 256 * s, 256);
        at += 256;
        const uint16_t dataCrc = FieldCrc(DataMark, data + 256 * s, 256);
        put(static_cast<uint8_t>(dataCrc >> 8));
        put(static_cast<uint8_t>(dataCrc));
        run(Gap, gap3);
    }
}

namespace {

// Whether the byte at i belongs to a run of sync bytes that the controller wrote with a
// missing clock: a run of 0xA1 ending on an address mark, or of 0xC2 ending on the index mark,
// after the zeros that come before every mark.
bool WrittenAsSync(const uint8_t* track, size_t size, size_t i) {
    const uint8_t b = track[i];
    if (b != Sync && b != IndexSync) return false;
    size_t first = i, last = i;
    while (first > 0 && track[first - 1] == b) --first;
    while (last + 1 < size && track[last + 1] == b) ++last;
    if (first == 0 || track[first - 1] != 0x00 || last + 1 >= size) return false;
    const uint8_t mark = track[last + 1];
    return b == Sync ? (mark == IdMark || mark == DataMark || mark == DeletedDataMark || mark == 0xF9 ||
                        mark == 0xFA)
                     : mark == IndexMark;
}

constexpr uint16_t SyncCells = 0x4489;      // 0xA1 without the clock before its bit 2
constexpr uint16_t IndexSyncCells = 0x5224; // 0xC2 without the clock before its bit 3

} // namespace

std::vector<uint8_t> MfmCells(const uint8_t* track, size_t size) {
    std::vector<uint8_t> cells(size * 2, 0);
    int previous = 0;
    size_t c = 0;
    const auto cell = [&](int value) {
        if (value) cells[c / 8] = static_cast<uint8_t>(cells[c / 8] | 1 << (c % 8));
        ++c;
    };
    for (size_t i = 0; i < size; ++i) {
        const uint8_t b = track[i];
        const bool sync = WrittenAsSync(track, size, i);
        uint16_t pattern = 0;
        for (int bit = 7; bit >= 0; --bit) {
            const int d = (b >> bit) & 1;
            const int clock = previous == 0 && d == 0 ? 1 : 0;
            pattern = static_cast<uint16_t>(pattern << 2 | clock << 1 | d);
            previous = d;
        }
        if (sync) pattern = b == Sync ? SyncCells : IndexSyncCells;
        for (int k = 15; k >= 0; --k) cell((pattern >> k) & 1);
    }
    return cells;
}

std::vector<uint8_t> MfmBytes(const uint8_t* cells, size_t cellCount) {
    const auto at = [&](size_t k) { return (cells[k / 8] >> (k % 8)) & 1; };
    // Where each sync pattern starts. The index sync's pattern also turns up where a zero byte
    // meets an 0xA1 sync; the index mark's syncs come three in a row, which that never does.
    std::vector<size_t> syncs, indexSyncs;
    uint16_t shifter = 0;
    for (size_t k = 0; k < cellCount; ++k) {
        shifter = static_cast<uint16_t>(shifter << 1 | at(k));
        if (k < 15) continue;
        if (shifter == SyncCells) syncs.push_back(k - 15);
        if (shifter == IndexSyncCells) indexSyncs.push_back(k - 15);
    }
    for (size_t i = 0; i < indexSyncs.size(); ++i) {
        const bool before = i > 0 && indexSyncs[i - 1] + 16 == indexSyncs[i];
        const bool after = i + 1 < indexSyncs.size() && indexSyncs[i] + 16 == indexSyncs[i + 1];
        if (before || after) syncs.push_back(indexSyncs[i]);
    }
    std::sort(syncs.begin(), syncs.end());
    std::vector<uint8_t> bytes;
    bytes.reserve(cellCount / 16 + 1);
    // Before the first sync the framing is the first sync's; each later sync frames anew, and a
    // byte it cuts short is kept with the bits it has.
    size_t boundary = syncs.empty() ? 0 : syncs.front() % 16;
    size_t next = 0;
    while (boundary + 16 <= cellCount) {
        while (next < syncs.size() && syncs[next] < boundary) ++next;
        size_t end = boundary + 16;
        if (next < syncs.size() && syncs[next] > boundary && syncs[next] < end) end = syncs[next];
        uint8_t byte = 0;
        for (size_t k = boundary + 1; k < boundary + 16; k += 2)
            byte = static_cast<uint8_t>(byte << 1 | (k < end ? at(k) : 0));
        bytes.push_back(byte);
        boundary = end;
    }
    return bytes;
}
