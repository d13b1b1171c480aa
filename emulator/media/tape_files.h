// The host files of fast-mode loading and saving: which file a name asked for by the emulated
// program opens, and a save that replaces its file only once it is complete.
//
// Names come from the emulated program, so they are confined to the current folder: a name
// holding '/', or starting with '.' (so ".." too), opens nothing and creates nothing.
#pragma once

#include <cstdint>
#include <cstdio>
#include <vector>

// The name a save or load without a name uses.
inline constexpr const char* UnnamedTapeFile = "________";

// Whether a name from the emulated program may name a file of the current folder.
bool TapeNameConfined(const char* name);

// How far a load looks for the next sync: far beyond a program the ROM skips by its name (at
// most the 64 KiB it can address), and short enough that a huge file that is no tape is given
// up at once.
inline constexpr long TapeSyncSearchLimit = 1 << 20;

// Moves file to just after the next run of three sync bytes (0x16) within TapeSyncSearchLimit
// bytes of where it stands, reading in blocks. False, with the file at its end or past the
// limit, when there is none.
bool SkipToTapeSync(FILE* file);

// Opens the file a load asks for, for binary reading, or returns null. A name is tried as
// given, then as a file of the folder whose name equals it ignoring case, then the same with
// ".tap" appended. An empty name opens "________", else the fallback file (the --tape file,
// which the user named, so it is not confined; null for none), else the only ".tap" file of
// the folder when there is exactly one. Only regular files open; a FIFO never blocks. A file
// of the folder is opened through a symbolic link only when the link stays in the folder, as
// a save never leaves it either. With fallbackPrograms (the programs a recording on the deck
// decodes to), those stand for the fallback file.
FILE* OpenTapeForLoad(const char* name, const char* fallback,
                      const std::vector<uint8_t>* fallbackPrograms = nullptr);

// A stream of a copy of the programs, which stays while the stream is open and no other such
// stream is made.
FILE* OpenTapePrograms(const std::vector<uint8_t>& programs);

// A save in progress: the bytes go to a temporary file of the current folder, which takes the
// final name when the save is committed; until then an earlier file of that name is untouched.
struct TapeSaveRecord {
    FILE* File;     // null when no save is open
    bool Failed;    // a write was refused by the host: the commit drops the file
    int Error;      // the host's reason for the first refusal (an errno value), 0 for none
    char Name[256]; // the final name
    char TemporaryName[64];
    bool Committed;          // renamed already: later bytes go straight into the final file
    bool Replacing;          // a file of the final name was there when the save began
    bool WrittenAfterCommit; // bytes that went straight into the final file, not synced yet
};

// Starts a save under name (not checked here for confinement). With append the earlier
// content of the file comes first. Fails, writing nothing, when an existing file of that name
// is not a regular file with write permission (a symbolic link planted there counts as such), or
// the temporary file cannot be made; why then says it ("it is a symbolic link", ...).
bool BeginTapeSave(TapeSaveRecord& save, const char* name, bool append, const char** why);

// Writes one byte; a host refusal is remembered for the commit.
void WriteTapeSave(TapeSaveRecord& save, int byte);

// Gives the written file its final name (the file stays open for bytes that may follow).
// Returns false and removes the temporary file when anything was refused on the way.
bool CommitTapeSave(TapeSaveRecord& save);

// Commits when not done yet and closes. Returns false when the save failed.
bool FinishTapeSave(TapeSaveRecord& save);

// Closes a save that will not be completed: the temporary file goes, a file of the final name
// stays as it was. A save committed already is closed as it stands.
void AbandonTapeSave(TapeSaveRecord& save);
