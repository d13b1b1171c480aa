// The one process-wide record filled from quorvane.ini and the command line before the
// machine exists. The board reads it when it wires the machine (the devices never do); the host
// and the panel read it too, and only the speed changes at run time.
#pragma once

#include <cstdint>
#include <cstdio>

enum class RomKind : uint8_t { Oric1 = 0, Atmos = 1 };

inline constexpr int FileNameSize = 128; // 127 characters and the terminator
inline constexpr int SerialNameSize = 64;
inline constexpr int MenuTextCount = 35;
inline constexpr int MenuTextSize = 41; // 40 characters and the terminator
inline constexpr int SettingsLineLength = 255;

// The joystick interface on the printer port ("Joystick="): none, this machine's one-stick
// wiring ("yes"), or one of the interfaces games support by name.
enum class JoystickKind : uint8_t { None, OneStick, Ijk, Pase, Altai };

struct SettingsRecord {
    const char* OricDir = "";
    const char* TempDir = "";
    RomKind RomType = RomKind::Atmos;
    bool Telestrat = false;
    bool DiskControllerPresent = false;
    bool Jasmin = false;
    char Oric1Rom[FileNameSize] = {};
    char AtmosRom[FileNameSize] = {};
    char MicrodiscEprom[FileNameSize] = {};
    char JasminEprom[FileNameSize] = {};
    char Bank[8][FileNameSize] = {}; // Bank[1] .. Bank[7]; Bank[0] is the overlay RAM and unused
    uint8_t RamPattern = 0;
    bool Drive[4] = {};          // DriveA .. DriveD
    bool DriveLineGiven[4] = {}; // quorvane.ini has a DriveX= line of its own for the drive
    uint32_t CyclesPerFrame = 20000;
    uint32_t NominalCyclesPerFrame = 20000;
    bool AsynchronousController = false;
    char SerialPort[SerialNameSize] = {};
    bool SerialEnabled = false;
    bool RealTimeClock = false;
    bool Joystick = false; // JoystickKind is not None
    JoystickKind JoystickInterface = JoystickKind::None;
    bool JoystickPort = false;
    bool Printer = false;
    char PrinterOutput[FileNameSize] = {};
    // Print-outs go after what the output file already holds unless PrinterAppend=no.
    bool PrinterAppend = true;
    char DumpFile[FileNameSize] = {};
    char MenuTexts[MenuTextCount][MenuTextSize] = {};
    // The slots quorvane.ini gives (an empty text included); the menu has its own for the others.
    bool MenuTextGiven[MenuTextCount] = {};
    bool Monochrome = false;
    bool CubeMode = false;
    bool RestoreFromDump = false;
    int DriveCount = 0;
    // "DiskController=", "Computer=" naming the Telestrat, -d, -j or -t chose the controller:
    // a disk given on the command line then does not.
    bool ControllerNamed = false;
    // Our own window keys: the whole-number magnification of the picture (1 to 16) and whether
    // the window starts full screen.
    int WindowScale = 3;
    bool FullScreen = false;
    // "Rewind=": the seconds of history the rewind key can go back (0: none), and whether the
    // file named it (a headless or --warp run keeps a history only then).
    int RewindSeconds = 60;
    bool RewindNamed = false;
};

extern SettingsRecord Settings;

// The snapshot's name unless the DumpFile setting gives another.
inline constexpr const char* SnapshotFileName = "Dump";
// The snapshot file: the DumpFile setting when it names one, "Dump" (in the current folder)
// otherwise.
const char* SnapshotName();

// Options of the host side that begin with two dashes, so they never collide with the
// machine's own options; the host layer acts on them.
struct HostOptionsRecord {
    bool Headless = false;
    bool Warp = false;
    const char* EventsFile = nullptr;     // points into the argument vector
    const char* MoreEventsFile = nullptr; // a second --events, read after the first
    const char* WavFile = nullptr;
    const char* VideoFile = nullptr;        // --record-video FILE
    const char* AutoType = nullptr;         // typed at the ROM's first key wait
    const char* SnapshotFile = nullptr;     // a snapshot named as a bare argument: DumpFile and -r
    const char* TapeFile = nullptr;         // --tape: the tape mounted at start
    bool TapeSignal = false;                // --tape-signal: a .tap too plays as the cassette signal
    bool TapeFast = false;                  // --tape-fast: a recording's programs load at once
    bool Monitor = false;                   // --monitor: stop before the first instruction
    const char* MonitorCommands = nullptr;  // --monitor-commands FILE
    const char* MonitorOutput = nullptr;    // --monitor-output FILE
    const char* Dap = nullptr;              // --dap PORT|stdio: the debug adapter
    const char* RecordEventsFile = nullptr; // --record-events FILE
};

extern HostOptionsRecord HostOptions;

// The settings file ReadSettingsFile read ("" before), kept so outputs can be checked against it.
extern char SettingsFilePath[];

// Fills Settings from the environment (ORIC, TEMP) and from quorvane.ini; a missing file
// ends the process with status 1.
void ReadSettingsFile(const char* const* environment);

// The line handling of the settings file on an open stream (no menu-text clearing).
void ReadSettingsStream(FILE* file);

// Takes one quorvane.ini line that no machine key matched: "WindowScale=" (a whole number
// from 1 to 16; anything else changes nothing) and "FullScreen=" (yes/no by the first
// character, as every such key). Returns whether the line was one of them.
inline constexpr int MaxWindowScale = 16;
bool ReadWindowSetting(const char* line);

// "Rewind=": the history's length in seconds (1 to 3600), or no/off/0 for none; anything else
// keeps the length it had. Returns whether the line was that key.
inline constexpr int MaxRewindSeconds = 3600;
bool ReadRewindSetting(const char* line);

// The host's own keys of quorvane.ini (the window's look, the keys, the videos), which the
// program gives the settings reader before it reads the file: a line no other key took goes to
// it last. Returns whether the line was one of its keys.
extern bool (*HostSettingReader)(const char* line);
