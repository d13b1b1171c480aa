// The snapshot file "Dump": the 64 KiB of main RAM followed by the 64-byte snapshot area.
#pragma once

#include <cstdint>
#include <string>

#include "media/settings.h"

inline constexpr uint32_t SnapshotRamSize = 0x10000;
inline constexpr int SnapshotAreaSize = 64;
inline constexpr uint32_t SnapshotFileSize = SnapshotRamSize + SnapshotAreaSize;
// The longest file our reader takes: the 65600 bytes and a trailer (snapshot_trailer.h).
inline constexpr uint32_t SnapshotTrailerMax = 0x10000;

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
// snapshot-and-quit and quit bits left out), and the unused byte cleared.
void SnapshotStoreProcessor(uint8_t a, uint8_t x, uint8_t y, uint8_t s);

// The reverse: A, X, Y and S into the given places, CycleBudget and PendingRequests (without
// the snapshot-and-quit and quit bits) into the machine.
void SnapshotLoadProcessor(uint8_t* a, uint8_t* x, uint8_t* y, uint8_t* s);

void SnapshotPutLe32(int offset, uint32_t value);
uint32_t SnapshotGetLe32(int offset);

// Writes the snapshot file through a temporary file beside it, so a failed write never
// destroys an earlier snapshot: RAM, the snapshot area, then the trailer. Returns false (with
// a message on standard error, and the reason in reason when given) when the snapshot could not
// be written.
bool SaveSnapshot(const char* name = SnapshotName(), std::string* reason = nullptr);

// Reads and checks the snapshot file without touching the machine: its size, its trailer,
// the fields of its snapshot area. False with the reason (the end of "Dump file NAME ...").
bool ReadSnapshotFile(std::string& problem, const char* name = SnapshotName());

// Start-up, before the ROMs are loaded: reads the snapshot file and takes from its trailer the
// machine it was saved on. A file that cannot be resumed is left for LoadSnapshot to refuse.
void PrepareSnapshot();

// Reads the snapshot file into main RAM and the snapshot area; a file that cannot be resumed
// is fatal, before anything of it reaches the machine.
void LoadSnapshot();

// While the machine runs (the monitor's load): reads and checks a snapshot as LoadSnapshot
// does, and refuses one saved on another machine model or controller, whose ROMs and devices
// are not those loaded. On success RAM and the snapshot area hold it, ready for
// RestartFromSnapshot; on failure nothing of the machine has changed.
bool LoadSnapshotWhileRunning(const char* name, std::string& problem);
