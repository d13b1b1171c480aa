#include "program/usage.h"

#include <cstdio>
#include <cstdlib>

void PrintUsageText() {
    std::fputs("Usage : quorvane [options] [disk_image]... [tape | snapshot]\n"
               "quorvane " QUORVANE_VERSION ", an emulator of the Oric-1, Oric Atmos and Telestrat.\n"
               "A disk boots, a tape is loaded with CLOAD\"\", a snapshot resumes; disks go to\n"
               "drives A to D in the order given. quorvane.ini, in the current folder (or in\n"
               "$ORIC), names the ROM images.\n"
               "\n"
               "The machine:\n"
               "  -1, -a, -t      Oric-1, Atmos (the default), Telestrat\n"
               "  -d, -j          with the Microdisc, with the Jasmin disk controller\n"
               "  -s N            speed in percent of a real Oric (100, the default, is 1 MHz)\n"
               "  -r              resume the snapshot (Dump, or the DumpFile= of quorvane.ini)\n"
               "  -m              a grey picture, as on a monochrome monitor\n"
               "  -q              the picture in a 256 x 256 field with a border\n"
               "Our own:\n"
               "  --tape FILE     the tape mounted at start, and what CLOAD\"\" reads\n"
               "  --tape-signal   tapes play as the cassette signal, a .tap too\n"
               "  --tape-fast     a recording's programs load at once, as a .tap's do\n"
               "  --autotype TEXT typed once the ROM first waits for a key (\\n is Return)\n"
               "  --headless      no window, no sound device\n"
               "  --warp          no pacing: as fast as the host allows\n"
               "  --events FILE   timed keys and requests, one a line (twice: both files)\n"
               "  --wav FILE      record the sound into a WAV file\n"
               "  --record-video FILE  record picture and sound: FILE.mp4, .mkv, .gif or .apng\n"
               "  --monitor       open the monitor before the first instruction\n"
               "  --monitor-commands FILE  monitor commands run at start and at each stop\n"
               "  --monitor-output FILE    where the monitor's output goes\n"
               "  --dap PORT|stdio debug adapter for code editors (127.0.0.1 only)\n"
               "  --record-events FILE  record the run's input as events that --events replays\n"
               "  --help          this text\n"
               "  --version       the version of quorvane\n"
               "\n"
               "Keys: F1 menu, F2 sound on/off, F3 video on/off, F4 speed x 2, F5 normal speed,\n"
               "F6 Jasmin boot, F7 warm reset, F8 cold reset, F9 snapshot and quit, F10 quit,\n"
               "F11 or Pause the monitor, F12 or Print Screen a screenshot, Ctrl+Shift+V paste,\n"
               "Alt+Return full screen; Insert saves the machine into the chosen slot, Home\n"
               "loads it, End chooses the next slot (1 to 9), Delete (held) rewinds.\n",
               stdout);
}

void PrintVersion() {
    std::printf("quorvane %s\n", QUORVANE_VERSION);
}

void PrintUsage() {
    PrintUsageText();
    std::exit(1);
}
