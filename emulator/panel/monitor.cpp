// The monitor. It reaches the processor only through the instruction watch of CpuRun, which
// it switches on while it has something to look for (breakpoints, a step, a trace, the
// profiler, a stop asked by F11) and off otherwise, so a machine without them runs at full
// speed. Every stop is at an instruction boundary after the epilogue of the instruction
// before: the interrupt entry due there has been taken, the instruction shown has not started,
// and resuming runs it next, with CycleBudget and the scheduler as they were.
#include "panel/monitor.h"

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <sstream>

#include "board/machine_image.h"
#include "board/machine_state.h"
#include "board/machine_wiring.h"
#include "board/snapshot.h"
#include "board/state_slots.h"
#include "core/cpu.h"
#include "core/machine.h"
#include "core/scheduler.h"
#include "devices/acia.h"
#include "devices/ay_sound.h"
#include "devices/floppy_controller.h"
#include "devices/via.h"
#include "host/host_keys.h"
#include "host/quit.h"
#include "media/disk_image.h"
#include "media/file_guards.h"
#include "media/outside_file.h"
#include "media/settings.h"
#include "media/tape.h"
#include "media/visible_text.h"
#include "panel/disassembler.h"
#include "panel/monitor_overlay.h"
#include "panel/monitor_state.h"
#include "panel/monitor_terminal.h"

const TerminalOps* MonitorTerminal;
bool (*MonitorStopController)(const MonitorStop& stop);
void (*MonitorOutputSink)(const std::string& line);

namespace mon {

MonitorStateRecord Mon;

namespace {

void MonitorWatch();

// ---- output ---------------------------------------------------------------------------------

bool TerminalOpen() {
    return MonitorTerminal && MonitorTerminal->Open();
}

// Each line goes to the output file when there is one; to the debug adapter while one is
// attached; else to the terminal (or, without one, the window) while it is the input, or
// always when there is no output file; with none of them, to standard output (the listing file).
bool ReadingInteractive;
std::string StopHeader; // the lines of the current stop, shown again when the input turns interactive

void Show(const std::string& line) {
    if (TerminalOpen())
        MonitorTerminal->Write(line + "\n");
    else
        OverlayWrite(line);
}

bool Interactive() {
    return TerminalOpen() || OverlayAvailable();
}

bool RegisterValue(const std::string& name, uint32_t& value) {
    static const char flags[] = "czidbvn";
    if (name == "pc")
        value = Cpu.PC;
    else if (name == "a")
        value = Cpu.A;
    else if (name == "x")
        value = Cpu.X;
    else if (name == "y")
        value = Cpu.Y;
    else if (name == "s" || name == "sp")
        value = Cpu.S;
    else if (name == "p")
        value = StatusValue();
    else if (name == "cycle")
        value = CurrentCycle();
    else if (name.size() == 1 && name[0] != 'b' && std::strchr(flags, name[0]))
        value = (StatusValue() >> (std::strchr(flags, name[0]) - flags)) & 1;
    else
        return false;
    return true;
}

} // namespace

void Say(const std::string& text) {
    if (Mon.Capture || Mon.TestOutput) {
        *(Mon.Capture ? Mon.Capture : Mon.TestOutput) += text + "\n";
        return;
    }
    bool shown = false;
    if (Mon.Output) {
        const bool written =
            std::fputs((text + "\n").c_str(), Mon.Output) >= 0 && std::fflush(Mon.Output) == 0;
        // The output going nowhere is said once on the console; the commands go on.
        static bool refusalSaid;
        if (!written && !refusalSaid) {
            refusalSaid = true;
            std::fprintf(stderr, "Monitor output: a write was refused (%s)\n", std::strerror(errno));
        }
        std::clearerr(Mon.Output);
        shown = true;
    }
    if (MonitorOutputSink) {
        MonitorOutputSink(text);
        return;
    }
    if ((ReadingInteractive || !Mon.Output) && Interactive()) {
        Show(text);
        shown = true;
    }
    if (!shown) {
        std::fputs((text + "\n").c_str(), stdout);
        std::fflush(stdout);
    }
}

std::string Format(const char* format, ...) {
    char text[512];
    va_list args;
    va_start(args, format);
    std::vsnprintf(text, sizeof text, format, args);
    va_end(args);
    return text;
}

// ---- the machine as the monitor sees it -----------------------------------------------------

uint8_t ReadMapped(uint16_t address) {
    // Page 3 shows the devices' register storage: reading through their operations would
    // clear flags and change the machine.
    if ((address >> 8) == 3) return MemoryImage[address];
    if ((address | 0xFFu) >= RomThreshold) return MemoryImage[address + UpperReadOffset];
    return MemoryImage[address];
}

uint8_t ReadSpace(const Space& space, uint16_t address) {
    if (space.Mapped) return ReadMapped(address);
    return MemoryImage[space.Base + (space.Upper ? address - 0xC000u : address)];
}

// A write through the mapping is the processor's: page 3 reaches the device, the upper area
// goes where UpperWriteOffset sends it (nowhere for a protected ROM).
void WriteSpace(const Space& space, uint16_t address, uint8_t value) {
    if (!space.Mapped) {
        MemoryImage[space.Base + (space.Upper ? address - 0xC000u : address)] = value;
        return;
    }
    if ((address >> 8) == 3)
        IoWriteHandlers[address - 0x300](address, value);
    else if ((address | 0xFFu) >= RomThreshold)
        MemoryImage[address + UpperWriteOffset] = value;
    else
        MemoryImage[address] = value;
}

uint8_t StatusValue() {
    return static_cast<uint8_t>(CpuComposeStatus(false) & ~0x10);
}

std::string FlagNames(uint8_t p) {
    const char* names = "NV--DIZC";
    std::string text;
    for (int bit = 7; bit >= 0; --bit) {
        const char c = names[7 - bit];
        text += c == '-' ? '-' : ((p >> bit) & 1) ? c : static_cast<char>(c | 0x20);
    }
    return text;
}

std::string RegisterLine() {
    const uint8_t p = StatusValue();
    return Format("PC=%04X A=%02X X=%02X Y=%02X S=%02X P=%02X %s cycle=%u", Cpu.PC, Cpu.A, Cpu.X, Cpu.Y,
                  Cpu.S, p, FlagNames(p).c_str(), CurrentCycle());
}

const ExpressionContext& Context() {
    static const ExpressionContext context = [] {
        ExpressionContext c;
        c.Labels = &Mon.Labels;
        c.Register = RegisterValue;
        c.Read = ReadMapped;
        return c;
    }();
    return context;
}

std::string Disassembly(uint16_t address, const Space& space, uint16_t& next) {
    std::string text;
    const int length = disasm::Disassemble(
        address, [&](uint16_t a) { return ReadSpace(space, a); }, &Mon.Labels, text);
    next = static_cast<uint16_t>(address + length);
    return text;
}

void SymbolsChanged() {
    Mon.Trace.LabelsChanged();
}

// ---- breakpoints and the watch ----------------------------------------------------------------

void RebuildExecuteMap() {
    std::memset(Mon.ExecuteMap, 0, sizeof Mon.ExecuteMap);
    for (const Breakpoint& b : Mon.Breakpoints)
        if (b.Kind == MonitorBreakKind::Execute)
            for (const AddressRange& r : b.Ranges)
                for (uint32_t a = r.First; a <= r.Last; ++a)
                    Mon.ExecuteMap[a >> 3] |= static_cast<uint8_t>(1 << (a & 7));
}

namespace {

bool Running() {
    return Mon.StopNext || Mon.StepsLeft || Mon.StepOver || Mon.ToReturn || Mon.Until || Mon.LineStep;
}

} // namespace

// The watch is on while there is something to look for or to record. A change made while the
// processor runs (F11) takes effect through ReqLeaveRun; one made in the monitor, when it returns.
void UpdateWatch() {
    InstructionWatch = MonitorWatch;
    InstructionWatchOn =
        !Mon.Breakpoints.empty() || Running() || Mon.Parked || Mon.Trace.Active() || Mon.Profiler.On();
}

namespace {

// The addresses the instruction at PC is about to read and write, in RAM and page 3 and
// through the mapping alike, as the processor will form them.
struct Reach {
    uint32_t Address[3];
    int Count = 0;
    bool Reads = false;
    bool Writes = false;
};

Reach InstructionReach() {
    Reach reach;
    const uint32_t pos = Cpu.FetchPosition;
    const disasm::OpcodeInfo& info = disasm::Opcodes[MemoryImage[pos]];
    const uint32_t byte = MemoryImage[pos + 1];
    const uint32_t word = byte | (MemoryImage[pos + 2] << 8);
    const auto add = [&](uint32_t a) { reach.Address[reach.Count++] = a & 0xFFFF; };
    const auto stack = [&](int count, bool push) {
        for (int i = 0; i < count; ++i) add(0x100 + static_cast<uint8_t>(push ? Cpu.S - i : Cpu.S + 1 + i));
        (push ? reach.Writes : reach.Reads) = true;
    };
    using disasm::Access;
    switch (info.Reaches) {
    case Access::None: return reach;
    case Access::Push1: stack(1, true); return reach;
    case Access::Push2: stack(2, true); return reach;
    case Access::Push3: stack(3, true); return reach;
    case Access::Pull1: stack(1, false); return reach;
    case Access::Pull2: stack(2, false); return reach;
    case Access::Pull3: stack(3, false); return reach;
    case Access::Pointer:
        add(word);
        add(word + 1);
        reach.Reads = true;
        return reach;
    default: break;
    }
    uint32_t ea = 0;
    switch (info.AddressMode) {
    case disasm::Mode::ZeroPage: ea = byte; break;
    case disasm::Mode::ZeroPageX: ea = (byte + Cpu.X) & 0xFF; break;
    case disasm::Mode::ZeroPageY: ea = (byte + Cpu.Y) & 0xFF; break;
    case disasm::Mode::Absolute: ea = word; break;
    case disasm::Mode::AbsoluteX: ea = word + Cpu.X; break;
    case disasm::Mode::AbsoluteY: ea = word + Cpu.Y; break;
    case disasm::Mode::IndirectX: {
        const uint32_t p = (byte + Cpu.X) & 0xFF;
        ea = MemoryImage[p] | (MemoryImage[p + 1] << 8);
        break;
    }
    case disasm::Mode::IndirectY: ea = (MemoryImage[byte] | (MemoryImage[byte + 1] << 8)) + Cpu.Y; break;
    default: return reach;
    }
    add(ea);
    reach.Reads = info.Reaches != Access::Write;
    reach.Writes = info.Reaches != Access::Read;
    return reach;
}

bool ExecuteBreak(uint16_t pc) {
    return (Mon.ExecuteMap[pc >> 3] >> (pc & 7)) & 1;
}

bool Covers(const Breakpoint& b, uint32_t address) {
    for (const AddressRange& r : b.Ranges)
        if (address >= r.First && address <= r.Last) return true;
    return false;
}

// Whether a breakpoint met here stops the machine: its condition holds (it counts as a hit
// then) and its hits so far are past those it lets pass. A condition that cannot be worked
// out (a division by zero) stops it, saying why.
bool Stops(Breakpoint& b, MonitorStop& stop) {
    if (b.Conditional) {
        uint32_t value = 0;
        std::string error;
        if (!b.Condition.Evaluate(Context(), value, error)) {
            stop = {MonitorStopKind::Error,
                    Format("Breakpoint %d: its condition failed: %s", b.Id, error.c_str()), b.Id};
            return true;
        }
        if (value == 0) return false;
    }
    ++b.Hits;
    return b.Hits > b.After;
}

// A step to the next source line ends at the start of another line's code, not deeper than
// where it began when stepping over calls; or when the routine it began in returns into code
// without source lines.
bool LineStepDone(MonitorStop& stop) {
    const uint16_t pc = Cpu.PC;
    const int8_t depth = static_cast<int8_t>(Cpu.S - Mon.LineS);
    const DebugInfo::Line* line = Mon.Debug.LineAt(pc);
    if (!(Mon.LineOver && depth < 0) && line && Mon.Debug.LineStartsAt(pc) &&
        (line->File != Mon.LineFile || line->Number != Mon.LineNumber)) {
        stop = {MonitorStopKind::Step, "Line " + Mon.Debug.Where(*line)};
        return true;
    }
    if (depth > 0 && !line) {
        stop = {MonitorStopKind::Step, "Returned to code without source lines"};
        return true;
    }
    return false;
}

// Whether the machine stops before the instruction at PC, why, and the commands of the
// breakpoint that stopped it.
bool CheckStop(MonitorStop& stop, std::string& commands) {
    const uint16_t pc = Cpu.PC;
    const bool interrupted = InterruptsTaken != Mon.LastInterrupts;
    Mon.LastInterrupts = InterruptsTaken;
    commands.clear();
    if (Mon.StopNext) {
        stop = {Mon.StopQuietly ? MonitorStopKind::Quiet : Mon.StopNextKind, Mon.StopNextReason};
        return true;
    }
    if (Mon.StepsLeft && --Mon.StepsLeft == 0) {
        stop = {MonitorStopKind::Step, "Step"};
        return true;
    }
    if (Mon.StepOver && pc == Mon.StepOverPc && Cpu.S == Mon.StepOverS) {
        stop = {MonitorStopKind::Step, "Stepped over"};
        return true;
    }
    if (Mon.ToReturn && static_cast<int8_t>(Cpu.S - Mon.ReturnS) > 0) {
        stop = {MonitorStopKind::Step, "Returned"};
        return true;
    }
    if (Mon.Until && pc == Mon.UntilPc) {
        stop = {MonitorStopKind::Step, Format("Reached %04X", pc)};
        return true;
    }
    if (Mon.LineStep && LineStepDone(stop)) return true;
    if (Mon.Breakpoints.empty()) return false;
    if (ExecuteBreak(pc)) {
        // Every breakpoint met here counts its hit; the first that stops says why.
        bool stopped = false;
        for (Breakpoint& b : Mon.Breakpoints) {
            if (b.Kind != MonitorBreakKind::Execute || !Covers(b, pc)) continue;
            MonitorStop mine{MonitorStopKind::Breakpoint, Format("Breakpoint %d at %04X", b.Id, pc), b.Id};
            if (!Stops(b, mine) || stopped) continue;
            stop = mine;
            commands = b.Commands;
            stopped = true;
        }
        if (stopped) return true;
    }
    if (interrupted)
        for (Breakpoint& b : Mon.Breakpoints) {
            if (b.Kind != MonitorBreakKind::Interrupt) continue;
            stop = {MonitorStopKind::Interrupt, Format("Breakpoint %d: interrupt taken", b.Id), b.Id};
            if (Stops(b, stop)) {
                commands = b.Commands;
                return true;
            }
        }
    const Reach reach = InstructionReach();
    for (int i = 0; i < reach.Count; ++i) {
        const uint32_t a = reach.Address[i];
        for (Breakpoint& b : Mon.Breakpoints) {
            const bool read = b.Kind == MonitorBreakKind::Read && reach.Reads;
            const bool write = b.Kind == MonitorBreakKind::Write && reach.Writes;
            if ((!read && !write) || !Covers(b, a)) continue;
            stop = {MonitorStopKind::Watch,
                    Format(read ? "Read watch %d: reads %04X" : "Write watch %d: writes %04X", b.Id, a),
                    b.Id};
            if (Stops(b, stop)) {
                commands = b.Commands;
                return true;
            }
        }
    }
    return false;
}

void ClearRun() {
    Mon.StopNext = Mon.StopQuietly = false;
    Mon.StepsLeft = 0;
    Mon.StepOver = Mon.ToReturn = Mon.Until = Mon.LineStep = false;
}

} // namespace

// ---- commands ---------------------------------------------------------------------------------

std::vector<std::string> Words(const std::string& line) {
    std::vector<std::string> words;
    size_t i = 0;
    while (i < line.size()) {
        while (i < line.size() && std::isspace(static_cast<unsigned char>(line[i]))) ++i;
        if (i >= line.size()) break;
        std::string word;
        if (line[i] == '"') {
            const size_t end = line.find('"', i + 1);
            word = line.substr(i, end == std::string::npos ? std::string::npos : end + 1 - i);
            i = end == std::string::npos ? line.size() : end + 1;
        } else {
            while (i < line.size() && !std::isspace(static_cast<unsigned char>(line[i]))) word += line[i++];
        }
        words.push_back(word);
    }
    return words;
}

std::string Lower(std::string text) {
    for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return text;
}

uint32_t Value(const std::string& text) {
    uint32_t value = 0;
    std::string error;
    if (!EvaluateExpression(text, Context(), value, error)) throw CommandError{error};
    return value;
}

uint16_t Address(const std::string& text) {
    const uint32_t value = Value(text);
    if (value > 0xFFFF) throw CommandError{Format("address %X beyond FFFF", value)};
    return static_cast<uint16_t>(value);
}

namespace {

// The colon of "slot:ADDR" or "FILE:LINE"; a scope's "::" inside a label is not one.
size_t PlaceColon(const std::string& text) {
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] != ':') continue;
        if (i + 1 < text.size() && text[i + 1] == ':') {
            ++i;
            continue;
        }
        return i;
    }
    return std::string::npos;
}

bool AllDigits(const std::string& text) {
    return !text.empty() && text.size() < 9 && std::all_of(text.begin(), text.end(), [](char c) {
        return std::isdigit(static_cast<unsigned char>(c));
    });
}

// The addresses where the code of a source line "FILE:LINE" begins; line says where it landed.
std::vector<uint16_t> SourceAddresses(const std::string& text, int& line) {
    const size_t colon = PlaceColon(text);
    if (Mon.Debug.Empty()) throw CommandError{"no debug information for " + text + " (ld FILE)"};
    line = std::atoi(text.c_str() + colon + 1);
    std::vector<uint16_t> addresses;
    std::string error;
    if (!Mon.Debug.AddressesOf(text.substr(0, colon), line, addresses, error)) throw CommandError{error};
    return addresses;
}

bool IsSourcePlace(const std::string& text) {
    const size_t colon = PlaceColon(text);
    return colon != std::string::npos && colon > 0 && AllDigits(text.substr(colon + 1)) &&
           text.find('.') < colon;
}

} // namespace

uint16_t SpaceAddress(const std::string& text, Space& space) {
    space = Space{};
    if (IsSourcePlace(text)) {
        int line = 0;
        return SourceAddresses(text, line).front();
    }
    const size_t colon = PlaceColon(text);
    if (colon == std::string::npos) return Address(text);
    const std::string name = Lower(text.substr(0, colon));
    const uint16_t address = Address(text.substr(colon + 1));
    space.Mapped = false;
    if (name == "ram") {
        space.Base = 0;
        return address;
    }
    space.Upper = true;
    if (name == "rom" || name == "bank1")
        space.Base = RomSlot;
    else if (name.size() == 5 && name.compare(0, 4, "bank") == 0 && name[4] >= '2' && name[4] <= '7')
        space.Base = BankSlot2 + static_cast<uint32_t>(name[4] - '2') * 0x4000;
    else if (name == "eprom")
        space.Base = EpromSlot;
    else if (name == "overlay")
        space.Base = 0xC000;
    else
        throw CommandError{"unknown slot \"" + name + "\" (ram, rom, bank1 to bank7, eprom, overlay)"};
    if (address < 0xC000) throw CommandError{"the " + name + " slot is seen at C000-FFFF"};
    return address;
}

void NeedArguments(const std::vector<std::string>& w, size_t least, size_t most, const char* usage) {
    if (w.size() < least + 1 || w.size() > most + 1) throw CommandError{std::string("usage: ") + usage};
}

// The bytes of w[from...]: expressions (their low byte) and "quoted text".
std::vector<uint8_t> ByteList(const std::vector<std::string>& w, size_t from) {
    std::vector<uint8_t> bytes;
    for (size_t i = from; i < w.size(); ++i) {
        if (w[i][0] == '"') {
            if (w[i].size() < 2 || w[i].back() != '"') throw CommandError{"unterminated text " + w[i]};
            for (size_t k = 1; k + 1 < w[i].size(); ++k) bytes.push_back(static_cast<uint8_t>(w[i][k]));
        } else {
            const uint32_t v = Value(w[i]);
            if (v > 0xFF) throw CommandError{Format("%X is not a byte", v)};
            bytes.push_back(static_cast<uint8_t>(v));
        }
    }
    if (bytes.empty()) throw CommandError{"no bytes given"};
    return bytes;
}

void Range(const std::vector<std::string>& w, size_t at, Space& space, uint16_t& first, uint16_t& last) {
    first = SpaceAddress(w[at], space);
    Space endSpace;
    last = SpaceAddress(w[at + 1], endSpace);
    if (last < first) throw CommandError{"the range ends before it starts"};
}

namespace {

struct HelpLine {
    const char* Usage;
    const char* Text;
};
constexpr HelpLine Help[] = {
    {"help, ?", "this list"},
    {"r [REG=VALUE ...]", "registers and cycle count; set A X Y S P PC or a flag N V D I Z C"},
    {"s [COUNT]", "step COUNT instructions (default 1), into subroutines"},
    {"n", "step over: a JSR runs until it returns"},
    {"sl, nl", "step to the next source line (ld), into calls / over them"},
    {"rt", "run until the current routine returns"},
    {"u ADDR", "run until ADDR"},
    {"g [ADDR]", "continue (from ADDR)"},
    {"b [ADDR [END]] [CLAUSES]", "break on execution at ADDR (to END) or FILE:LINE; no argument: list"},
    {"br ADDR [END] [CLAUSES]", "break on a read of ADDR (to END), page 3 included"},
    {"bw ADDR [END] [CLAUSES]", "break on a write of ADDR (to END), page 3 included"},
    {"bi [CLAUSES]", "break when an interrupt is taken"},
    {"  if COND", "  clause: stop only when COND is not 0 (spaces allowed)"},
    {"  after N", "  clause: let the first N hits pass"},
    {"  do CMD; CMD...", "  clause, last: commands run at the stop (g among them runs on)"},
    {"bl", "list breakpoints with their hits"},
    {"bd ID|all", "delete breakpoints"},
    {"bt", "the call stack: the JSR frames found on the 6502 stack"},
    {"d [ADDR [END]]", "disassemble (from PC, or on from the last)"},
    {"a ADDR [INSTRUCTION]", "assemble one line, or one line after another until an empty one"},
    {"m [ADDR [END]]", "memory dump, hex and characters (on from the last)"},
    {"w ADDR BYTE|\"TEXT\" ...", "write bytes"},
    {"f ADDR END BYTE ...", "fill with a byte pattern"},
    {"h ADDR END BYTE|\"TEXT\"|?", "search for a byte string (? remembers every address)"},
    {"hr BYTE...|changed|same|up|down", "search again among the last hits"},
    {"echo TEXT", "print TEXT, each {EXPR} as its value ({EXPR,d} decimal)"},
    {"trace FILE [ADDR END]", "write every instruction run (at ADDR-END) to FILE; trace off"},
    {"history [COUNT]", "the last instructions run while the monitor watched"},
    {"prof on|off|show [N]", "cycle profiler: cycles per routine, inclusive and exclusive"},
    {"prof save FILE", "the profile as folded stacks for flame-graph tools"},
    {"prof range ADDR END [NAME]", "an address range the profile counts cycles in"},
    {"dev", "device state: VIAs, 6551, sound chip, tape, upper-area mapping"},
    {"lf FILE ADDR", "load a file's bytes into memory at ADDR"},
    {"ll FILE", "load labels (ld65 -Ln, \"al C:XXXX .name\")"},
    {"ld FILE", "load ld65 debug information (--dbgfile): symbols, source lines"},
    {"lb [TEXT]", "list labels (containing TEXT)"},
    {"lc", "forget all labels and debug information"},
    {"save [FILE|SLOT]",
     "save a snapshot as F9 does (default: the DumpFile setting, else Dump; 1-9: a slot)"},
    {"load [FILE|SLOT]", "load a snapshot of this machine model (default as save)"},
    {"q", "quit quorvane"},
};

void CommandHelp() {
    for (const HelpLine& h : Help) Say(Format("%-32s %s", h.Usage, h.Text));
    Say("Numbers are hex ($ and 0x too), #decimal, %binary, 'c'; labels by name or .name; FILE:LINE;");
    Say("@pc @a @x @y @s @p @n @v @d @i @z @c @cycle; [ADDR] a byte, [[ADDR]] a word; + - * / & | ^ ~ ! < >");
    Say("== != < > <= >= && ||. Memory: ram: rom: bank1:-bank7: eprom: overlay:");
}

void SetRegister(const std::string& assignment) {
    const size_t eq = assignment.find('=');
    if (eq == std::string::npos) throw CommandError{"expected REGISTER=VALUE, not " + assignment};
    std::string name = assignment.substr(0, eq);
    for (char& c : name) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    const uint32_t v = Value(assignment.substr(eq + 1));
    const auto byte = [&]() {
        if (v > 0xFF) throw CommandError{Format("%X is not a byte", v)};
        return static_cast<uint8_t>(v);
    };
    const auto flag = [&]() {
        if (v > 1) throw CommandError{"a flag is 0 or 1"};
        return static_cast<uint8_t>(v);
    };
    if (name == "pc") {
        if (v > 0xFFFF) throw CommandError{Format("address %X beyond FFFF", v)};
        CpuSetProgramCounter(static_cast<uint16_t>(v), TargetRule::Jump);
    } else if (name == "a") {
        Cpu.A = byte();
    } else if (name == "x") {
        Cpu.X = byte();
    } else if (name == "y") {
        Cpu.Y = byte();
    } else if (name == "s" || name == "sp") {
        Cpu.S = byte();
    } else if (name == "p") {
        const uint8_t p = byte();
        Cpu.StatusByte = static_cast<uint8_t>((Cpu.StatusByte & ~0x0C) | (p & 0x0C));
        Cpu.C = p & 1;
        Cpu.Z = (p >> 1) & 1;
        Cpu.V = (p >> 6) & 1;
        Cpu.N = p >> 7;
    } else if (name == "c") {
        Cpu.C = flag();
    } else if (name == "z") {
        Cpu.Z = flag();
    } else if (name == "v") {
        Cpu.V = flag();
    } else if (name == "n") {
        Cpu.N = flag();
    } else if (name == "i" || name == "d") {
        const uint8_t bit = name == "i" ? 0x04 : 0x08;
        Cpu.StatusByte = static_cast<uint8_t>(flag() ? Cpu.StatusByte | bit : Cpu.StatusByte & ~bit);
    } else {
        throw CommandError{"unknown register " + name};
    }
}

std::string BreakText(const Breakpoint& b) {
    static const char* const kinds[] = {"exec", "read", "write", "interrupt"};
    std::string text = Format("%-3d %-9s", b.Id, kinds[static_cast<int>(b.Kind)]);
    for (size_t i = 0; i < b.Ranges.size(); ++i) {
        text += Format("%s%04X", i ? "," : " ", b.Ranges[i].First);
        if (b.Ranges[i].Last != b.Ranges[i].First) text += Format("-%04X", b.Ranges[i].Last);
    }
    if (!b.Place.empty()) text += " " + b.Place;
    if (!b.Ranges.empty())
        if (const std::string* name = Mon.Labels.NameAt(b.Ranges.front().First)) text += " " + *name;
    if (b.Conditional) text += " if " + b.Condition.Text();
    if (b.After) text += Format(" after %u", b.After);
    if (b.Hits) text += Format(" (%u hit%s)", b.Hits, b.Hits == 1 ? "" : "s");
    if (!b.Commands.empty()) text += " do " + b.Commands;
    return text;
}

// A breakpoint from its parts; the place is one or two words (none for an interrupt break).
Breakpoint& AddBreakpoint(MonitorBreakKind kind, const std::vector<std::string>& place,
                          const std::string& condition, uint32_t after, const std::string& commands,
                          const std::string& owner, int& line) {
    Breakpoint b;
    b.Kind = kind;
    line = 0;
    if (kind == MonitorBreakKind::Interrupt) {
        if (!place.empty()) throw CommandError{"an interrupt break takes no address"};
    } else if (place.size() == 1 && IsSourcePlace(place[0])) {
        if (kind != MonitorBreakKind::Execute)
            throw CommandError{"a source line is a place in the code: b FILE:LINE"};
        for (const uint16_t a : SourceAddresses(place[0], line)) b.Ranges.push_back({a, a});
        const size_t colon = PlaceColon(place[0]);
        b.Place = place[0].substr(0, colon) + ":" + std::to_string(line);
    } else {
        if (place.empty() || place.size() > 2) throw CommandError{"expected ADDR [END] before the clauses"};
        Space space;
        AddressRange r;
        r.First = r.Last = SpaceAddress(place[0], space);
        if (place.size() > 1) r.Last = SpaceAddress(place[1], space);
        if (!space.Mapped) throw CommandError{"breakpoints are on the processor's addresses, not on a slot"};
        if (r.Last < r.First) throw CommandError{"the range ends before it starts"};
        b.Ranges.push_back(r);
    }
    if (!condition.empty()) {
        std::string error;
        if (!b.Condition.Compile(condition, Context(), error)) throw CommandError{"condition: " + error};
        b.Conditional = true;
    }
    b.After = after;
    b.Commands = commands;
    b.Owner = owner;
    b.Id = Mon.NextId++;
    Mon.Breakpoints.push_back(std::move(b));
    RebuildExecuteMap();
    return Mon.Breakpoints.back();
}

// b|br|bw PLACE [END] [if COND] [after N] [do CMD; CMD...], bi [...]: the clauses in this
// order, "do" last, since its commands take the rest of the line.
void CommandBreak(MonitorBreakKind kind, const std::string& line) {
    const std::vector<std::string> w = Words(line);
    std::vector<std::string> place;
    size_t i = 1;
    const auto clause = [&](size_t k) {
        return k < w.size() && (w[k] == "if" || w[k] == "after" || w[k] == "do");
    };
    while (i < w.size() && !clause(i)) place.push_back(w[i++]);
    std::string condition, commands;
    uint32_t after = 0;
    if (i < w.size() && w[i] == "if") {
        for (++i; i < w.size() && !clause(i); ++i) condition += (condition.empty() ? "" : " ") + w[i];
        if (condition.empty()) throw CommandError{"if needs a condition"};
    }
    if (i < w.size() && w[i] == "after") {
        if (i + 1 >= w.size()) throw CommandError{"after needs a count"};
        after = Value("#" + w[i + 1]);
        i += 2;
    }
    if (i < w.size() && w[i] == "do") {
        // The commands are the raw rest of the line after the word "do".
        size_t at = 0;
        for (size_t k = 0; k <= i; ++k) at = line.find(w[k], at) + w[k].size();
        commands = line.substr(at);
        const size_t start = commands.find_first_not_of(" \t");
        commands = start == std::string::npos ? "" : commands.substr(start);
        if (commands.empty()) throw CommandError{"do needs commands"};
        i = w.size();
    }
    if (i < w.size()) throw CommandError{"unexpected \"" + w[i] + "\" (clauses: if COND, after N, do CMDS)"};
    int placed = 0;
    Say("Set " + BreakText(AddBreakpoint(kind, place, condition, after, commands, "", placed)));
}

void CommandBreakList() {
    if (Mon.Breakpoints.empty()) Say("No breakpoints");
    for (const Breakpoint& b : Mon.Breakpoints) Say(BreakText(b));
}

std::string SlotName(uint32_t offset, bool write) {
    if (offset == 0) return "overlay RAM";
    if (write && offset == SinkOffset) return "nowhere (protected)";
    const uint32_t slot = offset + 0xC000;
    if (slot == EpromSlot) return "disk EPROM";
    if (slot == RomSlot) return Settings.Telestrat ? "bank 1" : "ROM";
    if (slot >= BankSlot2 && slot < WriteSink) return Format("bank %u", (slot - BankSlot2) / 0x4000 + 2);
    return Format("MemoryImage+%05X", slot);
}

void CommandDevices() {
    const uint32_t run = CyclesRunInSlice();
    // An event far off is idle.
    const auto event = [&](uint32_t countdown) {
        const uint32_t left = countdown - run;
        return left >= 0x80000000u ? std::string("idle") : Format("in %u cycles", left);
    };
    const uint8_t* via = MemoryImage + 0x0300;
    Say(Format("VIA   ORB=%02X ORA=%02X DDRB=%02X DDRA=%02X pins B=%02X A=%02X PCR=%02X ACR=%02X",
               ViaState.OutputB, ViaState.OutputA, via[2], via[3], ViaState.PortBPins, ViaState.PortAPins,
               via[12], via[11]));
    Say(Format("      T1=%04X latch %04X%s  T2=%04X latch low %02X%s", ViaTimer1Counter(),
               via[6] | (via[7] << 8), ViaState.T1Armed ? " armed" : "", ViaTimer2Counter(),
               ViaState.T2LatchLow, ViaState.T2Armed ? " armed" : ""));
    Say(Format("      IFR=%02X IER=%02X, interrupt line %s", via[13] & 0x7F, via[14] & 0x7F,
               PendingRequests & IrqVia ? "active" : "quiet"));
    if (Settings.Telestrat) {
        std::string regs;
        for (int r = 0; r < 16; ++r) regs += Format(" %02X", MemoryImage[0x0320 + r]);
        Say(Format("VIA2  0320-032F%s", regs.c_str()));
    }
    if (SerialControllerFitted())
        Say(Format("ACIA  command %02X control %02X, %d byte%s waiting%s, interrupt line %s",
                   MemoryImage[0x031E], MemoryImage[0x031F],
                   static_cast<uint8_t>(AciaState.WriteIndex - AciaState.ReadIndex),
                   static_cast<uint8_t>(AciaState.WriteIndex - AciaState.ReadIndex) == 1 ? "" : "s",
                   AciaState.ReceiveFull ? ", receive register full" : "",
                   PendingRequests & IrqAcia ? "active" : "quiet"));
    if (Settings.DiskControllerPresent) {
        const uint16_t block = Settings.Jasmin ? 0x03F4 : 0x0310;
        const DriveSlotRecord& slot = DriveSlots[FloppyController.Drive & 3];
        Say(Format("Disk  %s command %02X status %02X track %02X sector %02X data %02X; drive %c side %u%s%s",
                   Settings.Jasmin ? "Jasmin" : "Microdisc", FloppyController.Command, MemoryImage[block],
                   MemoryImage[block + 1], MemoryImage[block + 2], MemoryImage[block + 3],
                   'A' + static_cast<int>(FloppyController.Drive & 3), FloppyController.Side,
                   FloppyController.TransferActive ? ", transfer running" : "",
                   FloppyController.Stalled ? ", waiting for a disk" : ""));
        Say(Format("      %s%s", slot.File ? Visible(slot.Name).Text : "no disk in the drive",
                   slot.File && slot.ReadOnly ? " (read-only)" : ""));
    }
    std::string ay;
    for (int r = 0; r < 16; ++r) ay += Format(" %02X", AyRegisters[r]);
    Say(Format("AY    selected R%d; R0-R15%s", SelectedRegister, ay.c_str()));
    Say(Format("Tape  %s mode, relay %s%s; %s", TapeSignalMode ? "signal" : "fast",
               TapeRelayOn ? "on" : "off", TapeRecording ? ", recording" : "",
               MountedTape.File ? Format("%s at byte %ld of %ld", Visible(MountedTape.Name).Text,
                                         TapePosition(), TapeLength())
                                      .c_str()
                                : "no tape mounted"));
    Say(Format("Map   %04X-FFFF reads %s, writes go to %s", RomThreshold,
               SlotName(UpperReadOffset, false).c_str(), SlotName(UpperWriteOffset, true).c_str()));
    Say(Format("Sched frame event %s, media event %s; cycle %u", event(SchedulerState.FrameCountdown).c_str(),
               event(SchedulerState.MediaCountdown).c_str(), CurrentCycle()));
}

} // namespace

// The files the monitor reads are named by the user but may be a FIFO that never ends, a
// device (/dev/zero) or a huge file: only a regular file is read, and no more than the
// command can use.
constexpr uint64_t MaxLoadedBytes = 0x10000;              // lf: the whole address space
constexpr uint64_t MaxLabelFileSize = uint64_t{16} << 20; // ll: far more than 65536 labels take
constexpr uint64_t MaxCommandsFileSize = uint64_t{4} << 20;

std::string ReadMonitorFile(const std::string& what, const std::string& path, uint64_t maxSize,
                            std::string& error) {
    std::string bytes;
    OutsideRefusal refusal;
    if (ReadOutsideFile(path.c_str(), maxSize, bytes, &refusal)) return bytes;
    error = what + Visible(path.c_str()).Text + " " + OutsideRefusalText(refusal);
    if (refusal == OutsideRefusal::TooLarge)
        error += Format(" (more than %llu bytes)", static_cast<unsigned long long>(maxSize));
    return {};
}

void CommandLoadFile(const std::vector<std::string>& w) {
    NeedArguments(w, 2, 2, "lf FILE ADDR");
    std::string error;
    const std::string bytes = ReadMonitorFile("", w[1], MaxLoadedBytes, error);
    if (!error.empty()) throw CommandError{error};
    Space space;
    const uint16_t address = SpaceAddress(w[2], space);
    if (bytes.empty() || address + bytes.size() > 0x10000)
        throw CommandError{Format("%zu bytes do not fit from %04X", bytes.size(), address)};
    for (size_t i = 0; i < bytes.size(); ++i)
        WriteSpace(space, static_cast<uint16_t>(address + i), static_cast<uint8_t>(bytes[i]));
    Say(Format("Loaded %zu bytes at %04X-%04X", bytes.size(), address,
               static_cast<unsigned>(address + bytes.size() - 1)));
}

void CommandLoadLabels(const std::vector<std::string>& w) {
    NeedArguments(w, 1, 1, "ll FILE");
    std::string error;
    const std::string text = ReadMonitorFile("", w[1], MaxLabelFileSize, error);
    if (!error.empty()) throw CommandError{error};
    const size_t before = Mon.Labels.Size();
    if (!Mon.Labels.Load(text, w[1], error)) throw CommandError{error};
    SymbolsChanged();
    Say(Format("%zu labels (%zu new) from %s", Mon.Labels.Size(), Mon.Labels.Size() - before,
               Visible(w[1].c_str()).Text));
}

void CommandListLabels(const std::vector<std::string>& w) {
    int shown = 0;
    for (const auto& [address, name] : Mon.Labels.All()) {
        if (w.size() > 1 && name.find(w[1]) == std::string::npos) continue;
        Say(Format("%04X  %s", address, name.c_str()));
        ++shown;
    }
    if (shown == 0) Say("No labels");
}

// "save 3" and "load 3" are slot 3, the file the Insert and Home keys write and read (a file
// called 3 is given as ./3).
std::string StatePath(const std::vector<std::string>& w) {
    if (w.size() < 2) return SnapshotName();
    const std::string& a = w[1];
    if (a.size() == 1 && a[0] >= '1' && a[0] < '1' + StateSlotCount) return StateSlotFileName(a[0] - '0');
    return a;
}

// The machine as the Dump file holds it; saving changes nothing in the running machine (the
// three stack bytes below S included).
void CommandSave(const std::vector<std::string>& w) {
    NeedArguments(w, 0, 1, "save [FILE|SLOT]");
    const std::string path = StatePath(w);
    // SaveMachineImageFile has said why on the console.
    std::string reason;
    if (!SaveMachineImageFile(path.c_str(), reason)) throw CommandError{"cannot write " + path};
    Say("Saved " + path);
}

void CommandLoad(const std::vector<std::string>& w) {
    NeedArguments(w, 0, 1, "load [FILE|SLOT]");
    const std::string path = StatePath(w);
    std::string problem;
    if (!LoadMachineImageFile(path.c_str(), problem))
        throw CommandError{std::string(Visible(path.c_str()).Text) + " " + problem};
    ClearRequest(ReqLeaveRun);
    // As at a snapshot restart, the machine goes on with the epilogue: requests, interrupt.
    ResumeThroughEpilogue = true;
    Mon.LetNextRun = true;
    Say("Loaded " + path);
    Say(RegisterLine());
}

namespace {

After Execute(const std::string& line) {
    if (Mon.Assembling) return AssembleNextLine(line);
    const std::vector<std::string> w = Words(line);
    if (w.empty()) return After::Stay;
    const std::string c = Lower(w[0]);
    try {
        if (c == "help" || c == "?") {
            CommandHelp();
        } else if (c == "r") {
            for (size_t i = 1; i < w.size(); ++i) SetRegister(w[i]);
            Say(RegisterLine());
        } else if (c == "s") {
            NeedArguments(w, 0, 1, "s [COUNT]");
            const uint32_t count = w.size() > 1 ? Value(w[1]) : 1;
            if (count == 0) throw CommandError{"a step count of 0 runs nothing"};
            Mon.StepsLeft = count;
            return After::Run;
        } else if (c == "n") {
            NeedArguments(w, 0, 0, "n");
            if (MemoryImage[Cpu.FetchPosition] == 0x20) {
                Mon.StepOver = true;
                Mon.StepOverPc = static_cast<uint16_t>(Cpu.PC + 3);
                Mon.StepOverS = Cpu.S;
            } else {
                Mon.StepsLeft = 1;
            }
            return After::Run;
        } else if (c == "sl" || c == "nl") {
            return CommandLineStep(w, c == "nl");
        } else if (c == "rt") {
            NeedArguments(w, 0, 0, "rt");
            Mon.ToReturn = true;
            Mon.ReturnS = Cpu.S;
            return After::Run;
        } else if (c == "u") {
            NeedArguments(w, 1, 1, "u ADDR");
            Space space;
            Mon.UntilPc = SpaceAddress(w[1], space);
            Mon.Until = true;
            return After::Run;
        } else if (c == "g" || c == "x") {
            NeedArguments(w, 0, 1, "g [ADDR]");
            if (w.size() > 1) {
                Space space;
                CpuSetProgramCounter(SpaceAddress(w[1], space), TargetRule::Jump);
            }
            return After::Run;
        } else if (c == "b" && w.size() == 1) {
            CommandBreakList();
        } else if (c == "b" || c == "br" || c == "bw") {
            CommandBreak(c == "b"    ? MonitorBreakKind::Execute
                         : c == "br" ? MonitorBreakKind::Read
                                     : MonitorBreakKind::Write,
                         line);
        } else if (c == "bi") {
            CommandBreak(MonitorBreakKind::Interrupt, line);
        } else if (c == "bl") {
            CommandBreakList();
        } else if (c == "bd") {
            NeedArguments(w, 1, 1, "bd ID|all");
            if (w[1] == "all") {
                Mon.Breakpoints.clear();
            } else {
                const uint32_t id = Value("#" + w[1]);
                const size_t before = Mon.Breakpoints.size();
                std::erase_if(Mon.Breakpoints,
                              [&](const Breakpoint& b) { return static_cast<uint32_t>(b.Id) == id; });
                if (Mon.Breakpoints.size() == before) throw CommandError{"no breakpoint " + w[1]};
            }
            RebuildExecuteMap();
            Say(Format("%zu breakpoint%s left", Mon.Breakpoints.size(),
                       Mon.Breakpoints.size() == 1 ? "" : "s"));
        } else if (c == "bt") {
            CommandBacktrace(w);
        } else if (c == "d") {
            CommandDisassemble(w);
        } else if (c == "a") {
            CommandAssemble(w, line);
        } else if (c == "m") {
            CommandDump(w);
        } else if (c == "w") {
            CommandWrite(w);
        } else if (c == "f") {
            CommandFill(w);
        } else if (c == "h") {
            CommandSearch(w);
        } else if (c == "hr") {
            CommandRefine(w);
        } else if (c == "echo") {
            CommandEcho(line);
        } else if (c == "trace") {
            CommandTrace(w);
        } else if (c == "history") {
            CommandHistory(w);
        } else if (c == "prof") {
            CommandProfile(w);
        } else if (c == "dev") {
            CommandDevices();
        } else if (c == "lf") {
            CommandLoadFile(w);
        } else if (c == "ll") {
            CommandLoadLabels(w);
        } else if (c == "ld") {
            CommandLoadDebugInfo(w);
        } else if (c == "lb") {
            CommandListLabels(w);
        } else if (c == "lc") {
            Mon.Labels.Clear();
            Mon.Debug.Clear();
            SymbolsChanged();
            Say("Labels and debug information cleared");
        } else if (c == "save") {
            CommandSave(w);
        } else if (c == "load") {
            CommandLoad(w);
        } else if (c == "q") {
            if (MonitorTerminal) MonitorTerminal->Close();
            Mon.Trace.Stop();
            if (Mon.Output) std::fclose(Mon.Output);
            Mon.Output = nullptr;
            ShutDown();
        } else {
            throw CommandError{"unknown command \"" + w[0] + "\" (help lists them)"};
        }
    } catch (const CommandError& e) {
        Say("? " + e.Text);
    }
    return After::Stay;
}

// ---- the stop ---------------------------------------------------------------------------------

std::string Prompt() {
    return Mon.Assembling ? Format("a %04X> ", Mon.AssembleAt) : "mon> ";
}

// The next command: from the commands file while it lasts, then from the terminal. False when
// there is neither (or the terminal was closed with Ctrl-D): the machine runs on.
bool NextCommand(std::string& line) {
    while (!Mon.Script.empty()) {
        line = Mon.Script.front();
        Mon.Script.pop_front();
        // Blank lines and comments only mean something to the assembler: a blank line ends it.
        const size_t start = line.find_first_not_of(" \t");
        if (!Mon.Assembling && (start == std::string::npos || line[start] == ';')) continue;
        Say(Prompt() + line);
        return true;
    }
    if (Mon.TestOutput || !Interactive()) return false;
    if (!ReadingInteractive && Mon.Output) {
        // The stop went to the output file only: the person at the keyboard sees it now.
        std::istringstream header(StopHeader);
        std::string shown;
        while (std::getline(header, shown)) Show(shown);
    }
    ReadingInteractive = true;
    if (TerminalOpen()) return MonitorTerminal->ReadLine(Prompt().c_str(), line);
    return OverlayReadLine(Prompt().c_str(), line);
}

// The machine goes on: the instruction at PC runs next without the watch seeing it again,
// so it is recorded here.
void Resume() {
    OverlayClose();
    ReadingInteractive = false;
    Mon.Open = false;
    Mon.CycleAtResume = CurrentCycle();
    Mon.LastInterrupts = InterruptsTaken;
    if (!ResumeThroughEpilogue) Observe();
}

// Runs commands until one lets the machine go on. A stop that runs out of commands lets it go
// on too, unless a test drives the monitor: then the machine is parked at the stop.
void RunCommands() {
    Mon.Open = true;
    std::string line;
    for (;;) {
        if (Mon.Script.empty() && MonitorStopController && !Mon.TestOutput) {
            if (MonitorStopController(Mon.LastStop)) break;
            // The controller has gone (its client left): a quiet stop has nothing to show.
            if (Mon.LastStop.Kind == MonitorStopKind::Quiet) break;
        }
        if (!NextCommand(line)) {
            if (Mon.TestOutput) {
                Mon.Parked = true;
                // The loop goes back through the epilogue, where ReqLeaveRun leaves it before
                // the instruction starts.
                ResumeThroughEpilogue = true;
                RaiseRequest(ReqLeaveRun);
                return;
            }
            if (!ReadingInteractive) Say("(no more commands: the machine runs on)");
            break;
        }
        if (Execute(line) == After::Run) break;
    }
    Resume();
}

void RunSession(const MonitorStop& stop, const std::string& commands) {
    ClearRun();
    Mon.LastStop = stop;
    if (stop.Kind == MonitorStopKind::Quiet) {
        RunCommands();
        return;
    }
    // A breakpoint's commands run first; when one lets the machine go on (a logging
    // breakpoint), the stop shows nothing else.
    if (!commands.empty()) {
        Mon.Open = true;
        std::istringstream list(commands);
        std::string command;
        while (std::getline(list, command, ';'))
            if (Execute(command) == After::Run) {
                Resume();
                return;
            }
    }
    std::string header = Format("%s (+%u cycles)\n", stop.Why.c_str(), CurrentCycle() - Mon.CycleAtResume);
    header += RegisterLine() + "\n";
    const std::string source = SourceLineText(Cpu.PC);
    if (!source.empty()) header += source + "\n";
    const std::string* name = Mon.Labels.NameAt(Cpu.PC);
    if (name) header += *name + ":\n";
    uint16_t next;
    header += "> " + Disassembly(Cpu.PC, Space{}, next) + "\n";
    StopHeader = header;
    std::istringstream lines(header);
    std::string line;
    while (std::getline(lines, line)) Say(line);
    Mon.NextDisassembly = Cpu.PC;
    RunCommands();
}

void MonitorWatch() {
    MonitorStop stop;
    std::string commands;
    if (Mon.Parked) {
        Mon.Parked = false;
        RunCommands();
    } else if (Mon.LetNextRun) {
        Mon.LetNextRun = false;
        Mon.LastInterrupts = InterruptsTaken;
        Observe();
    } else if (!Mon.Open && CheckStop(stop, commands)) {
        RunSession(stop, commands);
    } else {
        Observe();
    }
    UpdateWatch();
}

} // namespace

} // namespace mon

using namespace mon;

bool MonitorConfigure(bool stopAtStart, const char* commandsFile, const char* outputFile,
                      std::string& error) {
    MonitorKey = MonitorRequestStop;
    Mon.StopAtStart = stopAtStart || commandsFile;
    if (commandsFile) {
        const std::string text =
            ReadMonitorFile("Monitor commands file ", commandsFile, MaxCommandsFileSize, error);
        if (!error.empty()) return false;
        std::istringstream in(text);
        std::string line;
        while (std::getline(in, line)) {
            if (!line.empty() && line.back() == '\r') line.pop_back();
            // Comments go; blank lines stay, since one ends the assembler's lines.
            const size_t start = line.find_first_not_of(" \t");
            if (start != std::string::npos && line[start] == ';') continue;
            Mon.Script.push_back(start == std::string::npos ? std::string() : line.substr(start));
        }
    }
    if (outputFile) {
        // The same guards as the other outputs: quorvane.ini, the commands file or a planted
        // link are never emptied or written through.
        Mon.Output = CreateOutputFile(outputFile, "monitor output", error);
        if (!Mon.Output) return false;
    }
    return true;
}

void MonitorArmStart() {
    Mon.CycleAtResume = CurrentCycle();
    Mon.LastInterrupts = InterruptsTaken;
    if (!Mon.StopAtStart) return;
    Mon.StopNext = true;
    Mon.StopNextKind = MonitorStopKind::Entry;
    Mon.StopNextReason = "Stopped before the first instruction";
    UpdateWatch();
}

void MonitorRequestStop() {
    MonitorRequestStopFor("Stopped by the monitor key");
}

void MonitorRequestStopFor(const char* reason) {
    if (Mon.Open) return;
    Mon.StopNext = true;
    Mon.StopQuietly = false;
    Mon.StopNextKind = MonitorStopKind::Pause;
    Mon.StopNextReason = reason;
    UpdateWatch();
    RaiseRequest(ReqLeaveRun);
}

void MonitorRequestQuietStop() {
    if (Mon.Open || Mon.StopNext) return;
    Mon.StopNext = Mon.StopQuietly = true;
    Mon.StopNextReason.clear();
    UpdateWatch();
    RaiseRequest(ReqLeaveRun);
}

bool MonitorStopped() {
    return Mon.Open;
}

bool MonitorCommand(const std::string& line, std::string& out) {
    std::string* outer = Mon.Capture;
    Mon.Capture = &out;
    const After after = Execute(line);
    Mon.Capture = outer;
    UpdateWatch();
    return after == After::Run;
}

void MonitorTestDrive(std::string* output) {
    Mon.TestOutput = output;
}

void MonitorQueue(const std::string& line) {
    Mon.Script.push_back(line);
}

void MonitorReset() {
    Mon.Parked = Mon.Open = Mon.LetNextRun = false;
    ClearRun();
    Mon.Breakpoints.clear();
    RebuildExecuteMap();
    Mon.Labels.Clear();
    Mon.Debug.Clear();
    Mon.Script.clear();
    Mon.NextId = 1;
    Mon.Assembling = false;
    Mon.Hits.clear();
    Mon.HitValues.clear();
    Mon.HitLength = 0;
    Mon.Trace.Stop();
    Mon.Profiler.Reset();
    Mon.ProfileRanges.clear();
    Mon.History.Clear();
    InstructionWatchOn = false;
}

namespace {

// A breakpoint set or taken away by the debug adapter while the machine runs takes effect once
// the processor's loop is entered again, with the dispatch the watch then asks for.
void WatchChanged() {
    const bool was = InstructionWatchOn;
    UpdateWatch();
    if (!Mon.Open && was != InstructionWatchOn) RaiseRequest(ReqLeaveRun);
}

} // namespace

int MonitorAddBreakpoint(const MonitorBreakpointRequest& request, std::vector<uint16_t>& addresses, int& line,
                         std::string& error) {
    addresses.clear();
    try {
        std::vector<std::string> place;
        if (!request.SourceFile.empty())
            place.push_back(request.SourceFile + ":" + std::to_string(request.SourceLine));
        else if (request.Kind != MonitorBreakKind::Interrupt)
            place.push_back(request.Where);
        if (!request.End.empty()) place.push_back(request.End);
        const Breakpoint& b = AddBreakpoint(request.Kind, place, request.Condition, request.After,
                                            request.Commands, request.Owner, line);
        for (const AddressRange& r : b.Ranges) addresses.push_back(r.First);
        WatchChanged();
        return b.Id;
    } catch (const CommandError& e) {
        error = e.Text;
        return 0;
    }
}

void MonitorRemoveBreakpoints(const std::string& owner) {
    std::erase_if(Mon.Breakpoints, [&](const Breakpoint& b) { return b.Owner == owner; });
    RebuildExecuteMap();
    WatchChanged();
}

namespace {

bool Loading(void (*command)(const std::vector<std::string>&), const std::vector<std::string>& w,
             std::string& error) {
    std::string out;
    std::string* outer = Mon.Capture;
    Mon.Capture = &out;
    bool done = true;
    try {
        command(w);
    } catch (const CommandError& e) {
        error = e.Text;
        done = false;
    }
    Mon.Capture = outer;
    if (done && !out.empty()) Say(out.substr(0, out.size() - 1));
    return done;
}

} // namespace

bool MonitorLoadFile(const std::string& path, const std::string& address, std::string& error) {
    return Loading(CommandLoadFile, {"lf", path, address}, error);
}

bool MonitorLoadLabels(const std::string& path, std::string& error) {
    return Loading(CommandLoadLabels, {"ll", path}, error);
}

bool MonitorLoadDebugInfo(const std::string& path, std::string& error) {
    return Loading(CommandLoadDebugInfo, {"ld", "\"" + path + "\""}, error);
}

const LabelTable& MonitorLabels() {
    return Mon.Labels;
}

bool MonitorEvaluate(const std::string& text, uint32_t& value, std::string& error) {
    return EvaluateExpression(text, Context(), value, error);
}

uint8_t MonitorReadByte(uint16_t address) {
    return ReadMapped(address);
}

void MonitorWriteByte(uint16_t address, uint8_t value) {
    WriteSpace(Space{}, address, value);
}

std::string MonitorDisassemble(uint16_t address, int& length) {
    uint16_t next;
    const std::string text = Disassembly(address, Space{}, next);
    length = disasm::Opcodes[ReadMapped(address)].Bytes;
    return text;
}
