#include "panel/file_selector.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <filesystem>

#include "host/host_keys.h"
#include "panel/menu_keys.h"
#include "panel/menu_screen.h"

namespace fs = std::filesystem;

namespace {

// Row 0 shows the folder, rows 1 to 26 the entries, row 27 the keys. A page moves 24 rows, so
// two rows of the old page stay in view.
constexpr int PathRow = 0;
constexpr int FirstListRow = 1;
constexpr int ListRows = 26;
constexpr int HelpRow = 27;
constexpr int PageStep = 24;
constexpr size_t LineWidth = MenuColumns - 2;
constexpr size_t MarkWidth = 3;
constexpr size_t SizeWidth = 4; // CompactSize never needs more
constexpr size_t NameWidth = LineWidth - MarkWidth - SizeWidth - 2;

constexpr uint8_t PaperBlack = 0x10;
constexpr uint8_t InkBlack = 0x00;
constexpr uint8_t InkRed = 0x01;
constexpr uint8_t InkBlue = 0x04;
constexpr uint8_t InkMagenta = 0x05;
constexpr uint8_t InkWhite = 0x07;

struct SelectorStateRecord {
    std::string Folder; // absolute; empty until the selector is first opened
    std::string LastChosen;
    bool OnlyWanted;
};
SelectorStateRecord Selector;

std::string CurrentFolder() {
    char here[PATH_MAX];
    return getcwd(here, sizeof here) ? std::string(here) : std::string("/");
}

std::string Joined(const std::string& folder, const std::string& name) {
    return folder == "/" ? "/" + name : folder + "/" + name;
}

// The folder a name of it leads to, with links and ".." resolved; empty when there is none.
std::string Resolved(const std::string& folder, const std::string& name) {
    char resolved[PATH_MAX];
    return realpath(Joined(folder, name).c_str(), resolved) ? std::string(resolved) : std::string();
}

char Upper(char c) {
    return c >= 'a' && c <= 'z' ? static_cast<char>(c - 32) : c;
}

char Lower(char c) {
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c + 32) : c;
}

// Ignoring case as strcasecmp does (so "_" comes before the letters); equal names by bytes.
bool NameBefore(const std::string& a, const std::string& b) {
    const size_t n = std::min(a.size(), b.size());
    for (size_t i = 0; i < n; ++i)
        if (Lower(a[i]) != Lower(b[i]))
            return static_cast<unsigned char>(Lower(a[i])) < static_cast<unsigned char>(Lower(b[i]));
    return a.size() != b.size() ? a.size() < b.size() : a < b;
}

FolderEntry MakeEntry(const std::string& folder, const std::string& name) {
    FolderEntry entry{name, false, FileKind::Other, 0};
    const std::string path = Joined(folder, name);
    struct stat info {};
    if (stat(path.c_str(), &info) != 0) return entry;
    entry.Folder = S_ISDIR(info.st_mode);
    if (!S_ISREG(info.st_mode)) return entry;
    entry.Size = static_cast<uint64_t>(info.st_size);
    entry.Kind = MenuMedia.KindOf(path.c_str());
    return entry;
}

const char* MarkOf(const FolderEntry& entry) {
    if (entry.Folder) return "dir";
    switch (entry.Kind) {
    case FileKind::Tape: return "tap";
    case FileKind::LevelTape: return "sig";
    case FileKind::Recording: return "rec";
    case FileKind::Disk: return "dsk";
    case FileKind::Snapshot: return "sav";
    case FileKind::Rom: return "rom";
    case FileKind::Other: break;
    }
    return "";
}

uint8_t InkOf(const FolderEntry& entry) {
    if (entry.Folder) return InkBlue;
    switch (entry.Kind) {
    case FileKind::Tape:
    case FileKind::LevelTape:
    case FileKind::Recording: return InkRed;
    case FileKind::Disk: return InkMagenta;
    default: return InkBlack;
    }
}

// What Space narrows the list to, for the help line.
const char* WantedWord(unsigned wanted) {
    if (wanted == DiskFiles) return "disks";
    if (wanted == TapeFiles) return "tapes";
    if (wanted == KindBit(FileKind::Snapshot)) return "snapshots";
    return "media";
}

// Restores MenuActive however the selector is left, the unwinding of an F-key included.
struct MenuActiveOff {
    MenuActiveOff() { MenuActive = false; }
    ~MenuActiveOff() { MenuActive = true; }
    MenuActiveOff(const MenuActiveOff&) = delete;
    MenuActiveOff& operator=(const MenuActiveOff&) = delete;
};

void PutRow(int row, int column, const std::string& text) {
    MenuSetCursor(row * MenuColumns + column);
    MenuPutLine(text.c_str());
}

struct ListView {
    const std::vector<FolderEntry>* Entries;
    std::vector<size_t> Shown; // indexes into Entries
    std::string Message;       // under the entries: why the folder cannot be read, or is empty
};

void ShowList(const ListView& view, int top, unsigned wanted) {
    MenuClear();
    MenuSetCursor(PathRow * MenuColumns);
    MenuPutChar(PaperBlack);
    MenuPutChar(InkWhite);
    MenuPutLine(PathShown(MenuVisibleText(Selector.Folder), LineWidth).c_str());
    for (int r = 0; r < ListRows; ++r) {
        const size_t i = static_cast<size_t>(top + r);
        const int row = FirstListRow + r;
        if (i < view.Shown.size()) {
            const FolderEntry& entry = (*view.Entries)[view.Shown[i]];
            MenuSetCursor(row * MenuColumns + 1);
            MenuPutChar(InkOf(entry));
            PutRow(row, 2, EntryLine(entry));
        } else if (i == view.Shown.size() && !view.Message.empty()) {
            PutRow(row, 2, view.Message);
        }
    }
    char help[64];
    std::snprintf(help, sizeof help, "Space: %s  Del: up  A-Z: jump",
                  Selector.OnlyWanted ? "all files" : (std::string("only ") + WantedWord(wanted)).c_str());
    PutRow(HelpRow, 0, help);
}

ListView MakeView(const std::vector<FolderEntry>& entries, const std::string& message, unsigned wanted) {
    ListView view{&entries, {}, message};
    for (size_t i = 0; i < entries.size(); ++i)
        if (!Selector.OnlyWanted || entries[i].Folder || (KindBit(entries[i].Kind) & wanted))
            view.Shown.push_back(i);
    if (view.Message.empty() && view.Shown.size() == 1 && entries.size() > 1)
        view.Message = std::string("(no ") + WantedWord(wanted) + " here)";
    return view;
}

// The position of the entry of that name in the view, or 0.
int PositionOf(const ListView& view, const std::string& name) {
    for (size_t i = 0; i < view.Shown.size(); ++i)
        if ((*view.Entries)[view.Shown[i]].Name == name) return static_cast<int>(i);
    return 0;
}

// The next entry after sel (going round) whose name starts with the character.
int NextStartingWith(const ListView& view, int sel, char c) {
    const int count = static_cast<int>(view.Shown.size());
    for (int step = 1; step <= count; ++step) {
        const int i = (sel + step) % count;
        const std::string& name = (*view.Entries)[view.Shown[static_cast<size_t>(i)]].Name;
        if (name != ".." && !name.empty() && Upper(name[0]) == c) return i;
    }
    return sel;
}

enum class Outcome : uint8_t { Chosen, Cancelled, Enter, Up };

struct Choice {
    Outcome What;
    std::string Name;
};

// One folder: the keys until something leaves it. start names the entry selected at first.
Choice Browse(const std::vector<FolderEntry>& entries, const std::string& message, unsigned wanted,
              const std::string& start) {
    ListView view = MakeView(entries, message, wanted);
    int sel = PositionOf(view, start);
    int top = 0;
    for (;;) {
        const int last = static_cast<int>(view.Shown.size()) - 1;
        if (sel < top) top = sel;
        if (sel >= top + ListRows) top = sel - ListRows + 1;
        ShowList(view, top, wanted);
        MenuHighlightRow(FirstListRow + sel - top);
        const MenuKey key = WaitKey();
        const FolderEntry& at = entries[view.Shown[static_cast<size_t>(sel)]];
        switch (key) {
        case MenuKey::Up:
            if (sel > 0) --sel;
            break;
        case MenuKey::Down:
            if (sel < last) ++sel;
            break;
        case MenuKey::CtrlUp:
        case MenuKey::Left:
            if (top > PageStep) {
                top -= PageStep;
                sel -= PageStep;
            } else {
                sel -= top;
                top = 0;
            }
            break;
        case MenuKey::CtrlDown:
        case MenuKey::Right:
            if (top + PageStep + ListRows - 1 < last) {
                top += PageStep;
                sel += PageStep;
            } else {
                // The selection follows the page but never passes the last entry.
                const int newTop = std::max(0, last - (ListRows - 1));
                sel = std::min(sel + newTop - top, last);
                top = newTop;
            }
            break;
        case MenuKey::Space: {
            const std::string name = at.Name;
            Selector.OnlyWanted = !Selector.OnlyWanted;
            view = MakeView(entries, message, wanted);
            sel = PositionOf(view, name);
            break;
        }
        case MenuKey::Delete: return {Outcome::Up, ""};
        case MenuKey::Escape: return {Outcome::Cancelled, ""};
        case MenuKey::Enter:
            if (at.Name == "..") return {Outcome::Up, ""};
            return {at.Folder ? Outcome::Enter : Outcome::Chosen, at.Name};
        default:
            if (const char c = KeyCharacter(key)) sel = NextStartingWith(view, sel, c);
            break;
        }
    }
}

} // namespace

std::vector<FolderEntry> ReadFolder(const std::string& folder, std::string& message) {
    message.clear();
    std::vector<FolderEntry> entries{{"..", true, FileKind::Other, 0}};
    std::vector<std::string> names;
    std::error_code error;
    fs::directory_iterator it(folder, error);
    for (; !error && it != fs::directory_iterator(); it.increment(error)) {
        std::string name = it->path().filename().string();
        if (name.empty() || name[0] == '.') continue;
        names.push_back(std::move(name));
    }
    if (error) {
        message = "This folder cannot be read: " + error.message();
        return entries;
    }
    std::vector<FolderEntry> folders, files;
    for (const std::string& n : names) {
        FolderEntry entry = MakeEntry(folder, n);
        (entry.Folder ? folders : files).push_back(std::move(entry));
    }
    const auto byName = [](const FolderEntry& a, const FolderEntry& b) { return NameBefore(a.Name, b.Name); };
    std::sort(folders.begin(), folders.end(), byName);
    std::sort(files.begin(), files.end(), byName);
    for (auto* part : {&folders, &files})
        for (FolderEntry& e : *part) entries.push_back(std::move(e));
    return entries;
}

std::string CompactSize(uint64_t size) {
    if (size < 1000) return std::to_string(size);
    static constexpr char Units[] = "KMGTPE";
    double value = static_cast<double>(size) / 1024;
    int unit = 0;
    while (value >= 999.5 && unit < 5) {
        value /= 1024;
        ++unit;
    }
    char text[16];
    if (value < 9.95)
        std::snprintf(text, sizeof text, "%.1f%c", value, Units[unit]);
    else
        std::snprintf(text, sizeof text, "%.0f%c", value, Units[unit]);
    return text;
}

std::string EntryLine(const FolderEntry& entry) {
    const std::string name = MenuFittedName(MenuVisibleText(entry.Name), NameWidth);
    std::string line = MarkOf(entry);
    line.resize(MarkWidth + 1, ' ');
    line += name;
    line.resize(MarkWidth + 1 + NameWidth + 1, ' ');
    const std::string size = entry.Folder ? std::string() : CompactSize(entry.Size);
    line += std::string(SizeWidth - std::min(SizeWidth, size.size()), ' ') + size;
    return line;
}

std::string PathShown(const std::string& path, size_t width) {
    if (path.size() <= width) return path;
    return "..." + path.substr(path.size() - (width - 3));
}

const std::string& SelectorFolder() {
    if (Selector.Folder.empty()) Selector.Folder = CurrentFolder();
    return Selector.Folder;
}

void ResetFileSelector() {
    Selector = {CurrentFolder(), "", false};
}

bool FileSelector(std::string& path, unsigned wantedKinds) {
    const MenuActiveOff selecting;
    std::string start = Selector.LastChosen;
    for (;;) {
        const std::string folder = SelectorFolder();
        std::string message;
        const std::vector<FolderEntry> entries = ReadFolder(folder, message);
        const Choice choice = Browse(entries, message, wantedKinds, start);
        start.clear();
        switch (choice.What) {
        case Outcome::Cancelled: return false;
        case Outcome::Chosen:
            Selector.LastChosen = choice.Name;
            path = Joined(folder, choice.Name);
            return true;
        case Outcome::Enter: {
            // A folder that vanished meanwhile leaves the list where it was, read again.
            const std::string inside = Resolved(folder, choice.Name);
            if (!inside.empty()) Selector.Folder = inside;
            break;
        }
        case Outcome::Up: {
            const std::string parent = Resolved(folder, "..");
            if (!parent.empty() && parent != folder) {
                start = fs::path(folder).filename().string();
                Selector.Folder = parent;
            }
            break;
        }
        }
    }
}
