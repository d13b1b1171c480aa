// The menu's file selector: a list of the current folder, one entry a row (type and
// permissions, size, name), ".." first. Choosing a folder enters it (the process's working
// folder changes for good, so later relative names refer to it); choosing anything else
// returns its name.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

struct FolderEntry {
    std::string Name;
    std::string Line; // as shown: 10 characters of type and permissions, 10 of size, the name
};

// The entries of a folder (the current one by default), ".." first, then the others sorted by
// name ("." left out). When the folder cannot be read, the list holds ".." alone and message
// says why.
std::vector<FolderEntry> ReadFolder(std::string& message, const std::string& folder = ".");

// The line shown for an entry (the name is cut only by the row it is drawn in).
std::string FolderLine(char type, unsigned permissions, unsigned long long size, const std::string& name);

// Lets the user pick a file with Up, Down, Ctrl+Up and Ctrl+Down (a page), Enter (choose) and
// Escape (cancel). Returns true with the chosen name (cut to size - 1 bytes) in name.
bool FileSelector(char* name, size_t size);
