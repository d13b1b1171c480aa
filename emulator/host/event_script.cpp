#include "host/event_script.h"

#include <algorithm>
#include <cctype>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <sstream>
#include <vector>

#include "core/machine.h"
#include "devices/keyboard.h"
#include "devices/telestrat_clock.h"
#include "devices/video.h"
#include "host/display.h"
#include "host/host_keys.h"
#include "host/host_timing.h"
#include "host/machine_sound.h"
#include "host/paste.h"
#include "host/save_states.h"
#include "host/video_recording.h"
#include "media/outside_file.h"
#include "media/screenshot.h"
#include "media/tape.h"
#include "media/visible_text.h"

uint32_t FrameEventCount;
uint8_t ScriptedPads[2];

namespace {

enum class Action : uint8_t {
    KeyDown,
    KeyUp,
    Request,
    Screenshot,
    Drop,
    Paste,
    Pad,
    Call,
    SaveState,
    LoadState,
    Rewind,
    Pictures
};

struct ScriptEvent {
    uint32_t frame;
    uint32_t order; // keeps the file's order among events of the same frame
    Action action;
    // Key code (0x100 set when the key comes after the 0xE0 prefix), a drop's or paste's number,
    // a slot, the steps of a rewind (up to 100000)...
    uint32_t code;
    uint16_t request;
    void (*call)();
};

constexpr uint16_t Extended = 0x100;
constexpr int HoldFrames = 3;

std::vector<ScriptEvent> Events;
std::vector<std::string> Drops;  // the files of the "drop" events
std::vector<std::string> Pastes; // the texts of the "paste" events
bool ScriptRewinds;
FrameDrawing StartingDrawing = FrameDrawing::HostPace;
SoundMaking StartingSound = SoundMaking::AsTheHostHas;
bool HasStartingClock;
std::tm StartingClock;
size_t NextEvent;

struct KeyName {
    const char* name;
    uint16_t code;
};

// The codes the window's keyboard delivers for these keys.
constexpr KeyName KeyNames[] = {
    {"F1", 59},
    {"F2", 60},
    {"F3", 61},
    {"F4", 62},
    {"F5", 63},
    {"F6", 64},
    {"F7", 65},
    {"F8", 66},
    {"F9", 67},
    {"F10", 68},
    {"F11", 87},
    {"F12", 88},
    {"PRINTSCREEN", Extended | 55},
    {"RETURN", 28},
    {"ESCAPE", 1},
    {"SPACE", 57},
    {"BACKSPACE", 14},
    {"TAB", 15},
    {"UP", 103},
    {"DOWN", 108},
    {"LEFT", 105},
    {"RIGHT", 106},
    {"PAGEUP", 104},
    {"PAGEDOWN", 109},
    {"LSHIFT", 42},
    {"RSHIFT", 54},
    {"LCTRL", 29},
    {"LALT", 56},
    {"KP0", 82},
    {"KP1", 79},
    {"KP2", 80},
    {"KP3", 81},
    {"KP4", 75},
    {"KP5", 76},
    {"KP6", 77},
    {"KP7", 71},
    {"KP8", 72},
    {"KP9", 73},
    {"KPENTER", Extended | 28},
    {"KPDIVIDE", Extended | 53},
    {"RCTRL", 97},
    {"RALT", 100},
    {"CAPSLOCK", 58},
    {"HOME", 102},
    {"END", 107},
    {"INSERT", 110},
    {"DELETE", 111},
};

constexpr char LetterRows[] = "QWERTYUIOPASDFGHJKLZXCVBNM";
constexpr uint8_t LetterCodes[] = {16, 17, 18, 19, 20, 21, 22, 23, 24, 25, 30, 31, 32,
                                   33, 34, 35, 36, 37, 38, 44, 45, 46, 47, 48, 49, 50};

uint16_t LetterCode(char c) {
    const char* p = std::find(LetterRows, LetterRows + 26, c);
    return p == LetterRows + 26 ? 0 : LetterCodes[p - LetterRows];
}

uint16_t DigitCode(char c) {
    return c == '0' ? 11 : static_cast<uint16_t>(c - '1' + 2);
}

bool LookUpKeyName(const std::string& name, uint16_t& code) {
    for (const KeyName& k : KeyNames)
        if (name == k.name) {
            code = k.code;
            return true;
        }
    if (name.size() == 1 && name[0] >= 'A' && name[0] <= 'Z') {
        code = LetterCode(name[0]);
        return true;
    }
    if (name.size() == 1 && std::isdigit(static_cast<unsigned char>(name[0]))) {
        code = DigitCode(name[0]);
        return true;
    }
    // A key code is written with a '#' ("#27"), so that "5" stays the digit key.
    if (name.size() >= 2 && name.size() <= 4 && name[0] == '#' &&
        std::all_of(name.begin() + 1, name.end(),
                    [](char c) { return std::isdigit(static_cast<unsigned char>(c)) != 0; })) {
        const long v = std::strtol(name.c_str() + 1, nullptr, 10);
        if (v < 1 || v > 255) return false;
        code = static_cast<uint16_t>(v);
        return true;
    }
    return false;
}

// The key, and whether Shift goes with it, that gives a character on the Oric's own keyboard.
// Letters need no Shift: the Oric starts with capitals locked.
bool CharacterKey(char c, uint16_t& code, bool& shift) {
    static constexpr struct {
        char plain, shifted;
        uint8_t code;
    } Symbols[] = {
        {'1', '!', 2},  {'2', '@', 3},  {'3', '#', 4},  {'4', '$', 5},   {'5', '%', 6},   {'6', '^', 7},
        {'7', '&', 8},  {'8', '*', 9},  {'9', '(', 10}, {'0', ')', 11},  {'-', 0, 12},    {'=', '+', 13},
        {'[', '{', 26}, {']', '}', 27}, {';', ':', 39}, {'\'', '"', 40}, {'\\', '|', 43}, {',', '<', 51},
        {'.', '>', 52}, {'/', '?', 53}, {' ', 0, 57},   {'\n', 0, 28},
    };
    shift = false;
    if (std::isalpha(static_cast<unsigned char>(c))) {
        code = LetterCode(static_cast<char>(std::toupper(static_cast<unsigned char>(c))));
        return true;
    }
    for (const auto& s : Symbols) {
        if (c == s.plain) {
            code = s.code;
            return true;
        }
        if (s.shifted && c == s.shifted) {
            code = s.code;
            shift = true;
            return true;
        }
    }
    return false;
}

void Add(uint32_t frame, Action action, uint32_t code, uint16_t request = 0, void (*call)() = nullptr) {
    Events.push_back({frame, static_cast<uint32_t>(Events.size()), action, code, request, call});
}

// The tape operations the menu offers, for scripted runs: "N tape signal" and so on.
struct TapeCommand {
    const char* name;
    void (*call)();
};
constexpr TapeCommand TapeCommands[] = {
    {"signal", [] { SetTapeSignalMode(true); }},
    {"fast", [] { SetTapeSignalMode(false); }},
    {"record", [] { ToggleTapeRecording(); }},
    {"new", [] { NewTape(); }},
    {"rewind", [] { MoveTape(0); }},
};

// A shifted key goes down a frame after SHIFT and up a frame before it: the ROM's keyboard scan
// can straddle the frame's end, and a scan that sees SHIFT in one half and the key in the other
// takes "(" for "9".
void AddTap(uint32_t frame, uint16_t code, bool shift) {
    if (shift) Add(frame++, Action::KeyDown, 42);
    Add(frame, Action::KeyDown, code);
    Add(frame + HoldFrames, Action::KeyUp, code);
    if (shift) Add(frame + HoldFrames + 1, Action::KeyUp, 42);
}

// Unescapes "\n" to Return and "\\" to a backslash; other characters stand for themselves.
bool Unescape(const std::string& in, std::string& out) {
    for (size_t i = 0; i < in.size(); ++i) {
        if (in[i] != '\\') {
            out += in[i];
            continue;
        }
        if (i + 1 == in.size()) return false;
        const char next = in[++i];
        if (next == 'n')
            out += '\n';
        else if (next == '\\')
            out += '\\';
        else
            return false;
    }
    return true;
}

// Text of the file in a message: in quotes, control characters shown, a long word cut.
std::string Quoted(const std::string& text) {
    std::string quoted(1, '"');
    quoted += Visible(text.c_str()).Text;
    quoted += '"';
    return quoted;
}

// The taps that type text from frame on, after its escapes; false with the reason, and nothing
// added, when a character has no Oric key. end receives the frame after the last release.
bool AddTyping(uint32_t frame, const std::string& escaped, std::string& reason, uint32_t* end = nullptr) {
    std::string text;
    if (!Unescape(escaped, text)) {
        reason = "bad escape in text (only \\n and \\\\ are known)";
        return false;
    }
    for (char c : text) {
        uint16_t code;
        bool shift;
        if (!CharacterKey(c, code, shift)) {
            reason = "no Oric key types the character " + Quoted(std::string(1, c));
            return false;
        }
    }
    uint32_t at = frame;
    for (char c : text) {
        uint16_t code = 0;
        bool shift = false;
        CharacterKey(c, code, shift);
        AddTap(at, code, shift);
        at += 2 * HoldFrames;
    }
    if (end) *end = at;
    return true;
}

// The whole of a regular file of at most MaxEventScriptSize bytes, also when it grows while it
// is read.
bool ReadWholeFile(const char* path, std::string& text, std::string& reason) {
    OutsideRefusal refusal;
    if (ReadOutsideFile(path, MaxEventScriptSize, text, &refusal)) return true;
    reason = std::string(Visible(path).Text) + " " + OutsideRefusalText(refusal);
    if (refusal == OutsideRefusal::TooLarge)
        reason += " (more than " + std::to_string(MaxEventScriptSize) + " bytes)";
    return false;
}

// "1999-12-31 23:59:58" (a real date, seconds 0 to 59) into a broken-down time with its day of
// the week; false for anything else.
bool ParseClockDate(const std::string& dayText, const std::string& timeText, std::tm& date) {
    const auto digits = [](const std::string& t, size_t at, size_t n, int& value) {
        value = 0;
        for (size_t i = at; i < at + n; ++i) {
            if (i >= t.size() || !std::isdigit(static_cast<unsigned char>(t[i]))) return false;
            value = value * 10 + (t[i] - '0');
        }
        return true;
    };
    int year, month, day, hours, minutes, seconds;
    if (dayText.size() != 10 || dayText[4] != '-' || dayText[7] != '-' || timeText.size() != 8 ||
        timeText[2] != ':' || timeText[5] != ':' || !digits(dayText, 0, 4, year) ||
        !digits(dayText, 5, 2, month) || !digits(dayText, 8, 2, day) || !digits(timeText, 0, 2, hours) ||
        !digits(timeText, 3, 2, minutes) || !digits(timeText, 6, 2, seconds) || hours > 23 || minutes > 59 ||
        seconds > 59)
        return false;
    const std::chrono::year_month_day ymd{std::chrono::year{year},
                                          std::chrono::month{static_cast<unsigned>(month)},
                                          std::chrono::day{static_cast<unsigned>(day)}};
    if (!ymd.ok()) return false;
    date = std::tm{};
    date.tm_year = year - 1900;
    date.tm_mon = month - 1;
    date.tm_mday = day;
    date.tm_hour = hours;
    date.tm_min = minutes;
    date.tm_sec = seconds;
    date.tm_wday = static_cast<int>(std::chrono::weekday{std::chrono::sys_days{ymd}}.c_encoding());
    return true;
}

bool ReadPasteFile(const std::string& path, std::string& text, std::string& reason) {
    if (!ReadWholeFile(path.c_str(), text, reason)) {
        reason = "paste: " + reason;
        return false;
    }
    return true;
}

bool ParseLine(const std::string& raw, std::string& reason) {
    std::string line = raw;
    if (!line.empty() && line.back() == '\r') line.pop_back();
    std::istringstream in(line);
    std::string frameText, verb;
    if (!(in >> frameText)) return true; // blank line
    if (frameText[0] == '#') return true;
    if (!std::all_of(frameText.begin(), frameText.end(),
                     [](char c) { return std::isdigit(static_cast<unsigned char>(c)) != 0; }) ||
        frameText.size() > 9) {
        reason = "expected a frame number, found " + Quoted(frameText);
        return false;
    }
    const uint32_t frame = static_cast<uint32_t>(std::strtoul(frameText.c_str(), nullptr, 10));
    if (frame == 0) {
        reason = "frames count from 1";
        return false;
    }
    if (!(in >> verb)) {
        reason = "missing action after the frame number";
        return false;
    }
    if (verb == "type") {
        std::string rest;
        std::getline(in, rest);
        if (!rest.empty() && rest[0] == ' ') rest.erase(0, 1);
        return AddTyping(frame, rest, reason);
    }
    if (verb == "pad") {
        // "pad 1 LEFT down": a game controller of the events file, the first or second player's.
        std::string player, button, direction, extra;
        if (!(in >> player) || (player != "1" && player != "2")) {
            reason = "expected the pad 1 or 2 after \"pad\"";
            return false;
        }
        uint8_t bit = 0;
        in >> button;
        for (const PadButtonName& b : PadButtons)
            if (button == b.Name) bit = b.Bit;
        if (bit == 0) {
            reason = "unknown pad button " + Quoted(button) + " (LEFT, RIGHT, UP, DOWN or FIRE)";
            return false;
        }
        if (!(in >> direction) || (direction != "down" && direction != "up")) {
            reason = "expected \"down\" or \"up\" after the pad button";
            return false;
        }
        if (in >> extra) {
            reason = "unexpected " + Quoted(extra) + " at the end of the line";
            return false;
        }
        const uint16_t player2 = player == "2" ? 0x100 : 0;
        Add(frame, Action::Pad, static_cast<uint16_t>(player2 | bit), direction == "down");
        return true;
    }
    if (verb == "paste") {
        std::string path;
        std::getline(in, path);
        const size_t start = path.find_first_not_of(' ');
        if (start == std::string::npos) {
            reason = "missing file name after \"paste\"";
            return false;
        }
        std::string text;
        if (!ReadPasteFile(path.substr(start), text, reason)) return false;
        Pastes.push_back(std::move(text));
        Add(frame, Action::Paste, static_cast<uint32_t>(Pastes.size() - 1));
        return true;
    }
    if (verb == "drop") {
        std::string path;
        std::getline(in, path);
        const size_t start = path.find_first_not_of(' ');
        if (start == std::string::npos) {
            reason = "missing file name after \"drop\"";
            return false;
        }
        Drops.push_back(path.substr(start));
        Add(frame, Action::Drop, static_cast<uint32_t>(Drops.size() - 1));
        return true;
    }
    std::string extra;
    if (verb == "save-state" || verb == "load-state" || verb == "rewind") {
        std::string number;
        const bool rewind = verb == "rewind";
        const long low = 1, high = rewind ? 100000 : StateSlotCount;
        long n = 0;
        if (!(in >> number) || number.size() > 6 ||
            !std::all_of(number.begin(), number.end(),
                         [](char c) { return std::isdigit(static_cast<unsigned char>(c)) != 0; }) ||
            (n = std::strtol(number.c_str(), nullptr, 10)) < low || n > high) {
            reason = rewind ? "expected the steps back after \"rewind\" (1 to 100000)"
                            : "expected a slot number from 1 to " + std::to_string(StateSlotCount) +
                                  " after " + Quoted(verb);
            return false;
        }
        if (in >> extra) {
            reason = "unexpected " + Quoted(extra) + " at the end of the line";
            return false;
        }
        Add(frame,
            rewind                 ? Action::Rewind
            : verb == "save-state" ? Action::SaveState
                                   : Action::LoadState,
            static_cast<uint32_t>(n));
        if (rewind) ScriptRewinds = true;
        return true;
    }
    if (verb == "sound") {
        std::string how;
        in >> how;
        if (how != "on" && how != "off") {
            reason = "expected \"on\" or \"off\" after \"sound\"";
            return false;
        }
        if (in >> extra) {
            reason = "unexpected " + Quoted(extra) + " at the end of the line";
            return false;
        }
        if (frame != 1) {
            reason = "\"sound\" says how the run starts: it belongs to frame 1";
            return false;
        }
        StartingSound = how == "on" ? SoundMaking::Always : SoundMaking::Never;
        return true;
    }
    if (verb == "clock") {
        std::string dayText, timeText;
        in >> dayText >> timeText;
        std::tm date;
        if (!ParseClockDate(dayText, timeText, date)) {
            reason = "expected a date and time such as 1999-12-31 23:59:58 after \"clock\"";
            return false;
        }
        if (in >> extra) {
            reason = "unexpected " + Quoted(extra) + " at the end of the line";
            return false;
        }
        if (frame != 1) {
            reason = "\"clock\" says how the run starts: it belongs to frame 1";
            return false;
        }
        HasStartingClock = true;
        StartingClock = date;
        return true;
    }
    if (verb == "pictures") {
        std::string how;
        in >> how;
        if (how != "whole" && how != "line") {
            reason = "expected \"whole\" or \"line\" after \"pictures\"";
            return false;
        }
        if (in >> extra) {
            reason = "unexpected " + Quoted(extra) + " at the end of the line";
            return false;
        }
        const auto drawing =
            static_cast<uint16_t>(how == "whole" ? FrameDrawing::Whole : FrameDrawing::OneLine);
        // From the first frame on means from the start: the pictures drawn before it are too.
        if (frame == 1) StartingDrawing = static_cast<FrameDrawing>(drawing);
        Add(frame, Action::Pictures, drawing);
        return true;
    }
    if (verb == "key" || verb == "tap") {
        std::string name, direction;
        if (!(in >> name)) {
            reason = "missing key name";
            return false;
        }
        uint16_t code;
        if (!LookUpKeyName(name, code)) {
            reason = "unknown key name " + Quoted(name);
            if (std::isdigit(static_cast<unsigned char>(name[0])))
                reason += " (a key code is written #" + name + ")";
            return false;
        }
        if (verb == "tap") {
            if (in >> extra) {
                reason = "unexpected " + Quoted(extra) + " after the key name";
                return false;
            }
            AddTap(frame, code, false);
            return true;
        }
        if (!(in >> direction) || (direction != "down" && direction != "up")) {
            reason = "expected \"down\" or \"up\" after the key name";
            return false;
        }
        if (in >> extra) {
            reason = "unexpected " + Quoted(extra) + " at the end of the line";
            return false;
        }
        Add(frame, direction == "down" ? Action::KeyDown : Action::KeyUp, code);
        return true;
    }
    if (verb == "tape") {
        std::string name;
        in >> name;
        for (const TapeCommand& t : TapeCommands)
            if (name == t.name) {
                if (in >> extra) {
                    reason = "unexpected \"" + extra + "\" after the tape command";
                    return false;
                }
                Add(frame, Action::Call, 0, 0, t.call);
                return true;
            }
        reason = "unknown tape command \"" + name + "\" (signal, fast, record, new or rewind)";
        return false;
    }
    if (verb == "screenshot") {
        // A bitmap unless the line asks for a PNG: tests compare the bitmap's bytes.
        std::string format;
        ScreenshotFormat chosen = ScreenshotFormat::Bmp;
        if (in >> format) {
            if (format == "png")
                chosen = ScreenshotFormat::Png;
            else if (format != "bmp") {
                reason = "expected \"bmp\" or \"png\" after \"screenshot\", found " + Quoted(format);
                return false;
            }
        }
        if (in >> extra) {
            reason = "unexpected " + Quoted(extra) + " at the end of the line";
            return false;
        }
        Add(frame, Action::Screenshot, static_cast<uint16_t>(chosen));
        return true;
    }
    if (verb == "record") {
        if (in >> extra) {
            reason = "unexpected " + Quoted(extra) + " at the end of the line";
            return false;
        }
        Add(frame, Action::Call, 0, 0, RequestVideoRecordingToggle);
        return true;
    }
    uint16_t request = 0;
    if (verb == "dump")
        request = ReqSnapshotQuit;
    else if (verb == "quit")
        request = ReqQuit;
    else {
        reason = "unknown action " + Quoted(verb);
        return false;
    }
    if (in >> extra) {
        reason = "unexpected " + Quoted(extra) + " at the end of the line";
        return false;
    }
    Add(frame, Action::Request, 0, request);
    return true;
}

bool Earlier(const ScriptEvent& a, const ScriptEvent& b) {
    return a.frame != b.frame ? a.frame < b.frame : a.order < b.order;
}

void DeliverKey(uint16_t code, int press) {
    if (code & Extended) KeyEvent(0xE0, press);
    KeyEvent(code & 0xFF, press);
}

} // namespace

bool OricKeyOfCharacter(char c, uint16_t& code, bool& shift) {
    return CharacterKey(c, code, shift);
}

bool OricKeyOfCharacter(char32_t c, uint16_t& code, bool& shift) {
    // The Oric's pound sign is SHIFT and minus.
    if (c == U'\u00A3') {
        code = 12;
        shift = true;
        return true;
    }
    return c < 0x80 && c != U'\n' && CharacterKey(static_cast<char>(c), code, shift);
}

bool ParseEventScript(const std::string& text, const char* name, std::string& error, bool adding) {
    if (!adding) {
        Events.clear();
        Drops.clear();
        Pastes.clear();
        NextEvent = 0;
        ScriptRewinds = false;
        StartingDrawing = FrameDrawing::HostPace;
        StartingSound = SoundMaking::AsTheHostHas;
        HasStartingClock = false;
    }
    const size_t before = Events.size();
    std::istringstream in(text);
    std::string line;
    for (int number = 1; std::getline(in, line); ++number) {
        std::string reason;
        if (!ParseLine(line, reason)) {
            error = std::string(Visible(name).Text) + ":" + std::to_string(number) + ": " + reason;
            Events.resize(before);
            return false;
        }
    }
    std::stable_sort(Events.begin(), Events.end(), Earlier);
    return true;
}

bool LoadEventScript(const char* path, std::string& error, bool adding) {
    // Only a regular file, and no larger than any script needs: a FIFO never gets a reader,
    // /dev/zero never fills the memory.
    std::string text, reason;
    if (!ReadWholeFile(path, text, reason)) {
        error = "Events file " + reason;
        return false;
    }
    return ParseEventScript(text, path, error, adding);
}

bool CheckTypedText(const std::string& text, std::string& error) {
    const size_t planned = Events.size();
    const bool ok = AddTyping(1, text, error);
    Events.resize(planned);
    return ok;
}

uint32_t TypeTextFrom(uint32_t frame, const std::string& text, std::string& error) {
    uint32_t end = 0;
    if (!AddTyping(frame, text, error, &end)) return 0;
    std::stable_sort(Events.begin() + static_cast<std::ptrdiff_t>(NextEvent), Events.end(), Earlier);
    return end;
}

void EventScriptFrame(uint32_t frame) {
    if (ClockCountsFrames) ClockTick();
    while (NextEvent < Events.size() && Events[NextEvent].frame <= frame) {
        const ScriptEvent& e = Events[NextEvent++];
        switch (e.action) {
        case Action::KeyDown: DeliverKey(static_cast<uint16_t>(e.code), 1); break;
        case Action::KeyUp: DeliverKey(static_cast<uint16_t>(e.code), 0); break;
        case Action::Request: RaiseRequest(e.request); break;
        case Action::Screenshot: RequestScreenshot(static_cast<ScreenshotFormat>(e.code)); break;
        case Action::Drop: DisplayFileDropped(Drops[e.code].c_str()); break;
        case Action::Paste: PasteText(Pastes[e.code]); break;
        case Action::Pad: {
            const int player = e.code >> 8;
            const auto bit = static_cast<uint8_t>(e.code);
            if (e.request)
                ScriptedPads[player] |= bit;
            else
                ScriptedPads[player] &= static_cast<uint8_t>(~bit);
            // As the window's next pump would have it, at once (a headless run has no pump).
            ControllerHeld[player] =
                static_cast<uint8_t>((ControllerHeld[player] & ~bit) | (ScriptedPads[player] & bit));
            break;
        }
        case Action::Call: e.call(); break;
        case Action::SaveState: RequestStateSave(static_cast<int>(e.code)); break;
        case Action::LoadState: RequestStateLoad(static_cast<int>(e.code)); break;
        case Action::Rewind: RequestRewind(static_cast<int>(e.code)); break;
        case Action::Pictures: FrameDrawingMode = static_cast<FrameDrawing>(e.code); break;
        }
    }
}

bool EventScriptRewinds() {
    return ScriptRewinds;
}

FrameDrawing EventScriptStartingDrawing() {
    return StartingDrawing;
}

SoundMaking EventScriptStartingSound() {
    return StartingSound;
}

bool EventScriptStartingClock(std::tm& date) {
    if (HasStartingClock) date = StartingClock;
    return HasStartingClock;
}

std::string ClockLineDate(const std::tm& date) {
    char text[80];
    // The clock has no leap second: 60 is its 59.
    std::snprintf(text, sizeof text, "%04d-%02d-%02d %02d:%02d:%02d", date.tm_year + 1900, date.tm_mon + 1,
                  date.tm_mday, date.tm_hour, date.tm_min, date.tm_sec > 59 ? 59 : date.tm_sec);
    return text;
}

std::string KeyNameOf(uint16_t code) {
    for (const KeyName& k : KeyNames)
        if (k.code == code) return k.name;
    for (int i = 0; i < 26; ++i)
        if (LetterCodes[i] == code) return std::string(1, LetterRows[i]);
    for (char c = '0'; c <= '9'; ++c)
        if (DigitCode(c) == code) return std::string(1, c);
    if ((code & Extended) || code == 0xE0) return "";
    std::string name = "#";
    name += std::to_string(code);
    return name;
}
