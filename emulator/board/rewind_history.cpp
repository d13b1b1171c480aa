#include "board/rewind_history.h"

#include <cstring>
#include <deque>
#include <string>
#include <vector>

#include "board/machine_image.h"
#include "board/snapshot.h"
#include "devices/video.h"

namespace {

// A moment as one block of fixed layout, so two of them differ byte for byte only where the
// machine or the picture changed: the image's length, the image padded to the longest one a
// snapshot may be, the picture.
constexpr size_t ImageCapacity = SnapshotFileSize + SnapshotTrailerMax;
constexpr size_t PictureSize = sizeof FrameBuffer;
constexpr size_t BlockSize = 4 + ImageCapacity + PictureSize;

struct RewindHistoryRecord {
    std::vector<uint8_t> Newest;            // the newest moment, whole; empty when none
    std::deque<std::vector<uint8_t>> Older; // Older.back() turns Newest into the one before
    size_t OlderBytes = 0;
    size_t Capacity = 0;
    bool AtNewest = false; // the machine stands at Newest, not run on since
    std::vector<uint8_t> Block, Scratch;
    const MomentPackingOps* Packing = nullptr;
};
RewindHistoryRecord History;

void MakeBlock(std::vector<uint8_t>& block) {
    static std::vector<uint8_t> image;
    CaptureMachineImage(image);
    block.assign(BlockSize, 0);
    const auto length = static_cast<uint32_t>(image.size());
    for (int i = 0; i < 4; ++i) block[static_cast<size_t>(i)] = static_cast<uint8_t>(length >> (8 * i));
    std::memcpy(block.data() + 4, image.data(), image.size());
    std::memcpy(block.data() + 4 + ImageCapacity, FrameBuffer, PictureSize);
}

// Restores the newest moment, the picture with the machine.
bool RestoreNewest() {
    const uint8_t* b = History.Newest.data();
    const uint32_t length = b[0] | b[1] << 8 | b[2] << 16 | static_cast<uint32_t>(b[3]) << 24;
    std::string problem;
    if (!RestoreMachineImage(b + 4, length, problem)) return false;
    std::memcpy(FrameBuffer, b + 4 + ImageCapacity, PictureSize);
    return true;
}

void Xor(uint8_t* into, const uint8_t* with, size_t n) {
    for (size_t i = 0; i < n; ++i) into[i] ^= with[i];
}

void DropOldest() {
    while (History.Older.size() > (History.Capacity > 0 ? History.Capacity - 1 : 0)) {
        History.OlderBytes -= History.Older.front().size();
        History.Older.pop_front();
    }
    if (History.Capacity == 0) {
        History.Newest.clear();
        History.Newest.shrink_to_fit();
        History.AtNewest = false;
    }
}

} // namespace

void SetMomentPacking(const MomentPackingOps* packing) {
    History.Packing = packing;
    if (!packing) SetRewindCapacity(0);
}

void SetRewindCapacity(size_t moments) {
    // Without a packing the host keeps no history.
    History.Capacity = History.Packing ? moments : 0;
    DropOldest();
}

size_t RewindCapacity() {
    return History.Capacity;
}

void TakeRewindMoment() {
    if (History.Capacity == 0) return;
    RewindHistoryRecord& h = History;
    MakeBlock(h.Block);
    if (!h.Newest.empty()) {
        // The difference that turns the new moment back into the one before it.
        Xor(h.Newest.data(), h.Block.data(), BlockSize);
        h.Scratch.resize(h.Packing->Bound(BlockSize));
        const size_t size = h.Packing->Pack(h.Scratch.data(), h.Scratch.size(), h.Newest.data(), BlockSize);
        if (size > 0) {
            h.Older.emplace_back(h.Scratch.begin(), h.Scratch.begin() + static_cast<std::ptrdiff_t>(size));
            h.OlderBytes += size;
        } else {
            // Without the difference the moments before cannot be reached.
            h.Older.clear();
            h.OlderBytes = 0;
        }
    }
    h.Newest.swap(h.Block);
    h.AtNewest = false;
    DropOldest();
}

bool RewindOneMoment() {
    RewindHistoryRecord& h = History;
    if (h.Newest.empty()) return false;
    if (h.AtNewest) {
        if (h.Older.empty()) return false;
        h.Scratch.resize(BlockSize);
        const std::vector<uint8_t>& delta = h.Older.back();
        const bool unpacked = h.Packing->Unpack(h.Scratch.data(), BlockSize, delta.data(), delta.size());
        h.OlderBytes -= delta.size();
        h.Older.pop_back();
        if (!unpacked) {
            h.Older.clear();
            h.OlderBytes = 0;
            return false;
        }
        Xor(h.Newest.data(), h.Scratch.data(), BlockSize);
    }
    // A moment the history made itself always restores; should one not, no older one is
    // reached through it either.
    if (!RestoreNewest()) {
        ClearRewindHistory();
        return false;
    }
    h.AtNewest = true;
    return true;
}

size_t RewindMoments() {
    return History.Newest.empty() ? 0 : History.Older.size() + 1;
}

size_t RewindBytes() {
    return History.OlderBytes + History.Newest.size();
}

void ClearRewindHistory() {
    History.Newest.clear();
    History.Older.clear();
    History.OlderBytes = 0;
    History.AtNewest = false;
}
