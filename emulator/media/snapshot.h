// The snapshot file "Dump": the 64 KiB of main RAM followed by the 64-byte snapshot area.
#pragma once

#include <cstdint>

inline constexpr uint32_t SnapshotRamSize = 0x10000;
inline constexpr int SnapshotAreaSize = 64;
inline constexpr uint32_t SnapshotFileSize = SnapshotRamSize + SnapshotAreaSize;
inline constexpr const char* SnapshotFileName = "Dump";

// Where each part lives inside the snapshot area (multi-byte values little-endian).
inline constexpr int SnapA = 0;
inline constexpr int SnapX = 1;
inline constexpr int SnapY = 2;
inline constexpr int SnapS = 3;
inline constexpr int SnapCycleBudget = 4;     // signed 32-bit
inline constexpr int SnapPendingRequests = 8; // 16-bit
inline constexpr int SnapHiresMode = 10;
inline constexpr int SnapUnused = 11;         // always 0
inline constexpr int SnapViaState = 12;       // 16 bytes
inline constexpr int SnapSchedulerState = 28; // 16 bytes
inline constexpr int SnapDiskController = 44; // register block, drive, side, byte count, buffer index
inline constexpr int SnapDiskControllerSize = 20;

extern uint8_t SnapshotArea[SnapshotAreaSize];

// A, X, Y and S as given, CycleBudget and PendingRequests from the machine (the
// snapshot-and-quit bit left out), and the unused byte cleared.
void SnapshotStoreProcessor(uint8_t a, uint8_t x, uint8_t y, uint8_t s);

// The reverse: A, X, Y and S into the given places, CycleBudget and PendingRequests into
// the machine.
void SnapshotLoadProcessor(uint8_t* a, uint8_t* x, uint8_t* y, uint8_t* s);

void SnapshotPutLe32(int offset, uint32_t value);
uint32_t SnapshotGetLe32(int offset);

// Writes "Dump" in the current directory through a temporary file, so a failed write never
// destroys an earlier snapshot. Returns false (with a message on standard error) when the
// snapshot could not be written.
bool SaveSnapshot();

// Reads a snapshot ("Dump" unless named otherwise) into main RAM and the snapshot area; a
// missing or short file is fatal.
void LoadSnapshot(const char* name = SnapshotFileName);

// The same, for a snapshot opened while the machine runs: false, with the machine untouched and
// problem set ("does not exist", "is incomplete"), when it cannot be used.
bool ReadSnapshotFile(const char* name, const char** problem);
