// The running machine as the bytes of its snapshot file, in memory or in a file of its own: the
// one door through which save states and the rewind history take the machine and put it back.
// Both work between two runs of the processor (every register in Cpu).
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

// The bytes a snapshot file would hold now (RAM, the snapshot area, the trailer); the machine
// itself is left exactly as it was, the stack bytes below S included.
void CaptureMachineImage(std::vector<uint8_t>& out);

// Puts the machine into the state the bytes hold and lets it go on from there, through the
// instruction epilogue as a resumed snapshot does. Bytes of another machine model or controller,
// or that no machine could resume, are refused with the reason (the end of "... NAME is ...")
// and nothing of the machine changes.
bool RestoreMachineImage(const uint8_t* bytes, size_t size, std::string& problem);

// The same with a snapshot file, written by the snapshot writer of F9 (a temporary file beside
// it that takes the name once complete; the previous file is never destroyed). On failure
// reason holds why, as one line.
bool SaveMachineImageFile(const char* name, std::string& reason);
bool LoadMachineImageFile(const char* name, std::string& problem);
