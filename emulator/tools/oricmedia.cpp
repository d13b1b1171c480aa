// oricmedia: looks inside the Oric's tapes and disks and converts them. Usage and exit
// statuses in Usage below. Every file is known by its content, never by its name; an output is
// written beside its name first and renamed, and never replaces one of the inputs.
#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "core/little_endian.h"
#include "media/cassette_signal.h"
#include "media/csw_file.h"
#include "media/disk_files.h"
#include "media/disk_image.h"
#include "media/hfe_image.h"
#include "media/outside_file.h"
#include "media/tap_format.h"
#include "media/tape_audio.h"
#include "media/visible_text.h"
#include "media/whole_file.h"

namespace {

// Lists, extracts from, extends and converts Oric tapes and disks from the command line. main
// hands the arguments after the command to one function, which reads its tape, recording or disk
// through Load; Load tells the kind from the bytes and fills a Media. The kind in What then
// decides which part counts: Tape for a .tap, Signal for a recording, Image for a disk. The int
// returned by UsageError, Damaged and the writing functions is the exit status itself and is
// passed up as it is, except that List keeps the highest. The commands that write check the output
// against the inputs before they read any of them.
const char Usage[] =
    "usage: oricmedia COMMAND ...\n"
    "  list FILE...                 what each tape, recording or disk holds\n"
    "  extract FILE ITEM OUT        a program of a tape (ITEM: its number or name) or a file of a\n"
    "                               Sedoric or FT-DOS disk (ITEM: NAME.EXT); OUT ending in .tap gets\n"
    "                               a one-program tape, any other name the bare bytes\n"
    "  add TAPE FILE OUT --start ADDR [--name NAME] [--basic] [--auto]\n"
    "                               OUT: the programs of TAPE (- for none), then FILE's bytes as a\n"
    "                               program loading at ADDR (hexadecimal), machine code unless --basic\n"
    "  convert IN OUT [--slow]      IN a tape (.tap), a recording (WAV, AIFF, FLAC, CSW, or a level\n"
    "                               recording of signal mode) or a disk (MFM_DISK, HFE, ORICDISK);\n"
    "                               OUT by its ending: .tap, .wav, .csw for a tape, .dsk (MFM_DISK) or\n"
    "                               .hfe for a disk. A .tap becomes the signal of the Atmos ROM's\n"
    "                               CSAVE, at 2400 baud (--slow: 300); a recording becomes the .tap\n"
    "                               of the programs it holds, or keeps its own signal in a WAV or CSW\n"
    "exit status: 0 done, 1 bad command line, 2 an input that cannot be read or is damaged (a line\n"
    "  says why; what could be read is still listed or written), 3 an output that cannot be written\n";

// Prints the reason and then the whole usage text, and returns 1 so that a caller can leave with a
// single return statement.
int UsageError(const std::string& line) {
    std::fprintf(stderr, "oricmedia: %s\n%s", line.c_str(), Usage);
    return 1;
}

// Gives the form of a name that goes into a message. The text is handed over as a C string, so a
// name with a zero byte inside is shown only up to that byte.
std::string Shown(const std::string& text) {
    return Visible(text.c_str()).Text;
}

// One line on standard error for a file that cannot be used; the caller's exit status follows.
int Damaged(const std::string& name, const std::string& why, int status = 2) {
    std::fprintf(stderr, "%s: %s\n", Shown(name).c_str(), why.c_str());
    return status;
}

// ---- what a file is -----------------------------------------------------------------------

enum class Kind { Tap, Recording, Disk, Unknown };

// Filled by Load and valid only when Load returned true. Read What first: for a level recording
// Tape still holds the result of the failed attempt to read the bytes as a .tap, so it must not be
// used there.
struct Media {
    std::string Name;
    Kind What = Kind::Unknown;
    std::string Format; // "tape", "WAV recording", "CSW recording", "level recording", "HFE image" ...
    std::vector<uint8_t> Bytes; // the file
    TapContents Tape;           // a .tap
    CassetteSignal Signal;      // a recording, or a .tap's encoding
    std::vector<uint8_t> Image; // a disk, as an MFM_DISK image
    DiskFormat Disk = DiskFormat::MfmDisk;
};

// The size test comes first, so a file shorter than the signature gives false and memcmp stays
// inside the buffer. The length comes from strlen, so a signature cannot contain a zero byte.
bool StartsWith(const std::vector<uint8_t>& b, const char* text, size_t at = 0) {
    const size_t n = std::strlen(text);
    return b.size() >= at + n && std::memcmp(b.data() + at, text, n) == 0;
}

bool IsSound(const std::vector<uint8_t>& b) {
    // RIFF and FORM are general containers: the four bytes after the tag are a size, and the type
    // that makes them sound stands at offset 8.
    return (StartsWith(b, "RIFF") && StartsWith(b, "WAVE", 8)) || StartsWith(b, "RF64") ||
           (StartsWith(b, "FORM") && (StartsWith(b, "AIFF", 8) || StartsWith(b, "AIFC", 8))) ||
           StartsWith(b, "fLaC") || StartsWith(b, "OggS");
}

// Larger files are no tape or disk (a WAV of a whole cassette side stays well below).
constexpr uint64_t InputLimit = 2ull << 30;

// Tries the kinds in order of certainty: signatures first, then the .tap structure, and last the
// raw levels, which have no mark at all. On false, problem holds the text for the message, while
// What may already be set.
bool Load(const std::string& name, Media& m, std::string& problem) {
    m.Name = name;
    if (!ReadWholeFile(name.c_str(), InputLimit, m.Bytes, problem)) return false;
    const std::vector<uint8_t>& b = m.Bytes;
    if (StartsWith(b, "MFM_DISK") || StartsWith(b, HfeSignature) || StartsWith(b, HfeVersion3Signature) ||
        StartsWith(b, "ORICDISK")) {
        m.What = Kind::Disk;
        // Reads the file a second time, by name, and turns each accepted disk format into one
        // MFM_DISK image. ListDisk, Extract and Convert therefore work on Image and need not know
        // the format of the file.
        if (!ReadDiskImageFile(name.c_str(), m.Image, m.Disk, problem)) return false;
        m.Format = std::string(DiskFormatName(m.Disk)) + " image";
        return true;
    }
    if (IsSound(b)) {
        m.What = Kind::Recording;
        m.Format = StartsWith(b, "RIFF") || StartsWith(b, "RF64") ? "WAV recording" : "sound recording";
        return ReadAudioTapeBytes(b.data(), b.size(), m.Signal, problem);
    }
    if (StartsWith(b, CswSignature)) {
        m.What = Kind::Recording;
        m.Format = "CSW recording";
        return ReadCsw(b.data(), b.size(), m.Signal, problem);
    }
    m.Tape = ReadTap(b.data(), b.size());
    // Damage alone does not rule out a tape: a damaged one is accepted so that its own problem can
    // be reported. Only a problem that begins with "no program" sends the bytes on to the next
    // test, so this line depends on the wording that ReadTap uses.
    if (!m.Tape.Programs.empty() || (m.Tape.Damaged && m.Tape.Problem.rfind("no program", 0) != 0)) {
        m.What = Kind::Tap;
        m.Format = "tape";
        return true;
    }
    // Anything else may be what signal mode records: one level a bit.
    m.Signal = SignalFromLevels(b.data(), b.size());
    // Nearly any bytes can be taken as levels, so finding at least one program is the only proof.
    // The sound and CSW branches ask for no program, which lets Convert pass on a signal that
    // holds none.
    if (!DecodeCassette(m.Signal).Programs.empty()) {
        m.What = Kind::Recording;
        m.Format = "level recording";
        return true;
    }
    problem = "is not a tape, a recording of one or a disk image";
    return false;
}

// Pads to four digits, so 0x501 gives "0x0501". The buffer has room for five digits and the final
// zero, and snprintf cuts anything longer.
std::string Hex(uint32_t value) {
    char text[8];
    std::snprintf(text, sizeof text, "0x%04X", value);
    return text;
}

std::string Plural(size_t n, const char* one, const char* many) {
    return std::to_string(n) + " " + (n == 1 ? one : many);
}

// The programs of a tape, as the ROM's header describes them.
void PrintProgram(size_t index, const uint8_t* header, const std::string& name, size_t held, size_t claimed) {
    // The header keeps each address as two separate bytes: a high byte of 0x05 and a low byte of
    // 0x01 give 0x0501.
    const uint16_t start = static_cast<uint16_t>(header[TapHeaderStartHigh] << 8 | header[TapHeaderStartLow]);
    const uint16_t end = static_cast<uint16_t>(header[TapHeaderEndHigh] << 8 | header[TapHeaderEndLow]);
    std::printf("  %2zu  %-16s %-9s %s-%s %6zu bytes%s", index + 1, Shown(name).c_str(),
                TapTypeName(header[TapHeaderType]).c_str(), Hex(start).c_str(), Hex(end).c_str(), claimed,
                header[TapHeaderAutoRun] ? "  auto-run" : "");
    // claimed is the length the header promises and held is what was really found; with 100
    // claimed and 97 held the row ends in "(3 missing)".
    if (held < claimed) std::printf("  (%zu missing)", claimed - held);
    std::printf("\n");
}

int ListTape(const Media& m) {
    const TapContents& t = m.Tape;
    std::printf("%s: a tape of %s\n", Shown(m.Name).c_str(),
                Plural(t.Programs.size(), "program", "programs").c_str());
    for (size_t i = 0; i < t.Programs.size(); ++i) {
        const TapProgram& p = t.Programs[i];
        PrintProgram(i, p.Header, p.Name, p.Data.size(), p.Claimed());
    }
    // The programs are printed before the problem is reported, so a damaged tape still shows what
    // could be read and yields status 2.
    return t.Problem.empty() ? 0 : Damaged(m.Name, t.Problem);
}

int ListRecording(const Media& m) {
    // Load does not keep the programs it may have decoded, so they are decoded from the signal
    // here. Each one is listed even after a fault; problem keeps the first fault found, and that
    // one is reported at the end.
    const DecodedTape d = DecodeCassette(m.Signal);
    std::printf("%s: a %s of %s, %s\n", Shown(m.Name).c_str(), m.Format.c_str(),
                CassetteTime(m.Signal.End).c_str(), Plural(d.Programs.size(), "program", "programs").c_str());
    std::string problem;
    for (size_t i = 0; i < d.Programs.size(); ++i) {
        const DecodedProgram& p = d.Programs[i];
        std::printf("      at %s, %s\n", CassetteTime(p.StartCycle).c_str(),
                    p.Speed == TapeSpeed::Fast ? "2400 baud" : "300 baud");
        // PrintProgram reads header bytes without checking a length, so a program that ends inside
        // its header has to be caught here. Byte 0 comes before the header, hence the 1 that is
        // added.
        if (p.Bytes.size() < 1 + TapHeaderSize) {
            std::printf("  %2zu  (its header is cut short)\n", i + 1);
        } else {
            // The name begins right after the header and ends at a zero byte. The size test stops
            // the search when the recording breaks off inside the name, and what was read of it is
            // still shown.
            size_t nameEnd = 1 + TapHeaderSize;
            while (nameEnd < p.Bytes.size() && p.Bytes[nameEnd]) ++nameEnd;
            const std::string name(p.Bytes.begin() + 1 + TapHeaderSize,
                                   p.Bytes.begin() + static_cast<long>(nameEnd));
            // Passes the program through ReadTap as a tape of its own, so that claimed and held
            // lengths are worked out by the same rules as for a .tap. If ReadTap finds no program
            // in it, both count as 0.
            const TapContents one = ReadTap(p.TapBytes().data(), p.TapBytes().size());
            const size_t claimed = one.Programs.empty() ? 0 : one.Programs[0].Claimed();
            const size_t held = one.Programs.empty() ? 0 : one.Programs[0].Data.size();
            PrintProgram(i, p.Bytes.data() + 1, name, held, claimed);
        }
        if (p.BadBytes && problem.empty())
            problem = "program " + std::to_string(i + 1) + " has " + Plural(p.BadBytes, "byte", "bytes") +
                      " whose parity failed";
        if (!p.Complete && problem.empty()) problem = "program " + std::to_string(i + 1) + " is cut short";
    }
    // Less than a tenth of a second of unexplained signal is not mentioned. The note is
    // information only and does not change the exit status.
    if (d.UnexplainedCycles >= CassetteCyclesPerSecond / 10)
        std::printf("  %s of signal outside these programs (a loader's own format, or a program not read)\n",
                    CassetteTime(d.UnexplainedCycles).c_str());
    if (d.Programs.empty() && problem.empty()) problem = "holds no program in the ROM's format";
    return problem.empty() ? 0 : Damaged(m.Name, problem);
}

int ListDisk(const Media& m) {
    // The side and track counts are read from the header of the MFM_DISK image at offsets 8 and
    // 12, as little-endian 32-bit numbers. Load has filled Image by then, whatever format the file
    // had.
    const uint32_t sides = GetLe32(m.Image.data() + 8), tracks = GetLe32(m.Image.data() + 12);
    std::printf("%s: an %s, %s of %s\n", Shown(m.Name).c_str(), m.Format.c_str(),
                Plural(sides, "side", "sides").c_str(), Plural(tracks, "track", "tracks").c_str());
    DiskDirectory d;
    std::string problem;
    // The line about sides and tracks is already out at this point, so a disk without a readable
    // directory still shows its geometry before status 2.
    if (!ReadDiskDirectory(m.Image, d, problem)) return Damaged(m.Name, problem);
    const bool sedoric = d.System == DiskFileSystem::Sedoric;
    std::printf("  %s disk \"%s\": %s, %s%s\n", sedoric ? "Sedoric" : "FT-DOS", Shown(d.Title).c_str(),
                Plural(d.Files.size(), "file", "files").c_str(),
                Plural(d.FreeSectors, "free sector", "free sectors").c_str(),
                sedoric ? (" (" + d.Geometry + ")").c_str() : "");
    for (const DiskFileEntry& f : d.Files) {
        std::printf("  %-12s %5u sectors", Shown(f.Name).c_str(), f.Sectors);
        if (!f.Type.empty()) std::printf("  %-5s", f.Type.c_str());
        if (f.Described) {
            std::printf("  %s-%s", Hex(f.Start).c_str(), Hex(f.End).c_str());
            // The execution address is printed for Sedoric only, and for an auto-run file even
            // when it is zero.
            if (sedoric && (f.Exec || f.AutoRun)) std::printf("  exec %s", Hex(f.Exec).c_str());
        }
        if (f.AutoRun) std::printf("  auto-run");
        if (f.Locked) std::printf("  locked");
        if (!f.Problem.empty()) std::printf("  (%s)", f.Problem.c_str());
        std::printf("\n");
    }
    return 0;
}

// Goes on to the next file after one that fails. Each file gets a fresh Media, so nothing is
// carried over from the one before.
int List(int argc, char** argv) {
    if (argc < 1) return UsageError("list: name the files to list");
    int status = 0;
    for (int i = 0; i < argc; ++i) {
        Media m;
        std::string problem;
        int s;
        if (!Load(argv[i], m, problem))
            s = Damaged(argv[i], problem);
        else if (m.What == Kind::Tap)
            s = ListTape(m);
        else if (m.What == Kind::Recording)
            s = ListRecording(m);
        else
            s = ListDisk(m);
        // The highest status wins: files giving 0, 2 and 0 make the command return 2.
        if (s > status) status = s;
    }
    return status;
}

// ---- writing ------------------------------------------------------------------------------

bool EndsWith(const std::string& name, const char* ending) {
    // Only the name is put in lower case, so ending must be given in lower case: "GAME.TAP"
    // matches ".tap", but no name could ever match ".TAP".
    const size_t n = std::strlen(ending);
    if (name.size() < n) return false;
    for (size_t i = 0; i < n; ++i)
        if (std::tolower(static_cast<unsigned char>(name[name.size() - n + i])) != ending[i]) return false;
    return true;
}

// An output is never one of the inputs, by name or by being the same file.
bool OutputIsAnInput(const std::string& out, const std::vector<std::string>& inputs) {
    // The plain comparison settles equal names at once; SameFile is for two different names that
    // lead to one file. Add also passes "-" here when it stands for no tape, so "-" is then
    // refused as the output.
    for (const std::string& in : inputs)
        if (in == out || SameFile(in.c_str(), out.c_str())) return true;
    return false;
}

// Returns 0 or 3 and has already printed the reason for a 3, so callers return the value without a
// message of their own.
int Write(const std::string& out, const std::vector<uint8_t>& bytes) {
    std::string problem;
    if (!WriteWholeFile(out.c_str(), bytes, problem)) return Damaged(out, "cannot be written: " + problem, 3);
    return 0;
}

int WriteSignal(const std::string& out, const CassetteSignal& signal) {
    // Any name that does not end in .wav gets CSW bytes. Convert has checked the ending before it
    // calls this, so the only other one that arrives is .csw.
    if (EndsWith(out, ".wav")) {
        std::string problem;
        if (!WriteAudioTape(out.c_str(), signal, problem))
            return Damaged(out, "cannot be written: " + problem, 3);
        return 0;
    }
    return Write(out, CswBytes(signal));
}

CassetteSignal SignalOfTap(const TapContents& tape, TapeSpeed speed) {
    // Goes by way of levels, one for each bit, and then uses the same SignalFromLevels that Load
    // applies to a level recording.
    const std::vector<uint8_t> levels = EncodeTapLevels(tape.Programs, speed);
    return SignalFromLevels(levels.data(), levels.size());
}

int Convert(int argc, char** argv) {
    std::vector<std::string> names;
    bool slow = false;
    for (int i = 0; i < argc; ++i) {
        // Options may stand before, between or after the names. A word with a single dash counts
        // as a name.
        if (std::strcmp(argv[i], "--slow") == 0)
            slow = true;
        else if (argv[i][0] == '-' && argv[i][1] == '-')
            return UsageError(std::string("convert: unknown option ") + Shown(argv[i]));
        else
            names.push_back(argv[i]);
    }
    if (names.size() != 2) return UsageError("convert: give the input and the output");
    const std::string& out = names[1];
    // Comes before any reading or writing, because writing the result over the input would destroy
    // the only copy of it.
    if (OutputIsAnInput(out, {names[0]})) return Damaged(out, "is the input; give another name", 3);
    const bool toTape = EndsWith(out, ".tap"), toSignal = EndsWith(out, ".wav") || EndsWith(out, ".csw");
    const bool toDisk = EndsWith(out, ".dsk") || EndsWith(out, ".hfe");
    // The ending is checked before the input is loaded, so a mistyped output name fails at once
    // and not after a long decode.
    if (!toTape && !toSignal && !toDisk)
        return UsageError("convert: the output's name ends in .tap, .wav, .csw, .dsk or .hfe");
    Media m;
    std::string problem;
    if (!Load(names[0], m, problem)) return Damaged(names[0], problem);
    if (m.What == Kind::Disk) {
        if (!toDisk) return Damaged(names[0], "is a disk image; it converts to .dsk or .hfe");
        if (EndsWith(out, ".hfe")) {
            const std::vector<uint8_t> hfe = MfmDiskToHfe(m.Image.data(), m.Image.size());
            // An empty result is how MfmDiskToHfe says that the disk does not fit the format, so
            // nothing is written in that case.
            if (hfe.empty()) return Damaged(names[0], "has more tracks than an HFE image holds");
            return Write(out, hfe);
        }
        return Write(out, m.Image);
    }
    if (toDisk) return Damaged(names[0], "is a tape; it converts to .tap, .wav or .csw");
    if (m.What == Kind::Tap) {
        // A damaged tape is refused before the output is touched, unlike a recording, whose
        // readable programs are written first and whose faults are reported afterwards.
        if (m.Tape.Damaged) return Damaged(names[0], m.Tape.Problem);
        const int written =
            toTape ? Write(out, m.Bytes)
                   : WriteSignal(out, SignalOfTap(m.Tape, slow ? TapeSpeed::Slow : TapeSpeed::Fast));
        // What the tape lacks was sent as 0xFF, as fast mode gives it: still said.
        if (written == 0 && !m.Tape.Problem.empty())
            return Damaged(names[0], m.Tape.Problem + "; 0xFF stands for what is missing");
        return written;
    }
    // A recording: its own signal into a WAV or CSW; its programs into a .tap.
    if (toSignal) return WriteSignal(out, m.Signal);
    const DecodedTape d = DecodeCassette(m.Signal);
    if (d.Programs.empty()) return Damaged(names[0], "holds no program in the ROM's format");
    const int written = Write(out, d.Tap());
    if (written) return written;
    // The .tap is already written here and stays in place. The loop only looks for the first
    // program with a fault, to name it and return 2 instead of 0; for one program with both
    // faults, being cut short is the one reported.
    for (size_t i = 0; i < d.Programs.size(); ++i) {
        const DecodedProgram& p = d.Programs[i];
        if (!p.Complete)
            return Damaged(names[0], "program " + std::to_string(i + 1) + " is cut short; " + out +
                                         " holds what was read");
        if (p.BadBytes)
            return Damaged(names[0], "program " + std::to_string(i + 1) + " has " +
                                         Plural(p.BadBytes, "byte", "bytes") + " whose parity failed; " +
                                         out + " holds them as read");
    }
    return 0;
}

// ---- extract and add ------------------------------------------------------------------------

bool EqualIgnoringCase(const std::string& a, const std::string& b) {
    // Sizes are compared first, so the loop can index both strings with the same i.
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (std::toupper(static_cast<unsigned char>(a[i])) != std::toupper(static_cast<unsigned char>(b[i])))
            return false;
    return true;
}

// Takes "501", "$501" and "0x501" alike, all as 0x0501. value is written only on success, so a
// refused text leaves the caller's address unchanged.
bool ParseAddress(const char* text, uint16_t& value) {
    if (text[0] == '$') ++text;
    if (text[0] == '0' && (text[1] == 'x' || text[1] == 'X')) text += 2;
    // strtoul would accept leading blanks and a sign, and would read an empty text as 0; asking
    // for a hexadecimal digit first shuts these out.
    if (!std::isxdigit(static_cast<unsigned char>(*text))) return false;
    char* end;
    errno = 0;
    const unsigned long v = std::strtoul(text, &end, 16);
    // errno catches a number too large for strtoul, *end catches trailing characters as in "501h",
    // and the last test refuses "10000", which is one past the top address.
    if (errno || *end || v > 0xFFFF) return false;
    value = static_cast<uint16_t>(v);
    return true;
}

// Name, type, auto-run flag and start address survive only in a .tap, whose header has room for
// them; with any other ending they are dropped and just the data is written.
int WriteExtracted(const std::string& out, const std::string& name, uint8_t type, bool autoRun,
                   uint16_t start, const std::vector<uint8_t>& data) {
    if (EndsWith(out, ".tap"))
        return Write(out, TapProgramBytes(name, type, autoRun, start, data.data(), data.size()));
    return Write(out, data);
}

int Extract(int argc, char** argv) {
    if (argc != 3) return UsageError("extract: give the file, the item and the output");
    const std::string in = argv[0], item = argv[1], out = argv[2];
    if (OutputIsAnInput(out, {in})) return Damaged(out, "is the input; give another name", 3);
    Media m;
    std::string problem;
    if (!Load(in, m, problem)) return Damaged(in, problem);
    if (m.What == Kind::Disk) {
        DiskDirectory d;
        if (!ReadDiskDirectory(m.Image, d, problem)) return Damaged(in, problem);
        for (const DiskFileEntry& f : d.Files) {
            // Takes the first entry whose full name matches, ending included, in either case of
            // letters.
            if (!EqualIgnoringCase(f.Name, item)) continue;
            std::vector<uint8_t> data;
            if (!ReadDiskFile(m.Image, d, f, data, problem)) return Damaged(in, problem);
            std::string base = f.Name.substr(0, f.Name.find('.'));
            // On a disk the type is a word, while the tape header wants a byte: "BASIC" becomes
            // 0x00 and every other type 0x80. The name goes in without its ending, so "GAME.COM"
            // becomes "GAME".
            return WriteExtracted(out, base, f.Type == "BASIC" ? 0x00 : 0x80, f.AutoRun, f.Start, data);
        }
        return Damaged(in, "holds no file " + Shown(item));
    }
    // A tape's programs: those of the .tap, or those a recording decodes to.
    TapContents tape = m.Tape;
    // Turns the decoded programs into .tap bytes and reads those back, so that the search below
    // handles both sources in one form.
    if (m.What == Kind::Recording) {
        const std::vector<uint8_t> tap = DecodeCassette(m.Signal).Tap();
        tape = ReadTap(tap.data(), tap.size());
    }
    char* end;
    // The item counts as a number only if the digits reach its end: "3" can mean the third
    // program, while "3D" can only be a name. An empty item gives 0, which equals no position
    // because they are counted from 1.
    const unsigned long number = std::strtoul(item.c_str(), &end, 10);
    for (size_t i = 0; i < tape.Programs.size(); ++i) {
        const TapProgram& p = tape.Programs[i];
        // Number and name are tested together for each program, so the first program on the tape
        // that fits either way is taken.
        if (!(*end == '\0' && number == i + 1) && !EqualIgnoringCase(p.Name, item)) continue;
        // An incomplete program is refused outright and no output is made, since a bare file would
        // not show that its end is missing.
        if (p.Data.size() < p.Claimed())
            return Damaged(in, "program " + std::to_string(i + 1) + " ends " +
                                   std::to_string(p.Claimed() - p.Data.size()) + " bytes early");
        return WriteExtracted(out, p.Name, p.Header[TapHeaderType], p.AutoRun(), p.Start(), p.Data);
    }
    return Damaged(in, "holds no program " + Shown(item));
}

int Add(int argc, char** argv) {
    std::vector<std::string> names;
    std::string name;
    bool basic = false, autoRun = false, haveStart = false;
    uint16_t start = 0;
    for (int i = 0; i < argc; ++i) {
        const std::string a = argv[i];
        if (a == "--basic") {
            basic = true;
        } else if (a == "--auto") {
            autoRun = true;
        } else if ((a == "--start" || a == "--name") && i + 1 < argc) {
            // The value is taken with ++i, so the message for a bad address below shows the value
            // and not the option.
            if (a == "--name") {
                name = argv[++i];
            } else if (!ParseAddress(argv[++i], start)) {
                return UsageError("add: --start takes a hexadecimal address, not " + Shown(argv[i]));
            } else {
                haveStart = true;
            }
        } else if (a.size() > 2 && a[0] == '-' && a[1] == '-') {
            return UsageError("add: unknown option " + Shown(a));
        } else {
            names.push_back(a);
        }
    }
    if (names.size() != 3) return UsageError("add: give the tape (or -), the file and the output");
    if (!haveStart) return UsageError("add: say where the program loads with --start");
    const std::string &tapeName = names[0], &fileName = names[1], &out = names[2];
    if (OutputIsAnInput(out, {tapeName, fileName})) return Damaged(out, "is an input; give another name", 3);
    if (name.size() > 16) return UsageError("add: a name has at most 16 characters");
    std::vector<uint8_t> tape, data;
    std::string problem;
    if (tapeName != "-") {
        Media m;
        if (!Load(tapeName, m, problem)) return Damaged(tapeName, problem);
        if (m.What != Kind::Tap) return Damaged(tapeName, "is not a .tap");
        // Even a lesser problem is refused here, because the new program goes straight after the
        // last byte: if the last program were short, a reader could take the added bytes for its
        // missing data.
        if (m.Tape.Damaged || !m.Tape.Problem.empty()) return Damaged(tapeName, m.Tape.Problem);
        tape = m.Bytes;
    }
    if (!ReadWholeFile(fileName.c_str(), 0x10000, data, problem)) return Damaged(fileName, problem);
    if (data.empty()) return Damaged(fileName, "is empty");
    // The sum is made in size_t, as 16 bits would wrap. The last byte may lie at 0xFFFF but not
    // beyond: from 0x0501 there is room for 0xFAFF bytes.
    if (size_t{start} + data.size() > 0x10000)
        return Damaged(fileName, "does not fit between " + Hex(start) + " and 0xFFFF");
    if (name.empty()) {
        // The file's own name, without its folder and ending, as the ROM would show it.
        name = fileName.substr(fileName.rfind('/') + 1);
        name = name.substr(0, name.find('.'));
        for (char& c : name) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
        if (name.size() > 16) name.resize(16);
    }
    const std::vector<uint8_t> program =
        TapProgramBytes(name, basic ? 0x00 : 0x80, autoRun, start, data.data(), data.size());
    // The bytes of the old tape are kept exactly as they were, and the program is appended after
    // them. With "-" the vector is empty and the result is a tape of one program.
    tape.insert(tape.end(), program.begin(), program.end());
    return Write(out, tape);
}

} // namespace

int main(int argc, char** argv) {
    if (argc < 2) return UsageError("give a command");
    const std::string command = argv[1];
    if (command == "--help" || command == "help") {
        std::printf("%s", Usage);
        return 0;
    }
    // The count and the pointer move together past the program name and the command, so each
    // command finds its first own argument at index 0.
    if (command == "list") return List(argc - 2, argv + 2);
    if (command == "extract") return Extract(argc - 2, argv + 2);
    if (command == "add") return Add(argc - 2, argv + 2);
    if (command == "convert") return Convert(argc - 2, argv + 2);
    return UsageError("unknown command " + Shown(command));
}
