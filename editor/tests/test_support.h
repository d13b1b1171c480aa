#pragma once
// Helpers shared by the editor's tests: a temporary folder, prompts that record and answer, small images
// drawn from text, and a clean editor state.

#include "world/prompts.h"

#include <QImage>
#include <deque>
#include <map>
#include <string>
#include <vector>

class TempDir {
  public:
    TempDir();
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;
    const std::string& Path() const { return path_; }
    std::string File(const std::string& name) const { return path_ + "/" + name; }

  private:
    std::string path_;
};

struct RecordingPrompts : Prompts {
    std::vector<std::string> Questions;
    std::vector<std::string> Messages;
    std::deque<Answer> Answers; // given in order; Yes once they run out
    Answer Ask(std::string_view text, Buttons, Icon, std::string_view) override;
    void Tell(std::string_view text, Icon) override;
};

std::string ReadFileBytes(const std::string& path);
void WriteFileBytes(const std::string& path, const std::string& bytes);
bool PathExists(const std::string& path);
std::vector<std::string> FolderEntries(const std::string& folder);

// An image from rows of characters: '.' black, '#' white, other letters from the palette.
QImage ImageFromText(const std::vector<std::string>& rows, const std::map<char, QRgb>& palette = {});
std::vector<std::string> ImageToText(const QImage& image, const std::map<char, QRgb>& palette = {});
void SaveBitmap(const QImage& image, const std::string& path);

// Every record, the edit buffer, the editor state, the tile set and the images back to their start.
void ResetEditor();
// A tile list of names only (no bitmaps), entry 0 the empty tile.
void SetTileNames(const std::vector<std::string>& namesAfterEmpty);
