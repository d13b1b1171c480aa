#pragma once
// Files on the host: the program's folder, paths written on Windows, whole-file reads with a size limit,
// line splitting, and saving several files so that either all of them are replaced or none.

#include "world/prompts.h"

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

// The folder that holds the program itself, where its own files live (tile set, empty-tile bitmaps, grid).
const std::string& ProgramFolder();
void SetProgramFolder(std::string folder); // tests and fuzzers point it at a folder of their own
std::string ProgramFilePath(std::string_view name);

// Joins a folder and a name that may use either slash; backslashes become slashes.
std::string JoinWindowsPath(std::string_view folder, std::string_view name);

// The path itself when it exists, otherwise the same path with each missing component replaced by an
// entry of its folder that differs only in ASCII letter case (files made on Windows). Unchanged when
// nothing matches.
std::string FindFileIgnoringCase(const std::string& path);

// The bytes of a regular file of at most limit bytes; devices, folders and pipes are refused.
std::optional<std::string> ReadWholeFile(const std::string& path, std::size_t limit,
                                         std::string* error = nullptr);

// Lines ended by CR LF, a lone CR or a lone LF. A final line end does not start another line.
std::vector<std::string_view> SplitLines(std::string_view text);

// Writes every file under a temporary name beside its target, then renames them into place only when all
// of them are complete. A target that is a folder, a device or a pipe, or a file the user may not write,
// is refused before anything is written. On failure the temporary files are removed, the old files stay
// as they were, and error says why.
bool WriteFilesAtomically(const std::vector<std::pair<std::string, std::string_view>>& files,
                          std::string& error);

// True when both paths name one existing file (the same device and inode), through links too.
bool SameFile(const std::string& a, const std::string& b);

// True when path names an existing file (not a folder). Tells the user when the path's folder does not
// exist or the file system fails; asks to retry when the medium is missing.
bool FileExists(const std::string& path, Prompts& prompts);
