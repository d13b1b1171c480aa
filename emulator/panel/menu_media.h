// What the menu asks of the program about the files a user chooses in it: what a file holds
// (the file selector's marks and filter), and what a tape or a disk chosen in the menu becomes,
// which the program decides as it does for a file dropped onto the window. The program fills
// the record at start-up; until then no file is of a known kind and nothing chosen is taken.
#pragma once

#include <cstdint>
#include <string>

// Recording: a WAV, AIFF, FLAC or CSW of a cassette.
enum class FileKind : uint8_t { Other, Tape, LevelTape, Recording, Disk, Snapshot, Rom };

// Mounted: the tape is what the mode plays now (no line). NeedsSignalMode: a recording that
// holds no program in the ROM's format, which fast mode could load at once, left for the user
// to switch to signal mode. Refused: the line says why.
enum class TapeChoice : uint8_t { Mounted, NeedsSignalMode, Refused };
// Inserted: in the drive. Restarting: the machine restarts on the disk's own controller once
// the menu has closed. Refused: the line says why.
enum class DiskChoice : uint8_t { Inserted, Restarting, Refused };

struct MenuMediaRecord {
    FileKind (*KindOf)(const char* path);
    TapeChoice (*ChooseTape)(const char* path, std::string& line);
    DiskChoice (*ChooseDisk)(const char* path, int drive, std::string& line);
    // Nothing left for CLOAD"" to read but what the folder holds, and no tape for the signal.
    void (*EjectTape)();
};
extern MenuMediaRecord MenuMedia;
