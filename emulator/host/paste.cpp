#include "host/paste.h"

#include <cstdio>

#include "core/machine.h"
#include "core/prompt_wait.h"
#include "devices/keyboard.h"
#include "host/event_script.h"
#include "host/host_keys.h"
#include "media/visible_text.h"

bool PasteBusy;

namespace {

constexpr int HoldFrames = 3;
constexpr uint8_t CodeReturn = 28;
constexpr uint8_t CodeMinus = 12; // SHIFT + minus is the Oric's pound sign
constexpr uint8_t CodeT = 20;     // CTRL + T switches the CAPS lock
constexpr uint8_t CodeLeftShift = 42;
constexpr uint8_t CodeLeftCtrl = 29;
// Where the Atmos and Oric-1 BASIC keep the CAPS lock: bit 7 set while it is on.
constexpr uint16_t CapsLockAddress = 0x020C;
// Their key buffer: the keyboard interrupt leaves a key there with bit 7 set, and the ROM's key
// read clears the bit. A key pressed while it is still set would replace one not yet read
// (BASIC storing a long line takes longer than the typing pace); a program that never reads
// through the ROM is given its next key after MaxTakeFrames all the same.
constexpr uint16_t KeyBufferAddress = 0x02DF;
constexpr int MaxTakeFrames = 50;
// The host's own modifiers: SHIFT, CTRL and ALT, left and right.
constexpr uint8_t HostModifiers[] = {42, 54, 29, 97, 56, 100};

// A key with SHIFT or CTRL goes down a frame after them and up a frame before them: the ROM's
// keyboard scan can straddle the frame's end, and a scan that sees SHIFT in one half and the key
// in the other takes "(" for "9".
enum class Stroke { Up, ModifiersDown, KeyDown, KeyUp };

struct PasteRecord {
    std::u32string Text; // waiting for the host's modifiers to be released
    std::vector<PasteKey> Keys;
    size_t Next;
    bool WaitingForHands;
    bool RomKnown; // the Atmos or Oric-1 BASIC, whose CAPS lock and key buffer are known
    Stroke Step;   // where the key Keys[Next] is
    int Countdown;
    int WaitedForTake;
};
PasteRecord Paste;

std::string Utf8(char32_t c) {
    std::string out;
    if (c < 0x80) {
        out += static_cast<char>(c);
    } else if (c < 0x800) {
        out += static_cast<char>(0xC0 | (c >> 6));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        out += static_cast<char>(0xE0 | (c >> 12));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (c >> 18));
        out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    }
    return out;
}

void Report(const std::string& line) {
    std::printf("%s\n", line.c_str());
    std::fflush(stdout);
    std::fprintf(stderr, "%s\n", line.c_str());
}

bool HandsOnModifiers() {
    for (uint8_t code : HostModifiers)
        if (KeyStates[code]) return true;
    return false;
}

bool Modified(const PasteKey& key) {
    return key.Shift || key.Ctrl;
}

void PressModifiers(const PasteKey& key, int press) {
    if (key.Ctrl) KeyEvent(CodeLeftCtrl, press);
    if (key.Shift) KeyEvent(CodeLeftShift, press);
}

void Stop() {
    if (Paste.Step != Stroke::Up && Paste.Next < Paste.Keys.size()) {
        const PasteKey& key = Paste.Keys[Paste.Next];
        if (Paste.Step == Stroke::KeyDown) KeyEvent(key.Code, 0);
        PressModifiers(key, 0);
    }
    Paste = PasteRecord{};
    PasteBusy = false;
}

} // namespace

std::u32string DecodeUtf8(const std::string& utf8) {
    std::u32string out;
    for (size_t i = 0; i < utf8.size();) {
        const auto b = static_cast<unsigned char>(utf8[i]);
        int length = b < 0x80             ? 1
                     : (b & 0xE0) == 0xC0 ? 2
                     : (b & 0xF0) == 0xE0 ? 3
                     : (b & 0xF8) == 0xF0 ? 4
                                          : 0;
        char32_t c = length == 1 ? b : length == 2 ? b & 0x1F : length == 3 ? b & 0x0F : b & 0x07;
        bool valid = length > 0 && i + static_cast<size_t>(length) <= utf8.size();
        for (int k = 1; valid && k < length; ++k) {
            const auto next = static_cast<unsigned char>(utf8[i + static_cast<size_t>(k)]);
            valid = (next & 0xC0) == 0x80;
            c = c << 6 | (next & 0x3F);
        }
        // Overlong forms and surrogates are no characters either.
        static constexpr char32_t Least[] = {0, 0, 0x80, 0x800, 0x10000};
        if (valid && (c < Least[length] || c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF))) valid = false;
        out += valid ? c : U'\uFFFD';
        i += valid ? static_cast<size_t>(length) : 1;
    }
    return out;
}

std::vector<PasteKey> PlanPaste(const std::u32string& text, bool capsKnown, bool capsOn,
                                std::u32string& left) {
    std::vector<PasteKey> keys;
    bool caps = capsKnown && capsOn;
    for (size_t i = 0; i < text.size(); ++i) {
        char32_t c = text[i];
        if (c == U'\r' || c == U'\n') {
            // CR LF, CR and LF are each one line break.
            if (c == U'\r' && i + 1 < text.size() && text[i + 1] == U'\n') ++i;
            keys.push_back({CodeReturn, false, false});
            continue;
        }
        if (c == U'\t') c = U' ';
        if (c == U'\u00A3') {
            keys.push_back({CodeMinus, true, false});
            continue;
        }
        uint16_t code = 0;
        bool shift = false;
        if (c < 0x80 && c != U'\n' && OricKeyOfCharacter(static_cast<char>(c), code, shift)) {
            if (c >= U'a' && c <= U'z' && caps) {
                keys.push_back({CodeT, false, true});
                caps = false;
            }
            // A capital needs SHIFT unless the lock is on.
            if (c >= U'A' && c <= U'Z') shift = !caps;
            keys.push_back({static_cast<uint8_t>(code), shift, false});
            continue;
        }
        if (left.find(c) == std::u32string::npos) left += c;
    }
    if (capsKnown && caps != capsOn) keys.push_back({CodeT, false, true});
    return keys;
}

std::string PasteText(const std::string& utf8) {
    if (PasteBusy) {
        Stop();
        Report("Paste stopped");
        return "Paste stopped";
    }
    std::u32string text = DecodeUtf8(utf8);
    std::string said;
    if (text.size() > MaxPasteCharacters) {
        text.resize(MaxPasteCharacters);
        said = "Paste: only the first " + std::to_string(MaxPasteCharacters) + " characters are typed";
    }
    if (text.empty()) {
        Report("Paste: the clipboard holds no text");
        return "Paste: the clipboard holds no text";
    }
    Paste = PasteRecord{};
    Paste.Text = std::move(text);
    Paste.WaitingForHands = true;
    PasteBusy = true;
    // What cannot be typed is said at once, before the typing starts.
    std::u32string left;
    PlanPaste(Paste.Text, false, false, left);
    if (!left.empty()) {
        std::string shown;
        for (char32_t c : left) {
            if (!shown.empty()) shown += ", ";
            shown += '"';
            shown += Visible(Utf8(c).c_str()).Text;
            shown += '"';
        }
        said.append(said.empty() ? "Paste: " : "; ");
        said.append("no Oric key types ");
        said.append(shown);
        said.append(" (left out)");
    }
    if (!said.empty()) Report(said);
    return said;
}

bool PasteRunning() {
    return PasteBusy;
}

void PasteFrame() {
    if (Paste.WaitingForHands) {
        if (HandsOnModifiers()) return;
        const PromptRom rom = PromptRomKind();
        const bool capsKnown = rom == PromptRom::Atmos || rom == PromptRom::Oric1;
        std::u32string left;
        Paste.Keys = PlanPaste(Paste.Text, capsKnown, (MemoryImage[CapsLockAddress] & 0x80) != 0, left);
        Paste.RomKnown = capsKnown;
        Paste.Text.clear();
        Paste.WaitingForHands = false;
        Paste.Next = 0;
        Paste.Countdown = 0;
    }
    if (Paste.Countdown > 0 && --Paste.Countdown > 0) return;
    if (Paste.Next >= Paste.Keys.size()) {
        Stop();
        return;
    }
    const PasteKey& key = Paste.Keys[Paste.Next];
    switch (Paste.Step) {
    case Stroke::Up:
        if (Paste.RomKnown && (MemoryImage[KeyBufferAddress] & 0x80) && ++Paste.WaitedForTake < MaxTakeFrames)
            return;
        Paste.WaitedForTake = 0;
        if (Modified(key)) {
            PressModifiers(key, 1);
            Paste.Step = Stroke::ModifiersDown;
            Paste.Countdown = 1;
            return;
        }
        [[fallthrough]];
    case Stroke::ModifiersDown:
        KeyEvent(key.Code, 1);
        Paste.Step = Stroke::KeyDown;
        Paste.Countdown = HoldFrames;
        return;
    case Stroke::KeyDown:
        KeyEvent(key.Code, 0);
        if (Modified(key)) {
            Paste.Step = Stroke::KeyUp;
            Paste.Countdown = 1;
            return;
        }
        break;
    case Stroke::KeyUp: PressModifiers(key, 0); break;
    }
    // Released: the next key comes HoldFrames after this one went up.
    Paste.Countdown = Modified(key) ? HoldFrames - 1 : HoldFrames;
    Paste.Step = Stroke::Up;
    ++Paste.Next;
}
