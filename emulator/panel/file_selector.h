// The menu's file selector: the folder it browses on the top row, then ".." and the entries,
// folders first, each file marked by what its content is (tape, level recording, disk,
// snapshot, ROM) with its size, and a help line at the bottom. It keeps a browsing folder of
// its own from one use to the next and never changes the process's current folder, so the
// files the program writes (the Dump, screenshots, new images) stay in the folder the run
// started in; the chosen file comes back as an absolute path.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "panel/menu_media.h"

// Kinds of file a selector is opened for, as a mask of FileKind bits.
constexpr unsigned KindBit(FileKind kind) {
    return 1u << static_cast<unsigned>(kind);
}
inline constexpr unsigned DiskFiles = KindBit(FileKind::Disk);
inline constexpr unsigned TapeFiles =
    KindBit(FileKind::Tape) | KindBit(FileKind::LevelTape) | KindBit(FileKind::Recording);

struct FolderEntry {
    std::string Name;
    bool Folder;   // a folder, or a link to one: Return enters it
    FileKind Kind; // what a regular file's content is (MenuMedia.KindOf); Other for the rest
    uint64_t Size; // of a regular file
};

// The entries of a folder: ".." first, then the folders, then the other entries, each part in
// name order ignoring case. Names starting with "." are left out, as file dialogs do. When the
// folder cannot be read, the list holds ".." alone and message says why.
std::vector<FolderEntry> ReadFolder(const std::string& folder, std::string& message);

// An entry as its row shows it, 38 columns: a mark of three ("dir", "tap", "sig", "dsk", "sav",
// "rom", or blank), the name in 29 columns (a longer one cut in the middle, so that its end
// stays in sight) and the size right-aligned in four ("980", "12K", "1.4M").
std::string EntryLine(const FolderEntry& entry);

// A size in at most four characters: bytes up to 999, then K, M, G (powers of 1024), with one
// decimal below 10.
std::string CompactSize(uint64_t size);

// The path for the top row: its end when it is longer than width, after "...".
std::string PathShown(const std::string& path, size_t width);

// Up/Down move, Ctrl+Up/Ctrl+Down or Left/Right a page, Return enters a folder or chooses a
// file, Delete goes up to the parent folder, Space shows only the folders and the files of
// the wanted kinds (and everything again), a letter or digit jumps to the next name that
// starts with it, Escape cancels. True with the absolute path of the chosen file.
bool FileSelector(std::string& path, unsigned wantedKinds);

// The folder the selector shows when opened next: at first the current folder, then the one
// it was left in.
const std::string& SelectorFolder();
// Back to the current folder, with every file shown (tests start from there).
void ResetFileSelector();
