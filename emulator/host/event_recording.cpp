#include "host/event_recording.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "devices/keyboard.h"
#include "devices/video.h"
#include "host/event_script.h"
#include "host/host_keys.h"
#include "host/host_timing.h"
#include "host/machine_sound.h"
#include "media/file_guards.h"
#include "media/outside_file.h"
#include "media/settings.h"
#include "media/visible_text.h"

namespace {

struct EventRecordingRecord {
    bool On = false;
    std::string Path;
    std::string Temporary;
    FILE* File = nullptr;
    // Everything recorded, so that a file the host stopped taking (a full disk) can be written
    // whole once more at the end.
    std::string Text;
    bool WriteFailed = false;
    int Pastes = 0;
};
EventRecordingRecord Recording;

// The frame an event belongs to: the frame event the machine meets it at. A key that arrives
// while the menu stands waits for the menu's next frame, which the replay delivers it at; one
// that arrives before the first frame goes to frame 1.
uint32_t StampFrame() {
    const uint32_t frame = MenuActive ? FrameEventCount + 1 : FrameEventCount;
    return frame == 0 ? 1 : frame;
}

void Write(const std::string& line) {
    Recording.Text += line;
    if (Recording.WriteFailed || !Recording.File) return;
    if (std::fputs(line.c_str(), Recording.File) < 0 || std::fflush(Recording.File) != 0) {
        Recording.WriteFailed = true;
        std::fprintf(stderr,
                     "The recording %s cannot be written on (%s); it is kept and written at the end\n",
                     Visible(Recording.Path.c_str()).Text, std::strerror(errno));
    }
}

void Line(const std::string& action) {
    if (!Recording.On) return;
    Write(std::to_string(StampFrame()) + " " + action + "\n");
}

} // namespace

bool StartEventRecording(const char* path, const std::string& commandLine, const std::tm* clockStart,
                         std::string& error) {
    // Taking its name at the end replaces the file: never one of the program's inputs.
    const char* input = nullptr;
    if (const char* named = InputNamedBy(path, &input)) {
        error = std::string("The recording ") + Visible(path).Text + " cannot be written: it is " + named +
                " " + Visible(input).Text;
        return false;
    }
    OutsideRefusal refusal;
    if (!MayReplace(path, &refusal)) {
        error = std::string("The recording ") + Visible(path).Text + " cannot be written: it " +
                OutsideRefusalText(refusal);
        return false;
    }
    std::string temporary = std::string(path) + ".XXXXXX";
    const int fd = mkstemp(temporary.data());
    FILE* file = fd >= 0 ? fdopen(fd, "w") : nullptr;
    if (!file) {
        error = std::string("The recording ") + Visible(path).Text +
                " cannot be written: " + std::strerror(errno);
        if (fd >= 0) {
            close(fd);
            std::remove(temporary.c_str());
        }
        return false;
    }
    Recording = {};
    Recording.On = true;
    Recording.Path = path;
    Recording.Temporary = temporary;
    Recording.File = file;
    Write("# Recorded by quorvane; replay with:\n#   " + commandLine + " --events " + Recording.Path + "\n");
    // The replay draws each frame's picture as this run does, at whatever speed it runs.
    const bool oneLine =
        FrameDrawingMode == FrameDrawing::OneLine || (FrameDrawingMode == FrameDrawing::HostPace && WarpMode);
    if (FrameDrawingMode == FrameDrawing::HostPace)
        FrameDrawingMode = oneLine ? FrameDrawing::OneLine : FrameDrawing::Whole;
    Write(std::string("1 pictures ") + (oneLine ? "line" : "whole") + "\n");
    // Whether the run has a sound device (or replays one that had): --wav and a video recording
    // make their samples in the replay as here.
    const bool device = SoundMakingRule == SoundMaking::AsTheHostHas ? SoundDeviceWrite != nullptr
                                                                     : SoundMakingRule == SoundMaking::Always;
    Write(std::string("1 sound ") + (device ? "on" : "off") + "\n");
    // The clock's start, and its ticks at the frames, which the replay meets at the same moments.
    if (Settings.RealTimeClock && clockStart) {
        Write("1 clock " + ClockLineDate(*clockStart) + "\n");
        ClockCountsFrames = true;
    }
    return true;
}

bool EventRecordingOn() {
    return Recording.On;
}

void RecordHostKey(uint16_t code, bool press) {
    if (!Recording.On) return;
    const std::string name = KeyNameOf(code);
    if (name.empty()) return;
    Line("key " + name + (press ? " down" : " up"));
}

void RecordPad(int player, uint8_t before, uint8_t now) {
    for (const PadButtonName& b : PadButtons)
        if ((before ^ now) & b.Bit)
            Line("pad " + std::to_string(player + 1) + " " + b.Name + ((now & b.Bit) ? " down" : " up"));
}

void RecordDrop(const char* path) {
    // A name that would not stay on its line is not recorded; the listing file says so.
    if (std::strpbrk(path, "\r\n")) {
        if (Recording.On) std::printf("A dropped file whose name holds a line break is not recorded\n");
        return;
    }
    Line(std::string("drop ") + path);
}

void RecordPaste(const std::string& text) {
    if (!Recording.On) return;
    // A new file of its own: nothing of that name is replaced or written through.
    std::string name;
    int fd = -1;
    for (int n = ++Recording.Pastes; fd < 0 && n < Recording.Pastes + 100; ++n) {
        name = Recording.Path + ".paste" + std::to_string(n);
        fd = open(name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644);
        if (fd < 0 && errno != EEXIST) break;
    }
    bool written = fd >= 0;
    for (size_t at = 0; written && at < text.size();) {
        const ssize_t n = write(fd, text.data() + at, text.size() - at);
        if (n < 0 && errno == EINTR) continue;
        written = n > 0;
        if (written) at += static_cast<size_t>(n);
    }
    if (fd >= 0 && close(fd) != 0) written = false;
    if (!written) {
        std::fprintf(stderr, "The paste could not be kept for the recording %s (%s)\n",
                     Visible(Recording.Path.c_str()).Text, std::strerror(errno));
        if (fd >= 0) std::remove(name.c_str());
        return;
    }
    // The paste starts typing at the next frame event, where the replay's "paste" line starts it.
    const uint32_t frame = StampFrame() + (MenuActive ? 0 : 1);
    Write(std::to_string(frame) + " paste " + name + "\n");
}

void RecordAction(const std::string& action) {
    Line(action);
}

void FinishEventRecording() {
    if (!Recording.On) return;
    Line("quit");
    Recording.On = false;
    FILE* file = Recording.File;
    Recording.File = nullptr;
    if (Recording.WriteFailed) {
        // Once more, whole, now that the host may have room again.
        std::clearerr(file);
        std::rewind(file);
        Recording.WriteFailed = ftruncate(fileno(file), 0) != 0 ||
                                std::fputs(Recording.Text.c_str(), file) < 0 || std::fflush(file) != 0;
    }
    bool written = !Recording.WriteFailed;
    if (std::fclose(file) != 0) written = false;
    if (written && std::rename(Recording.Temporary.c_str(), Recording.Path.c_str()) != 0) written = false;
    if (!written) {
        std::fprintf(stderr, "The recording %s could not be written: %s\n",
                     Visible(Recording.Path.c_str()).Text, std::strerror(errno));
        std::remove(Recording.Temporary.c_str());
    }
}
