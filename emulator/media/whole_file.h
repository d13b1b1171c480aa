// Files read and written whole by the converters and the media tool: a tape, a recording or a
// disk image in memory. Reading refuses what is not a regular file or is larger than its
// format; writing never leaves a half-written file under the name, nor replaces what is not
// ours to replace.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

// The whole file, at most maxSize bytes. False, with the reason after the name ("not found",
// "is larger than ...") in problem, when it cannot be read.
bool ReadWholeFile(const char* path, uint64_t maxSize, std::vector<uint8_t>& bytes, std::string& problem);

// The whole of an open stream, from its start, at most maxSize bytes; the stream is left at its
// start. False when it cannot be read or holds more.
bool ReadWholeStream(std::FILE* file, uint64_t maxSize, std::vector<uint8_t>& bytes);

// Writes bytes to a fresh temporary file beside path, flushes it to the disk and gives it the
// name: an earlier file of that name stays whole until the new one is complete. A folder,
// device or read-only file of that name is refused.
bool WriteWholeFile(const char* path, const std::vector<uint8_t>& bytes, std::string& problem);

// The same for a writer that fills a file by its name (a library that opens files itself):
// write is given the temporary name and answers whether it wrote it all.
bool WriteFileThrough(const char* path, bool (*write)(const char* temporary, void* context), void* context,
                      std::string& problem);
