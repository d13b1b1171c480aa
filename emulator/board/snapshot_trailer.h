// What a snapshot carries beyond its 65600 bytes of RAM and snapshot area: a versioned
// trailer of tagged sections that our reader uses and a reader of exactly 65600 bytes never
// sees. It keeps what a resumed program would otherwise lose: the machine the snapshot came
// from and its speed, the sound chip's registers and generators, the renderer's position,
// the disk controller's command under way, the tape deck, the printer switch, and, for a snapshot written
// with the menu open, the memory the menu covers.
//
// Layout: "QVTR", a version byte, then sections, each a 4-letter tag, a 32-bit little-endian
// length and that many bytes, up to the section "END ". A section of an unknown tag is skipped.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

// Version 2 keeps the sound chip's noise shift register where version 1 kept the place in a
// table of random noise; a version-1 trailer resumes with the register at its reset state.
inline constexpr uint8_t SnapshotTrailerVersion = 2;

// The trailer of the machine as it stands now, for a snapshot file at snapshotPath: a tape in
// that file's folder is named by its name alone, so the snapshot finds it from anywhere.
std::vector<uint8_t> BuildSnapshotTrailer(const char* snapshotPath);

// Checks a trailer and keeps what it holds for ApplySnapshotMachine and
// ApplySnapshotTrailer; nothing of the running machine changes here. Returns false with the
// reason in problem. An empty trailer (a file of exactly 65600 bytes) is valid and holds nothing.
// The folder of snapshotPath is where the trailer's tape is looked for.
bool ParseSnapshotTrailer(const uint8_t* bytes, size_t size, const char* snapshotPath, std::string& problem);

// The machine model, controller and speed the parsed trailer names, put into Settings before
// the ROMs are loaded; returns a note for the user when they differ from the configured ones
// ("" when they do not, or when the trailer names none).
std::string ApplySnapshotMachine();

// Whether the parsed trailer names the machine model and controller that are running (or
// names none).
bool SnapshotMachineIsRunning();

// Checks the fields of a 64-byte snapshot area that the machine could not resume from; false
// with the reason in problem.
bool CheckSnapshotArea(const uint8_t* area, std::string& problem);

// The parts of the parsed trailer for the resumed machine, in RestartFromSnapshot's order:
// the sound chip after its reset, then the renderer and what the menu covered.
void ApplySnapshotSound();
void ApplySnapshotVideo();
// The disk controller's command under way, after the controller's own restore.
void ApplySnapshotDisk();
// The printer switch; signal mode, the deck's relay and shifter, and the tape it held, wound
// to where it stood. The snapshot may come from anywhere, so the tape it names is opened only
// as a plain name in the snapshot's own folder (links followed only where they stay in it),
// and read-only: writing it is the user's to allow from the menu. Any other name is not
// opened, and one line says so.
void ApplySnapshotMedia();

// Forgets the parsed trailer.
void ClearSnapshotTrailer();
