#include "panel/menu.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <functional>
#include <string>
#include <vector>

#include "board/screen_cover.h"
#include "board/state_slots.h"
#include "core/machine.h"
#include "devices/ay_sound.h"
#include "devices/floppy_controller.h"
#include "devices/keyboard.h"
#include "devices/video.h"
#include "firmware_font.h"
#include "host/display.h"
#include "host/host_keys.h"
#include "host/machine_sound.h"
#include "host/quit.h"
#include "host/save_states.h"
#include "host/video_recording.h"
#include "media/disk_image.h"
#include "media/printer.h"
#include "media/settings.h"
#include "media/tape.h"
#include "panel/file_selector.h"
#include "panel/menu_keys.h"
#include "panel/menu_media.h"
#include "panel/menu_screen.h"

MenuItemId MenuItem = MenuItemId::DriveA;

namespace {

constexpr char Title[] = "    Quorvane 0.99g2 ";

// The items stand between these rows: from row 7 when they fit there, higher up when not.
constexpr int FirstItemRow = 5;
constexpr int PreferredFirstItemRow = 7;
constexpr int LastItemRow = 20;
constexpr int FirstKeyRow = 21;
constexpr int HelpRow = 27;

// Serial attributes.
constexpr uint8_t InkBlack = 0x00;
constexpr uint8_t InkRed = 0x01;
constexpr uint8_t InkWhite = 0x07;
constexpr uint8_t InkBlue = 0x04;
constexpr uint8_t StandardSet = 0x08;
constexpr uint8_t AlternateSet = 0x09;
constexpr uint8_t DoubleHeight = 0x0A;
constexpr uint8_t PaperBlack = 0x10;
constexpr uint8_t PaperGreen = 0x12;

// Speed steps of Left and Right, and their limits.
constexpr uint32_t SpeedStep = 2000;
// The last step up from here gives 1999999 cycles a frame, shown as 99.9 MHz, the most that two
// digits before the point can hold.
constexpr uint32_t FastestBeforeStep = 1997999;
// 600 bytes are one second of signal at 4800 levels a second.
constexpr long TapeBytesPerSecond = 600;

// The menu's own texts, used for every slot quorvane.ini does not give. The key labels (24 to
// 27) stand in cells of eight columns under the F-key names of rows 21 and 24, which begin in
// column 2: six characters at most keep two blank columns before the next cell, and the last
// cell, six columns to the screen's edge, holds five.
constexpr const char* DefaultTexts[MenuTextCount] = {
    "",                                         // 0
    "Emulator menu",                            // 1: the heading
    "Drive A:",                                 // 2
    "Drive B:",                                 // 3
    "Drive C:",                                 // 4
    "Drive D:",                                 // 5
    "Tape signal mode:",                        // 6
    "on",                                       // 7
    "off",                                      // 8
    "Tape file:",                               // 9
    "Tape deck:",                               // 10
    "Return: record on/off  Space: play sound", // 11
    "Playing the tape as sound...",             // 12
    "",                                         // 13
    "Time:",                                    // 14
    "Speed:",                                   // 15
    "Sound:",                                   // 16
    "",                                         // 17
    "",                                         // 18
    "",                                         // 19
    "Printer:",                                 // 20
    "on",                                       // 21
    "",                                         // 22
    "off",                                      // 23
    "Close   Sound   Video   Speed   Speed",    // 24
    "menu    on/off  on/off  x 2     reset",    // 25
    "Disk    Warm    Cold    Save    Quit",     // 26
    "boot    reset   reset   & quit",           // 27
    "Return: change  Space: new  Del: remove",  // 28
    "Return: choose a file  Space: new one",    // 29
    "Up/Down: choose an item   F1: leave",      // 30
    "Return or Space: switch on or off",        // 31
    "Return: choose a tape  Space: new tape",   // 32
    "Left/Right: slower/faster",                // 33
    "",                                         // 34
};

// Help lines the numbered slots have no number for.
constexpr char FastTapeHelp[] = "Return: choose the tape CLOAD\"\" reads";
constexpr char FastTapeMountedHelp[] = "Return: change  Del: remove";
constexpr char NoProgramsInFastModeHelp[] = "No ROM programs: signal mode plays it";
constexpr char OfferSignalMode[] = "No ROM programs: Return=signal mode";
constexpr char DiskRestartHelp[] = "Return: insert a disk, restart from it";
constexpr char NoEpromHelp[] = "Add MicrodiscEprom= to quorvane.ini";
constexpr char NoSoundPrefix[] = "No sound: ";
constexpr char StateSlotLabel[] = "State slot ";
constexpr char StateSlotHelpText[] = "Return: load   Space: save   </>: slot";
// The window's look and the paste, which only a window has.
constexpr char AspectLabel[] = "Aspect:";
constexpr char ScalingLabel[] = "Scaling:";
constexpr char ScanlinesLabel[] = "Scanlines:";
constexpr char CrtLabel[] = "CRT look:";
constexpr char PasteLabel[] = "Paste:";
constexpr char PasteValue[] = "the clipboard's text";
constexpr char LookHelp[] = "Return or Left/Right: change";
constexpr char ScanlinesHelp[] = "Left/Right: fainter/darker";
constexpr char PasteHelp[] = "Return: type it into the Oric";
constexpr int ScanlinesStep = 25;

const char* Slot(int k) {
    return MenuText(k);
}

const char* BaseName(const char* path) {
    const char* slash = std::strrchr(path, '/');
    return slash ? slash + 1 : path;
}

// Writes one row from a column; anything beyond column 39 is cut, the rest is padded.
class RowWriter {
  public:
    RowWriter(int row, int column) : end_((row + 1) * MenuColumns) {
        MenuSetCursor(row * MenuColumns + column);
    }
    ~RowWriter() {
        while (MenuCursor < end_) MenuPutChar(' ');
    }
    RowWriter(const RowWriter&) = delete;
    RowWriter& operator=(const RowWriter&) = delete;
    RowWriter& operator<<(uint8_t byte) {
        if (MenuCursor < end_) MenuPutChar(byte);
        return *this;
    }
    // A text of the menu's (its own, or of quorvane.ini): bytes below 128 as they are.
    RowWriter& operator<<(const char* text) {
        for (; *text; ++text)
            *this << static_cast<uint8_t>(static_cast<unsigned char>(*text) >= 128 ? '?' : *text);
        return *this;
    }
    // A text from outside (a name, a reason): what the screen can show of it.
    RowWriter& operator<<(const std::string& text) { return *this << MenuVisibleText(text).c_str(); }
    // A file name in the room left on the row: a longer one loses its middle, so that its end
    // (a number, an extension) stays in sight.
    RowWriter& Name(const std::string& name) {
        const auto room = static_cast<size_t>(std::max(0, end_ - MenuCursor));
        return *this << MenuFittedName(MenuVisibleText(name), room).c_str();
    }

  private:
    int end_;
};

// A line of the menu's own on the help row, in place of the help until the next key; an offer
// also has what Return does.
struct NoticeRecord {
    std::string Text;
    std::function<void()> Accept;
};
NoticeRecord Notice;

void Say(const std::string& text) {
    Notice = {text, nullptr};
}

// Fills four cells in either case, since each of the two attribute bytes takes a cell like a
// character; the text after it lines up with or without an icon.
void PutIcon(RowWriter& row, bool present, bool readOnly, uint8_t writable1, uint8_t writable2,
             uint8_t readOnly1) {
    if (!present) {
        row << "    ";
        return;
    }
    row << AlternateSet << (readOnly ? readOnly1 : writable1) << (readOnly ? uint8_t{0x21} : writable2)
        << StandardSet;
}

// 20000 cycles a frame count as 1 MHz, and digits are cut off, not rounded: 50000 gives whole 2
// and 50000 / 2000 % 10 = 5, so " 2.5 MHz".
void FormatSpeed(char (&out)[16]) {
    const uint32_t cycles = Settings.CyclesPerFrame;
    const uint32_t whole = cycles / 20000;
    const char tens = whole < 10 ? ' ' : static_cast<char>('0' + (whole / 10) % 10);
    std::snprintf(out, sizeof out, "%c%c.%c MHz", tens, static_cast<char>('0' + whole % 10),
                  static_cast<char>('0' + (cycles / SpeedStep) % 10));
}

// Position 45000 is 75 seconds, shown as 01'15". Minutes wrap to 00 after 99, which keeps the
// width fixed, and a negative position counts as 0.
void FormatTapeTime(char (&out)[16]) {
    const long position = TapePosition();
    const long seconds = (position < 0 ? 0 : position) / TapeBytesPerSecond;
    std::snprintf(out, sizeof out, "%02ld'%02ld\"", (seconds / 60) % 100, seconds % 60);
}

// What the mounted tape holds, read again only when another tape (or another length) is there.
FileKind MountedTapeKind() {
    static std::string name;
    static long length = -1;
    static FileKind kind = FileKind::Other;
    if (!MountedTape.File) return FileKind::Other;
    if (name != MountedTape.Name || length != TapeLength()) {
        name = MountedTape.Name;
        length = TapeLength();
        kind = MenuMedia.KindOf(MountedTape.Name);
    }
    return kind;
}

// Whether a disk can be inserted on a machine without a controller: the settings name the
// Microdisc's or the Jasmin's EPROM, for the machine to restart on.
bool DiskEpromNamed() {
    return Settings.MicrodiscEprom[0] || Settings.JasminEprom[0];
}

// ---- the items ----------------------------------------------------------------------------

// Without a controller, drive A is offered all the same: a disk inserted there restarts the
// machine on the disk's own controller.
bool DriveShown(int drive) {
    if (Settings.DiskControllerPresent) return Settings.Drive[drive];
    return drive == 0;
}

void DrawDrive(RowWriter& row, int drive) {
    const DriveSlotRecord& slot = DriveSlots[drive];
    PutIcon(row, slot.Name[0] != '\0', slot.ReadOnly, 0x20, 0x20, 0x20);
    (row << Slot(2 + drive) << InkRed).Name(BaseName(slot.Name));
}

std::string DriveHelp(int drive) {
    if (!Settings.DiskControllerPresent) return DiskEpromNamed() ? DiskRestartHelp : NoEpromHelp;
    return Slot(DriveSlots[drive].Name[0] ? 28 : 29);
}

void ChooseDisk(int drive) {
    std::string path, line;
    if (!FileSelector(path, DiskFiles)) return;
    switch (MenuMedia.ChooseDisk(path.c_str(), drive, line)) {
    case DiskChoice::Inserted: break;
    case DiskChoice::Restarting: MenuAbort = true; break; // the menu closes, the disk boots
    case DiskChoice::Refused: Say(line); break;
    }
}

void DriveKey(MenuKey key, int drive) {
    if (!Settings.DiskControllerPresent) {
        if (key == MenuKey::Enter && DiskEpromNamed()) ChooseDisk(drive);
        return;
    }
    switch (key) {
    case MenuKey::Enter: ChooseDisk(drive); break;
    case MenuKey::Space: NewDiskImage(drive); break;
    case MenuKey::Delete: CloseDiskImage(drive); break;
    case MenuKey::Left: ProtectDiskImage(drive); break;
    case MenuKey::Right: UnprotectDiskImage(drive); break;
    default: break;
    }
}

bool Always(int) {
    return true;
}

bool InSignalMode(int) {
    return TapeSignalMode;
}

bool PrinterFitted(int) {
    return Settings.Printer;
}

bool Toggles(MenuKey key) {
    return key == MenuKey::Enter || key == MenuKey::Space || key == MenuKey::Delete || key == MenuKey::Escape;
}

void DrawTapeMode(RowWriter& row, int) {
    row << Slot(6) << InkRed << Slot(TapeSignalMode ? 7 : 8);
}

std::string SwitchHelp(int) {
    return Slot(31);
}

void TapeModeKey(MenuKey key, int) {
    if (Toggles(key)) SetTapeSignalMode(!TapeSignalMode);
}

void DrawTapeFile(RowWriter& row, int) {
    PutIcon(row, MountedTape.File != nullptr, MountedTape.ReadOnly, 0x23, 0x24, 0x22);
    (row << Slot(9) << InkRed).Name(BaseName(MountedTape.Name));
}

std::string TapeFileHelp(int) {
    const bool mounted = MountedTape.File != nullptr;
    const FileKind kind = MountedTapeKind();
    if (TapeSignalMode) return Slot(mounted ? 28 : 32);
    // Fast mode loads a recording's programs; one without any plays in signal mode only.
    const bool recording = kind == FileKind::LevelTape || kind == FileKind::Recording;
    if (recording && MountedTapePrograms().empty()) return NoProgramsInFastModeHelp;
    return mounted ? FastTapeMountedHelp : FastTapeHelp;
}

// Mounts the recording in signal mode, when the user accepts the switch.
void OfferSignalModeFor(const std::string& path) {
    Notice = {OfferSignalMode, [path] {
                  SetTapeSignalMode(true);
                  std::string line;
                  if (MenuMedia.ChooseTape(path.c_str(), line) != TapeChoice::Mounted) Say(line);
              }};
}

void ChooseTape() {
    std::string path, line;
    if (!FileSelector(path, TapeFiles)) return;
    switch (MenuMedia.ChooseTape(path.c_str(), line)) {
    case TapeChoice::Mounted: break;
    case TapeChoice::NeedsSignalMode: OfferSignalModeFor(path); break;
    case TapeChoice::Refused: Say(line); break;
    }
}

void TapeFileKey(MenuKey key, int) {
    switch (key) {
    case MenuKey::Enter: ChooseTape(); break;
    case MenuKey::Space:
        // A fast-mode save writes the file its program names: only a signal has a new tape.
        if (TapeSignalMode) NewTape();
        break;
    case MenuKey::Delete: MenuMedia.EjectTape(); break;
    case MenuKey::Left:
        if (TapeSignalMode) ProtectTape();
        break;
    case MenuKey::Right:
        if (TapeSignalMode) UnprotectTape();
        break;
    default: break;
    }
}

void DrawTapeDeck(RowWriter& row, int) {
    char time[16];
    FormatTapeTime(time);
    row << Slot(10) << InkBlack << AlternateSet << uint8_t{0x26} << uint8_t{0x27} << InkRed
        << uint8_t{TapeRecording ? uint8_t{0x2B} : uint8_t{0x2C}} << InkBlack << uint8_t{0x2A}
        << uint8_t{0x29} << AlternateSet << uint8_t{0x28} << uint8_t{0x29} << StandardSet << Slot(14)
        << InkRed << time;
}

std::string TapeDeckHelp(int) {
    return Slot(TapeSoundPlaying ? 12 : 11);
}

// A second of signal back or on, within the tape.
void WindTape(bool forward) {
    if (!MountedTape.File) return;
    const long position = TapePosition();
    if (!forward) {
        MoveTape(position > TapeBytesPerSecond ? position - TapeBytesPerSecond : 0);
        return;
    }
    const long end = TapeLength();
    MoveTape(position + TapeBytesPerSecond < end ? position + TapeBytesPerSecond : end);
}

// What playing the tape as sound asks of the menu. A key poll never unwinds the tape's loop:
// a closing F-key stops the playing like a key, and the menu closes at its next key read.
bool TapeSoundKeyDown() {
    MenuIdleStep();
    return MenuAbort || ReadMenuKey() != MenuKey::None;
}
int SelectedRow();
void TapeSoundRefresh() {
    DrawMenu();
    MenuHighlightRow(SelectedRow());
}
// The tape's stream is resampled to the sound device's rate; it plays only where sound is heard.
uint32_t TapeSoundStreamRate;
bool TapeSoundSetRate(int samplesPerSecond) {
    TapeSoundStreamRate = static_cast<uint32_t>(samplesPerSecond);
    return SoundAudible();
}
void TapeSoundWrite(const uint8_t* samples, int count) {
    SoundWriteStream(samples, static_cast<uint32_t>(count), TapeSoundStreamRate);
}

void TapeDeckKey(MenuKey key, int) {
    switch (key) {
    case MenuKey::Enter: ToggleTapeRecording(); break;
    case MenuKey::Space:
        if (!TapeRecording)
            PlayTapeSound(
                {SoundAudible, TapeSoundKeyDown, TapeSoundRefresh, TapeSoundSetRate, TapeSoundWrite});
        break;
    case MenuKey::Left: WindTape(false); break;
    case MenuKey::Right: WindTape(true); break;
    default: break;
    }
}

// An atomic store, so a thread that loads the value atomically sees the old or the new speed
// whole; relaxed order promises nothing about other data.
void SetSpeed(uint32_t cycles) {
    __atomic_store_n(&Settings.CyclesPerFrame, cycles, __ATOMIC_RELAXED);
}

void DrawSpeed(RowWriter& row, int) {
    char speed[16];
    FormatSpeed(speed);
    row << Slot(15) << InkRed << speed;
}

std::string SpeedHelp(int) {
    return Slot(33);
}

void SpeedKey(MenuKey key, int) {
    if (key == MenuKey::Left && Settings.CyclesPerFrame > SpeedStep)
        SetSpeed(Settings.CyclesPerFrame - SpeedStep);
    if (key == MenuKey::Right && Settings.CyclesPerFrame <= FastestBeforeStep)
        SetSpeed(Settings.CyclesPerFrame + SpeedStep);
}

void DrawSound(RowWriter& row, int) {
    row << Slot(16) << InkRed << Slot(SoundAudible() ? 7 : 8);
}

// Without a device the switch cannot go on: the line says why, in SDL's words.
std::string SoundHelp(int) {
    std::string problem = SoundDeviceProblem();
    if (problem.empty()) return Slot(31);
    // SDL's reasons nest ("ALSA: Couldn't open audio device: No such file or directory"): a
    // long one keeps its first and last parts. It keeps the row to itself when the prefix and
    // it do not fit together.
    const size_t first = problem.find(": "), last = problem.rfind(": ");
    if (problem.size() > MenuColumns && first != last) problem.erase(first, last - first);
    const std::string line = NoSoundPrefix + problem;
    return line.size() <= MenuColumns ? line : problem;
}

void SoundKey(MenuKey key, int) {
    if (Toggles(key)) SoundToggle();
}

void DrawPrinter(RowWriter& row, int) {
    row << Slot(20) << InkRed << Slot(PrinterActive ? 21 : 23);
}

void PrinterKey(MenuKey key, int) {
    if (Toggles(key)) SwitchPrinter(!PrinterActive);
}

// The save-state slots, as Insert and Home use them: Left/Right choose the slot (the one the keys
// use afterwards), Return loads it and Space saves into it, once the menu has closed and the
// machine stands as it was before the menu.
void DrawStateSlot(RowWriter& row, int) {
    const int slot = ChosenStateSlot();
    std::time_t when;
    char saved[32] = "empty";
    if (StateSlotSaved(slot, &when))
        std::strftime(saved, sizeof saved, "%Y-%m-%d %H:%M", std::localtime(&when));
    row << StateSlotLabel << static_cast<char>('0' + slot) << ": " << InkRed << saved;
}

std::string StateSlotHelp(int) {
    return StateSlotHelpText;
}

void StateSlotKey(MenuKey key, int) {
    const int slot = ChosenStateSlot();
    switch (key) {
    case MenuKey::Left: ChooseStateSlot(slot == 1 ? StateSlotCount : slot - 1); break;
    case MenuKey::Right: ChooseStateSlot(slot % StateSlotCount + 1); break;
    case MenuKey::Enter:
        if (!StateSlotSaved(slot)) {
            Say(std::string(StateSlotLabel) + static_cast<char>('0' + slot) + " is empty");
            break;
        }
        RequestStateLoad(slot);
        MenuAbort = true;
        break;
    case MenuKey::Space:
        RequestStateSave(slot);
        MenuAbort = true;
        break;
    default: break;
    }
}

bool WindowLook(int) {
    return DisplayHasLook();
}

bool ClipboardThere(int) {
    return DisplayCanPaste();
}

bool Changes(MenuKey key) {
    return Toggles(key) || key == MenuKey::Left || key == MenuKey::Right;
}

void DrawAspect(RowWriter& row, int) {
    row << AspectLabel << InkRed
        << (DisplaySettings.Look.Aspect == PixelAspect::Television ? "4:3 (TV)" : "square");
}

void AspectKey(MenuKey key, int) {
    if (!Changes(key)) return;
    PictureLook look = DisplaySettings.Look;
    look.Aspect = look.Aspect == PixelAspect::Television ? PixelAspect::Square : PixelAspect::Television;
    DisplaySetLook(look);
}

void DrawScaling(RowWriter& row, int) {
    row << ScalingLabel << InkRed << (DisplaySettings.Look.IntegerScale ? "whole" : "fill");
}

void ScalingKey(MenuKey key, int) {
    if (!Changes(key)) return;
    PictureLook look = DisplaySettings.Look;
    look.IntegerScale = !look.IntegerScale;
    DisplaySetLook(look);
}

void DrawScanlines(RowWriter& row, int) {
    char value[8];
    std::snprintf(value, sizeof value, "%d%%", DisplaySettings.Look.Scanlines);
    row << ScanlinesLabel << InkRed << (DisplaySettings.Look.Scanlines == 0 ? Slot(8) : value);
}

std::string ScanlinesHelpLine(int) {
    return ScanlinesHelp;
}

// Left and Right step by a quarter (from a value of quorvane.ini's, to the next quarter);
// Return goes round off, 25 %, 50 %, 75 %, 100 %.
void ScanlinesKey(MenuKey key, int) {
    PictureLook look = DisplaySettings.Look;
    const int now = look.Scanlines;
    if (key == MenuKey::Left)
        look.Scanlines = std::max(0, (now - 1) / ScanlinesStep * ScanlinesStep);
    else if (key == MenuKey::Right)
        look.Scanlines = std::min(100, (now / ScanlinesStep + 1) * ScanlinesStep);
    else if (Toggles(key))
        look.Scanlines = now >= 100 ? 0 : (now / ScanlinesStep + 1) * ScanlinesStep;
    else
        return;
    DisplaySetLook(look);
}

void DrawCrt(RowWriter& row, int) {
    row << CrtLabel << InkRed << Slot(DisplaySettings.Look.Crt ? 7 : 8);
}

void CrtKey(MenuKey key, int) {
    if (!Changes(key)) return;
    PictureLook look = DisplaySettings.Look;
    look.Crt = !look.Crt;
    DisplaySetLook(look);
}

std::string LookHelpLine(int) {
    return LookHelp;
}

void DrawPaste(RowWriter& row, int) {
    row << PasteLabel << InkRed << PasteValue;
}

std::string PasteHelpLine(int) {
    return PasteHelp;
}

// The typing starts once the menu has closed and the machine runs again.
void PasteKey(MenuKey key, int) {
    if (key != MenuKey::Enter) return;
    DisplayPasteClipboard();
    MenuAbort = true;
}

enum Group : int { Drives, Tape, Speed, Sound, States, Printing, Picture, Typing };

struct ItemRecord {
    MenuItemId Id;
    int Group;
    int Argument; // the drive of a drive's row
    bool (*Shown)(int argument);
    void (*Draw)(RowWriter& row, int argument); // from column 2
    std::string (*Help)(int argument);
    void (*Key)(MenuKey key, int argument); // every key but Up and Down
};

// The rows of the menu, top to bottom. With every item of the Oric menu shown they stand where
// it always had them: the drives on rows 7 to 10, the tape on 12 to 14, the speed on 16, the
// sound on 18 and the printer on 20. A window adds its look and the paste below them.
const ItemRecord Items[] = {
    {MenuItemId::DriveA, Drives, 0, DriveShown, DrawDrive, DriveHelp, DriveKey},
    {MenuItemId::DriveB, Drives, 1, DriveShown, DrawDrive, DriveHelp, DriveKey},
    {MenuItemId::DriveC, Drives, 2, DriveShown, DrawDrive, DriveHelp, DriveKey},
    {MenuItemId::DriveD, Drives, 3, DriveShown, DrawDrive, DriveHelp, DriveKey},
    {MenuItemId::TapeMode, Tape, 0, Always, DrawTapeMode, SwitchHelp, TapeModeKey},
    {MenuItemId::TapeFile, Tape, 0, Always, DrawTapeFile, TapeFileHelp, TapeFileKey},
    {MenuItemId::TapeDeck, Tape, 0, InSignalMode, DrawTapeDeck, TapeDeckHelp, TapeDeckKey},
    {MenuItemId::Speed, Speed, 0, Always, DrawSpeed, SpeedHelp, SpeedKey},
    {MenuItemId::Sound, Sound, 0, Always, DrawSound, SoundHelp, SoundKey},
    {MenuItemId::StateSlot, States, 0, Always, DrawStateSlot, StateSlotHelp, StateSlotKey},
    {MenuItemId::Printer, Printing, 0, PrinterFitted, DrawPrinter, SwitchHelp, PrinterKey},
    {MenuItemId::Aspect, Picture, 0, WindowLook, DrawAspect, LookHelpLine, AspectKey},
    {MenuItemId::Scaling, Picture, 0, WindowLook, DrawScaling, LookHelpLine, ScalingKey},
    {MenuItemId::Scanlines, Picture, 0, WindowLook, DrawScanlines, ScanlinesHelpLine, ScanlinesKey},
    {MenuItemId::Crt, Picture, 0, WindowLook, DrawCrt, LookHelpLine, CrtKey},
    {MenuItemId::Paste, Typing, 0, ClipboardThere, DrawPaste, PasteHelpLine, PasteKey},
};

struct PlacedItem {
    const ItemRecord* Item;
    int Row;
};

bool IsShown(const ItemRecord& item) {
    return item.Shown(item.Argument);
}

// The selected item, or the nearest one shown after it (before it when none is after).
const ItemRecord& Selected() {
    const ItemRecord* before = nullptr;
    for (const ItemRecord& item : Items) {
        if (!IsShown(item)) continue;
        if (item.Id >= MenuItem) return item;
        before = &item;
    }
    return *before; // the tape mode is always shown
}

// Where the items shown stand. They keep a blank row between groups while the rows from 5 to
// 20 hold them so; with more items than rows the list scrolls to keep the selected one in view.
std::vector<PlacedItem> Layout() {
    std::vector<const ItemRecord*> shown;
    for (const ItemRecord& item : Items)
        if (IsShown(item)) shown.push_back(&item);
    int gaps = 0;
    for (size_t i = 1; i < shown.size(); ++i) gaps += shown[i]->Group != shown[i - 1]->Group;
    const int room = LastItemRow - FirstItemRow + 1;
    const int count = static_cast<int>(shown.size());
    const bool withGaps = count + gaps <= room;
    const int needed = count + (withGaps ? gaps : 0);
    int row = std::max(FirstItemRow, std::min(PreferredFirstItemRow, LastItemRow + 1 - needed));
    size_t first = 0;
    if (needed > room) {
        const MenuItemId selected = Selected().Id;
        size_t at = 0;
        while (at < shown.size() && shown[at]->Id != selected) ++at;
        first = at >= static_cast<size_t>(room) ? at - static_cast<size_t>(room) + 1 : 0;
    }
    std::vector<PlacedItem> placed;
    for (size_t i = first; i < shown.size() && row <= LastItemRow; ++i) {
        if (withGaps && i > first && shown[i]->Group != shown[i - 1]->Group) ++row;
        placed.push_back({shown[i], row++});
    }
    return placed;
}

// The item before or after the selected one among those shown.
void MoveSelection(int step) {
    std::vector<const ItemRecord*> shown;
    for (const ItemRecord& item : Items)
        if (IsShown(item)) shown.push_back(&item);
    const MenuItemId selected = Selected().Id;
    for (size_t i = 0; i < shown.size(); ++i) {
        if (shown[i]->Id != selected) continue;
        const auto next = static_cast<long>(i) + step;
        if (next >= 0 && next < static_cast<long>(shown.size()))
            MenuItem = shown[static_cast<size_t>(next)]->Id;
        else
            MenuItem = selected;
        return;
    }
}

// The F-key names over their labels; a key that does nothing on this machine shows neither.
void DrawKeys() {
    for (int row = FirstKeyRow; row <= FirstKeyRow + 5; ++row)
        MemoryImage[MenuScreenAddress + row * MenuColumns] = PaperGreen;
    {
        RowWriter row(FirstKeyRow, 1);
        row << InkBlue << "F1      F2      F3      F4      F5";
    }
    for (int r : {22, 23}) {
        RowWriter row(r, 2);
        row << Slot(24 + r - 22);
    }
    {
        RowWriter row(24, 1);
        row << InkBlue << "F6      F7      F8      F9      F10";
    }
    for (int r : {25, 26}) {
        RowWriter row(r, 2);
        row << Slot(26 + r - 25);
    }
    // F3 records a video where the host has the encoders (not in the browser's page); F6 boots
    // the Jasmin's disk. Elsewhere their cells stay blank.
    auto blankCell = [](int firstRow, int column) {
        for (int row = firstRow; row <= firstRow + 2; ++row)
            std::memset(MemoryImage + MenuScreenAddress + row * MenuColumns + column, ' ', 8);
    };
    if (!VideoRecordingPossible()) blankCell(FirstKeyRow, 18);
    if (!Settings.Jasmin) blankCell(24, 2);
}

} // namespace

namespace {

// The icons of the alternate set, codes 0x20 to 0x2C (0x25 is unused), rows bit 5 leftmost.
constexpr uint8_t Icons[13][8] = {
    {0x3F, 0x3F, 0x3F, 0x3F, 0x3F, 0x3F, 0x3F, 0x00}, // 0x20 full block
    {0x3F, 0x01, 0x01, 0x01, 0x01, 0x01, 0x3F, 0x00}, // 0x21 block open to the left
    {0x3F, 0x20, 0x30, 0x30, 0x30, 0x20, 0x3F, 0x00}, // 0x22 cassette, left half, empty
    {0x3F, 0x20, 0x3F, 0x3F, 0x3F, 0x20, 0x3F, 0x00}, // 0x23 cassette, left half, full
    {0x3F, 0x01, 0x3D, 0x3D, 0x3D, 0x01, 0x3F, 0x00}, // 0x24 cassette, right half, full
    {0, 0, 0, 0, 0, 0, 0, 0},                         // 0x25
    {0x01, 0x03, 0x07, 0x0F, 0x07, 0x03, 0x01, 0x00}, // 0x26 rewind, left
    {0x04, 0x0C, 0x1C, 0x3C, 0x1C, 0x0C, 0x04, 0x00}, // 0x27 rewind, right
    {0x08, 0x0C, 0x0E, 0x0F, 0x0E, 0x0C, 0x08, 0x00}, // 0x28 forward, left
    {0x20, 0x30, 0x38, 0x3C, 0x38, 0x30, 0x20, 0x00}, // 0x29 forward, right
    {0x02, 0x02, 0x02, 0x02, 0x02, 0x02, 0x02, 0x00}, // 0x2A bar
    {0x0C, 0x1E, 0x3F, 0x3F, 0x3F, 0x1E, 0x0C, 0x00}, // 0x2B filled circle: recording
    {0x0C, 0x12, 0x21, 0x21, 0x21, 0x12, 0x0C, 0x00}, // 0x2C hollow circle: not recording
};
constexpr int FirstIcon = 0x20;
constexpr int LastAlternateCode = 111; // from 112 on the alternate set lies under the screen

// True while Saved holds the machine's state. MenuActive differs: it is also false while the file
// selector runs, when the menu is still open.
bool Open;

// Writes straight into the machine's memory, so SaveMachine has to run first. A glyph is eight
// bytes at its set's base plus 8 times its code.
void LoadMenuFont() {
    for (int code = FirmwareFontFirstCode; code < FirmwareFontFirstCode + FirmwareFontGlyphCount; ++code)
        std::memcpy(MemoryImage + 0xB400 + 8 * code, FirmwareFont[code - FirmwareFontFirstCode], 8);
    // The last glyph, code 111, ends at 0xB800 + 8 * 111 + 7 = 0xBB7F, just below the screen.
    // Codes 0x20 to 0x2C take the icons, and from 0x2D on the firmware's characters are used.
    for (int code = FirstIcon; code <= LastAlternateCode; ++code) {
        const int icon = code - FirstIcon;
        const uint8_t* glyph = icon < static_cast<int>(std::size(Icons))
                                   ? Icons[icon]
                                   : FirmwareFont[code - FirmwareFontFirstCode];
        std::memcpy(MemoryImage + 0xB800 + 8 * code, glyph, 8);
    }
}

int SelectedRow() {
    const MenuItemId selected = Selected().Id;
    for (const PlacedItem& p : Layout())
        if (p.Item->Id == selected) return p.Row;
    return -1;
}

// One key: Up and Down move the bar, every other key is the selected item's.
void MenuKeyStep() {
    MenuItem = Selected().Id;
    DrawMenu();
    MenuHighlightRow(SelectedRow());
    const MenuKey key = WaitKey();
    // An offer takes Return; any other key puts it aside (Escape does nothing more).
    const std::function<void()> accept = Notice.Accept;
    Notice = {};
    if (accept && key == MenuKey::Enter) return accept();
    if (accept && key == MenuKey::Escape) return;
    MenuItem = Selected().Id;
    if (key == MenuKey::Up) return MoveSelection(-1);
    if (key == MenuKey::Down) return MoveSelection(+1);
    const ItemRecord& item = Selected();
    item.Key(key, item.Argument);
}

} // namespace

const char* DefaultMenuText(int slot) {
    return slot >= 0 && slot < MenuTextCount ? DefaultTexts[slot] : "";
}

const char* MenuText(int slot) {
    if (slot < 0 || slot >= MenuTextCount) return "";
    return Settings.MenuTextGiven[slot] ? Settings.MenuTexts[slot] : DefaultTexts[slot];
}

int MenuItemRow(MenuItemId item) {
    for (const PlacedItem& p : Layout())
        if (p.Item->Id == item) return p.Row;
    return -1;
}

void DrawMenu() {
    MenuClear();
    {
        RowWriter row(0, 0);
        row << PaperBlack << InkWhite << Title;
    }
    for (int r = 2; r <= 3; ++r) {
        RowWriter row(r, 2);
        row << DoubleHeight << Slot(1);
    }
    for (const PlacedItem& p : Layout()) {
        RowWriter row(p.Row, 2);
        p.Item->Draw(row, p.Item->Argument);
    }
    DrawKeys();
    RowWriter help(HelpRow, 0);
    if (!Notice.Text.empty()) {
        help << Notice.Text;
    } else {
        const ItemRecord& item = Selected();
        help << item.Help(item.Argument).c_str();
    }
}

void StandardMenuIdleStep() {
    if (MenuActive) {
        DrawMenu();
        MenuHighlightRow(SelectedRow());
    }
    const uint16_t raised = StandstillTick();
    // A dump or quit that does not close the menu first (the events script's, or F9 and F10
    // in the file selector, where the F-keys do not close the menu): a dump keeps the menu on
    // its screen, with the machine's own memory in the snapshot's trailer, and the resumed
    // machine opens the menu again (one that cannot be written leaves the menu as it was); a
    // quit closes the menu, and the program then ends.
    if ((raised & ReqSnapshotQuit) && !MenuAbort) {
        ClearRequest(ReqSnapshotQuit);
        SaveSnapshotAndQuit();
    }
    if (raised & ReqQuit) MenuAbort = true;
}

void RunMenu() {
    CoverScreen();
    LoadMenuFont();
    HiresMode = false;
    StandardCharset = 0xB400;
    AlternateCharset = 0xB800;
    Open = true;
    MenuActive = true;
    MenuAbort = false;
    Notice = {};
    try {
        for (;;) MenuKeyStep();
    } catch (const MenuAborted&) {
        // The return point: an F-key closed the menu.
    }
    UncoverScreen();
    MenuActive = false;
    Open = false;
    if (Settings.DiskControllerPresent) FloppyControllerResume();
}

bool MenuIsOpen() {
    return Open;
}
