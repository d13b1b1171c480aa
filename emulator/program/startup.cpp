// Start-up in its fixed order, and the host requests the run loop serves between two
// instructions.
#include "program/startup.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string>

#include "board/machine_state.h"
#include "board/machine_wiring.h"
#include "board/rewind_history.h"
#include "board/snapshot.h"
#include "core/cpu.h"
#include "core/machine.h"
#include "core/pacing.h"
#include "core/privileges.h"
#include "core/scheduler.h"
#include "devices/ay_sound.h"
#include "devices/floppy_controller.h"
#include "devices/telestrat_clock.h"
#include "devices/video.h"
#include "host/display.h"
#include "host/event_recording.h"
#include "host/event_script.h"
#include "host/frame_host.h"
#include "host/host_settings.h"
#include "host/host_timing.h"
#include "host/machine_sound.h"
#include "host/quit.h"
#include "host/save_states.h"
#include "host/video_recording.h"
#include "media/listing_file.h"
#include "media/recording_readers.h"
#include "media/screenshot.h"
#include "media/settings.h"
#include "media/tape.h"
#include "media/visible_text.h"
#include "media/wav_recorder.h"
#include "panel/menu.h"
#include "panel/monitor.h"
#include "panel/monitor_terminal.h"
#include "program/command_line.h"
#include "program/play.h"
#include "program/usage.h"

static_assert(ScreenshotWidth == ScreenWidth && ScreenshotHeight == ScreenHeight,
              "a screenshot is the renderer's frame buffer");

namespace {

// The command line that replays a recording: this one without its --record-events, with each
// argument quoted for a shell when it needs it.
std::string ReplayCommandLine(int argc, char** argv) {
    std::string line = "quorvane";
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--record-events") == 0) {
            ++i;
            continue;
        }
        const std::string a = argv[i];
        const bool plain =
            !a.empty() && a.find_first_not_of("abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ"
                                              "0123456789-_./=+,:@%") == std::string::npos;
        if (plain) {
            line += " " + a;
            continue;
        }
        std::string quoted = "'";
        for (char c : a) quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
        line += " " + quoted + "'";
    }
    return line;
}

void SaveScreenshot() {
    static uint8_t picture[ScreenWidth * ScreenHeight];
    if (WarpMode) DrawWholePicture();
    CaptureScreen(picture);
    TakeRequestedScreenshots(picture);
}

// F9 during a disk command: the snapshot waits until the command has finished, so that no
// transfer is ever cut in two; a command that never finishes (a program that stopped reading
// its sector) holds it a second of the machine's time at most.
bool SnapshotMustWait() {
    static bool waiting;
    static uint32_t since;
    const bool busy =
        Settings.DiskControllerPresent && (FloppyController.TransferActive || FloppyController.EventPending);
    if (!busy) {
        waiting = false;
        return false;
    }
    const uint32_t now = CurrentCycle();
    if (!waiting) {
        waiting = true;
        since = now;
    }
    if (now - since < SnapshotWaitFrames * Settings.CyclesPerFrame) return true;
    waiting = false;
    return false;
}

// --dap: the host's debug adapter, on a socket or the standard streams; only the desktop has one.
bool StartDebugAdapter(const HostParts& host, std::string& error) {
    if (host.DebugAdapterStart) return host.DebugAdapterStart(HostOptions.Dap, error);
    error = "--dap: the debug adapter needs the desktop program";
    return false;
}

} // namespace

ServiceResult ServiceRequests() {
    const uint16_t requests = PendingRequests;
    if (requests & ReqWarmReset) {
        __atomic_store_n(&PendingRequests, 0, __ATOMIC_RELAXED);
        if (Settings.Telestrat) {
            ResetDevicesAndProcessor();
        } else {
            CpuSetProgramCounter(ReadVector(0xFFFA), TargetRule::FromC000);
            CycleBudget -= 7;
        }
        return ServiceResult::Reload;
    }
    if (requests & ReqColdReset) {
        __atomic_store_n(&PendingRequests, 0, __ATOMIC_RELAXED);
        ColdReset();
        return ServiceResult::Reload;
    }
    if (requests & ReqDiskBoot) {
        ClearRequest(ReqDiskBoot);
        if (!Settings.Jasmin) return ServiceResult::Continue;
        FloppyControllerReset();
        CpuSetProgramCounter(ReadVector(0xFFFC), TargetRule::UpperArea);
        CycleBudget -= 7;
        return ServiceResult::Reload;
    }
    if ((requests & ReqSnapshotQuit) && !SnapshotMustWait()) {
        ClearRequest(ReqSnapshotQuit);
        SaveSnapshotAndQuit();
        return ServiceResult::Continue;
    }
    if (requests & ReqMenu) {
        RunMenu();
        ClearRequest(ReqMenu);
        // The menu may have mounted or ejected a tape or a disk.
        UpdateWindowTitle();
        return ServiceResult::Continue;
    }
    if (requests & ReqQuit) ShutDown();
    if (requests & ReqScreenshot) {
        SaveScreenshot();
        ClearRequest(ReqScreenshot);
    }
    return ServiceResult::Continue;
}

void RunQuorvane(int argc, char** argv, char** envp, const HostParts& host) {
    DropPrivileges();
    MonitorTerminal = host.Terminal;
    PngScreenshotEncoder = host.PngScreenshot;
    VideoEncoderLoader = host.VideoEncoders;
    RecordingReaders = host.Recordings;
    // Asking for the usage or the version needs no settings file: it answers in any folder.
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--help") == 0) {
            PrintUsageText();
            std::exit(0);
        }
        if (std::strcmp(argv[i], "--version") == 0) {
            PrintVersion();
            std::exit(0);
        }
    }
    HostSettingReader = ReadHostSetting;
    ReadSettingsFile(envp);
    const bool restart = ReadCommandLine(argc, argv);

    // Our own options: a bad events file or an unwritable recording stops here, on the console.
    for (const char* events : {HostOptions.EventsFile, HostOptions.MoreEventsFile}) {
        std::string error;
        if (events && !LoadEventScript(events, error, events == HostOptions.MoreEventsFile)) {
            std::printf("%s\n", error.c_str());
            std::exit(1);
        }
    }
    if (HostOptions.WavFile && !WavOpen(HostOptions.WavFile)) std::exit(1);
    if (std::string error; HostOptions.VideoFile && !StartVideoRecording(HostOptions.VideoFile, error)) {
        std::printf("%s\n", error.c_str());
        std::exit(1);
    }
    ConnectMenuMedia();
    char playError[256];
    if (!PreparePlay(playError, sizeof playError)) {
        std::printf("%s\n", playError);
        std::exit(1);
    }
    if (HostOptions.TapeFile && !UseTapeOption(HostOptions.TapeFile)) std::exit(1);
    if (HostOptions.TapeSignal && !TapeSignalMode) SetTapeSignalMode(true);
    // The debug adapter, like --monitor, stops the machine before its first instruction.
    if (std::string error; !MonitorConfigure(HostOptions.Monitor || HostOptions.Dap,
                                             HostOptions.MonitorCommands, HostOptions.MonitorOutput, error) ||
                           (HostOptions.Dap && !StartDebugAdapter(host, error))) {
        std::printf("%s\n", error.c_str());
        std::exit(1);
    }
    WarpMode = HostOptions.Warp;
    DisplaySettings.Scale = Settings.WindowScale;
    DisplaySettings.FullScreen = Settings.FullScreen;
    DisplaySettings.Headless = HostOptions.Headless;
    // A replayed recording draws its pictures and makes its sound as the recorded run did.
    SetMomentPacking(host.MomentPacking);
    ConfigureSaveStates(!HostOptions.Headless, EventScriptRewinds());
    if (EventScriptStartingDrawing() != FrameDrawing::HostPace)
        FrameDrawingMode = EventScriptStartingDrawing();
    SoundMakingRule = EventScriptStartingSound();

    VideoInit(Settings.Monochrome, Settings.CubeMode);
    char error[256];
    if (!DisplayOpen(HostOptions.Headless ? HeadlessDisplay : *host.Window, DisplaySettings, error,
                     sizeof error)) {
        std::printf("%s\n", Visible(error).Text);
        std::exit(1);
    }
    SoundOpen(HostOptions.Headless ? nullptr : host.AudioDevice);
    // The real-time clock starts from the host's time, or from the time a replayed recording's
    // "clock" line gives, and then counts that recording's frames as it did.
    std::tm clockStart;
    const bool clockGiven = EventScriptStartingClock(clockStart);
    const bool clockKnown = clockGiven || HostLocalDate(clockStart);
    if (clockKnown) ClockFromDate(clockStart);
    ClockCountsFrames = clockGiven;
    if (HostOptions.RecordEventsFile) {
        // A recording that cannot be made is told, and the machine runs without it.
        std::string recordingError;
        if (!StartEventRecording(HostOptions.RecordEventsFile, ReplayCommandLine(argc, argv),
                                 clockKnown ? &clockStart : nullptr, recordingError))
            std::printf("%s\n", recordingError.c_str());
    }
    TimingStart(*host.Timing);
    std::fflush(stdout);
    RedirectToListingFile();

    RequestHandler = ServiceRequests;
    VideoRecordingChanged = UpdateWindowTitle;
    ConnectHost();
    if (restart)
        RestartFromSnapshot();
    else
        ColdReset();
    MonitorArmStart();
    StartPlay();
    for (;;) {
        CpuRun();
        PlayBetweenRuns();
        SaveStatesBetweenRuns();
    }
}
