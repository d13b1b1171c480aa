#include "media/tap_format.h"

#include <cstdio>
#include <cstring>

bool LooksLikeTapStream(const uint8_t* head, size_t size) {
    constexpr size_t Search = 256;
    for (size_t i = 0; i + 3 < size && i < Search; ++i) {
        if (head[i] != TapSync || head[i + 1] != TapSync || head[i + 2] != TapSync) continue;
        size_t j = i + 3;
        while (j < size && head[j] == TapSync) ++j;
        return j < size && head[j] == TapSyncEnd;
    }
    return false;
}

std::string TapTypeName(uint8_t type) {
    if (type == 0x00) return "BASIC";
    if (type == 0x80) return "code";
    if (type == 0x40) return "array";
    char text[16];
    std::snprintf(text, sizeof text, "type 0x%02X", type);
    return text;
}

namespace {

std::string Described(size_t index, const std::string& name) {
    std::string text = "program " + std::to_string(index + 1);
    if (!name.empty()) text += " (" + name + ")";
    return text;
}

} // namespace

TapContents ReadTap(const uint8_t* bytes, size_t size) {
    TapContents contents{{}, {}, false};
    size_t i = 0;
    while (i < size) {
        // Three sync bytes in a row, any more of them, then 0x24; anything else is passed over,
        // as the loader passes over it.
        size_t run = 0;
        size_t first = i;
        while (i < size && run < 3) {
            if (bytes[i] == TapSync) {
                if (run == 0) first = i;
                ++run;
            } else {
                run = 0;
            }
            ++i;
        }
        if (run < 3) break;
        while (i < size && bytes[i] == TapSync) ++i;
        if (i >= size) break;
        if (bytes[i] != TapSyncEnd) continue;
        ++i;
        TapProgram program{};
        program.Offset = first;
        const size_t index = contents.Programs.size();
        if (size - i < TapHeaderSize) {
            contents.Problem = Described(index, "") + ": its header is cut short";
            contents.Damaged = true;
            return contents;
        }
        std::memcpy(program.Header, bytes + i, TapHeaderSize);
        i += TapHeaderSize;
        const size_t nameStart = i;
        while (i < size && bytes[i] != 0 && i - nameStart < TapNameLimit) ++i;
        if (i >= size || bytes[i] != 0) {
            contents.Problem = Described(index, "") + ": its name has no end";
            contents.Damaged = true;
            return contents;
        }
        program.Name.assign(reinterpret_cast<const char*>(bytes + nameStart), i - nameStart);
        ++i;
        program.DataOffset = i;
        const size_t claimed = program.Claimed();
        const size_t held = size - i < claimed ? size - i : claimed;
        program.Data.assign(bytes + i, bytes + i + held);
        i += held;
        if (held < claimed && contents.Problem.empty()) {
            const size_t missing = claimed - held;
            contents.Problem = Described(index, program.Name) + " ends " + std::to_string(missing) +
                               (missing == 1 ? " byte" : " bytes") + " early";
        }
        contents.Programs.push_back(std::move(program));
    }
    if (contents.Programs.empty()) {
        contents.Problem = "no program: no three sync bytes 0x16 followed by 0x24";
        contents.Damaged = true;
    }
    return contents;
}

std::vector<uint8_t> TapProgramBytes(const std::string& name, uint8_t type, bool autoRun, uint16_t start,
                                     const uint8_t* data, size_t size) {
    // An empty program still claims one byte: the end lies one before the start.
    const uint16_t end = static_cast<uint16_t>(start + size - 1);
    const uint8_t head[4 + TapHeaderSize] = {
        TapSync,
        TapSync,
        TapSync,
        TapSyncEnd,
        0x00,
        0x00,
        type,
        static_cast<uint8_t>(autoRun ? (type == 0x00 ? 0xC7 : 0x80) : 0x00),
        static_cast<uint8_t>(end >> 8),
        static_cast<uint8_t>(end),
        static_cast<uint8_t>(start >> 8),
        static_cast<uint8_t>(start),
        0x00};
    std::vector<uint8_t> out(sizeof head + name.size() + 1 + size);
    std::memcpy(out.data(), head, sizeof head);
    std::memcpy(out.data() + sizeof head, name.data(), name.size());
    out[sizeof head + name.size()] = 0;
    if (size) std::memcpy(out.data() + sizeof head + name.size() + 1, data, size);
    return out;
}
