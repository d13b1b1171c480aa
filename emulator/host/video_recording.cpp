#include "host/video_recording.h"

#include <fcntl.h>
#include <strings.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "devices/ay_sound.h"
#include "devices/video.h"
#include "host/display.h"
#include "host/machine_sound.h"
#include "host/picture_look.h"
#include "host/video_encoder.h"
#include "media/file_guards.h"
#include "media/outside_file.h"
#include "media/user_report.h"
#include "media/visible_text.h"

VideoSettingsRecord VideoSettings;
bool VideoRecordingBusy;
void (*VideoRecordingChanged)();
const VideoEncoderOps* (*VideoEncoderLoader)(std::string& error);

namespace {

constexpr int FramesPerSecond = 50;
constexpr int MaxVideoScale = 8;
constexpr int MaxNumber = 99;

struct FormatInfo {
    VideoFormat Format;
    const char* Extension;
    VideoContainer Container;
    bool HasSound;
};
constexpr FormatInfo Formats[] = {
    {VideoFormat::Mp4, "mp4", VideoContainer::Mp4, true},
    {VideoFormat::Mkv, "mkv", VideoContainer::Mkv, true},
    {VideoFormat::Gif, "gif", VideoContainer::Gif, false},
    {VideoFormat::Apng, "apng", VideoContainer::Apng, false},
};

const FormatInfo& InfoOf(VideoFormat format) {
    for (const FormatInfo& info : Formats)
        if (info.Format == format) return info;
    return Formats[0];
}

struct RecorderRecord {
    const VideoEncoderOps* Ops;
    void* Encoder;
    int Fd = -1;
    std::string Name;    // what the recording is called when finished
    std::string Writing; // the file written to: Name, or a temporary name beside it
    bool Indexed;        // the picture as the eight colours' numbers (GIF, APNG)
    bool Look;           // the picture drawn with the window's look
    bool Sound;
    int Width;
    int Height;
    int64_t Frames;
    std::vector<uint32_t> Pixels; // the picture at the video's size, 0xAARRGGBB
    std::vector<uint8_t> Indices; // or its colour numbers
    uint32_t Palette[256];
};

RecorderRecord Recorder;
bool Running;
bool ToggleAsked;
uint32_t LastFrames;
uint8_t SavedFrame[ScreenWidth * ScreenHeight];

void Report(const std::string& line) {
    ReportToUser("%s", line.c_str());
}

std::string Shown(const std::string& name) {
    return Visible(name.c_str()).Text;
}

// The picture's size in the video: each Oric pixel a block of Scale pixels, or the window's
// look drawn at that height; even sides, as 4:2:0 colour needs.
void ChooseSize(const FormatInfo& info) {
    RecorderRecord& r = Recorder;
    const int scale = VideoSettings.Scale;
    r.Look = VideoSettings.WindowLook && info.Format != VideoFormat::Gif;
    r.Indexed = !r.Look && !info.HasSound;
    r.Sound = info.HasSound;
    r.Height = ScreenHeight * scale;
    r.Width = ScreenWidth * scale;
    if (r.Look)
        r.Width = FitPicture(ScreenWidth, ScreenHeight, DisplaySettings.Look, 1 << 20, r.Height).Width;
    if (info.HasSound) r.Width += r.Width & 1;
    const size_t size = static_cast<size_t>(r.Width) * r.Height;
    r.Pixels.assign(r.Indexed ? 0 : size, 0xFF000000u);
    r.Indices.assign(r.Indexed ? size : 0, 0);
}

bool Begin(const FormatInfo& info, std::string& error) {
    RecorderRecord& r = Recorder;
    r.Ops = VideoEncoderLoader(error);
    if (r.Ops) {
        ChooseSize(info);
        VideoEncoderParams params{};
        params.Container = info.Container;
        params.Width = r.Width;
        params.Height = r.Height;
        params.Indexed = r.Indexed;
        // The exact pictures of a television's pixels: players stretch them.
        params.TelevisionAspect =
            !r.Look && info.HasSound && DisplaySettings.Look.Aspect == PixelAspect::Television;
        params.FramesPerSecond = FramesPerSecond;
        params.SampleRate = SampleRate;
        params.Fd = r.Fd;
        char why[256] = "";
        r.Encoder = r.Ops->Open(&params, why, sizeof why);
        if (!r.Encoder) error = why;
    }
    if (!r.Ops || !r.Encoder) {
        close(r.Fd);
        r.Fd = -1;
        // The file was made for this recording: nothing of it is worth keeping.
        unlink(r.Writing.c_str());
        return false;
    }
    r.Frames = 0;
    Running = true;
    VideoRecordingBusy = true;
    if (info.HasSound) SoundKeepSynthesising(true);
    static bool finishAtExit = false;
    if (!finishAtExit) finishAtExit = std::atexit(StopVideoRecording) == 0;
    return true;
}

// The frame's picture as the video shows it, in Recorder.Pixels or Recorder.Indices.
void BuildPicture() {
    RecorderRecord& r = Recorder;
    const int scale = VideoSettings.Scale;
    if (r.Indexed) {
        for (int c = 0; c < 256; ++c) r.Palette[c] = c < 8 ? 0xFF000000u | VideoPalette[c] : 0xFF000000u;
        for (int y = 0; y < r.Height; ++y) {
            uint8_t* row = r.Indices.data() + static_cast<size_t>(y) * r.Width;
            const uint8_t* source = FrameBuffer + (y / scale) * ScreenWidth;
            for (int x = 0; x < r.Width; ++x) row[x] = source[x / scale] & 7;
        }
        return;
    }
    if (r.Look) {
        static uint32_t field[ScreenWidth * ScreenHeight];
        for (int i = 0; i < ScreenWidth * ScreenHeight; ++i)
            field[i] = 0xFF000000u | VideoPalette[FrameBuffer[i] & 7];
        const int drawn =
            FitPicture(ScreenWidth, ScreenHeight, DisplaySettings.Look, 1 << 20, r.Height).Width;
        RenderLook(field, ScreenWidth, ScreenHeight, DisplaySettings.Look, drawn, r.Height, r.Pixels.data(),
                   r.Width);
        return;
    }
    for (int y = 0; y < r.Height; ++y) {
        uint32_t* row = r.Pixels.data() + static_cast<size_t>(y) * r.Width;
        const uint8_t* source = FrameBuffer + (y / scale) * ScreenWidth;
        for (int x = 0; x < ScreenWidth * scale; ++x)
            row[x] = 0xFF000000u | VideoPalette[source[x / scale] & 7];
    }
}

bool WriteFrame() {
    RecorderRecord& r = Recorder;
    // The whole picture as the screen memory stands at this frame, as a fast host shows it,
    // whatever the host's speed; the window's own picture is left as the renderer drew it.
    std::memcpy(SavedFrame, FrameBuffer, sizeof SavedFrame);
    PreviewWholePicture();
    BuildPicture();
    std::memcpy(FrameBuffer, SavedFrame, sizeof SavedFrame);
    ++r.Frames;
    const void* pixels = r.Indexed ? static_cast<const void*>(r.Indices.data()) : r.Pixels.data();
    return r.Ops->WriteFrame(r.Encoder, pixels, r.Palette, r.Sound ? SampleBuffer : nullptr,
                             r.Sound ? SamplesPerFrame : 0);
}

void End(bool failed, const char* why) {
    RecorderRecord& r = Recorder;
    Running = false;
    std::string problem = failed ? why : "";
    if (failed)
        r.Ops->Free(r.Encoder);
    else if (!r.Ops->Finish(r.Encoder))
        problem = "write error";
    r.Encoder = nullptr;
    // On the disk before it is said to be recorded and before it takes its name: a crash or a
    // power cut then leaves the earlier file of the name or this whole recording.
    if (problem.empty() && fsync(r.Fd) != 0)
        problem = std::string("cannot be synced: ") + std::strerror(errno);
    if (close(r.Fd) != 0 && problem.empty())
        problem = std::string("cannot be closed: ") + std::strerror(errno);
    r.Fd = -1;
    const bool renamed = r.Writing != r.Name;
    if (problem.empty() && renamed && rename(r.Writing.c_str(), r.Name.c_str()) != 0)
        problem = std::string("cannot take its name: ") + std::strerror(errno);
    r.Pixels.clear();
    r.Indices.clear();
    if (r.Sound) SoundKeepSynthesising(false);
    LastFrames = static_cast<uint32_t>(r.Frames);
    const std::string seconds = std::to_string(r.Frames / FramesPerSecond) + "." +
                                std::to_string(r.Frames % FramesPerSecond * 2 / 10) + " s";
    if (problem.empty()) {
        if (renamed) SyncFolderOf(r.Name.c_str());
        Report("Video " + Shown(r.Name) + " recorded: " + std::to_string(r.Frames) + " frames, " + seconds);
        return;
    }
    // What was written stays where it was written; an earlier file of the name is kept.
    Report("Video " + Shown(r.Name) + " stopped: " + problem + "; what was recorded is in " +
           Shown(r.Writing));
}

bool CreateFile(const std::string& name, int* fd) {
    *fd = open(name.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0644);
    return *fd >= 0;
}

bool NameTaken(const std::string& name) {
    struct stat st;
    return lstat(name.c_str(), &st) == 0 || errno != ENOENT;
}

// The reason a host without video encoders (the browser's page) gives for every recording.
constexpr char NoEncoders[] = "the video encoders need the desktop program";

void StartNumbered() {
    if (!VideoEncoderLoader) {
        Report(std::string("Cannot record a video: ") + NoEncoders);
        return;
    }
    const FormatInfo& info = InfoOf(VideoSettings.KeyFormat);
    for (int n = 1; n <= MaxNumber; ++n) {
        bool taken = false;
        for (const FormatInfo& other : Formats)
            taken = taken || NameTaken("Video" + std::to_string(n) + "." + other.Extension);
        if (taken) continue;
        const std::string name = "Video" + std::to_string(n) + "." + info.Extension;
        int fd;
        if (!CreateFile(name, &fd)) {
            if (errno == EEXIST) continue;
            Report("Cannot create " + name + ": " + std::strerror(errno));
            return;
        }
        Recorder.Fd = fd;
        Recorder.Name = Recorder.Writing = name;
        std::string error;
        if (!Begin(info, error)) {
            Report("Cannot record " + name + ": " + error);
            return;
        }
        Report("Recording " + name);
        return;
    }
    Report("No free name for a video: Video1 to Video99 are all taken");
}

} // namespace

bool VideoRecordingPossible() {
    return VideoEncoderLoader != nullptr;
}

bool ReadVideoSetting(const char* line) {
    auto value = [line](const char* key) -> const char* {
        const size_t n = std::strlen(key);
        return std::strncmp(line, key, n) == 0 ? line + n : nullptr;
    };
    if (const char* v = value("VideoFormat=")) {
        for (const FormatInfo& info : Formats)
            if (strcasecmp(v, info.Extension) == 0) VideoSettings.KeyFormat = info.Format;
        return true;
    }
    if (const char* v = value("VideoScale=")) {
        if (v[0] >= '1' && v[0] <= '0' + MaxVideoScale && v[1] == '\0') VideoSettings.Scale = v[0] - '0';
        return true;
    }
    if (const char* v = value("VideoLook=")) {
        if (strcasecmp(v, "window") == 0) VideoSettings.WindowLook = true;
        if (strcasecmp(v, "exact") == 0) VideoSettings.WindowLook = false;
        return true;
    }
    return false;
}

bool VideoFormatOfName(const char* path, VideoFormat* format) {
    const char* dot = std::strrchr(path, '.');
    if (!dot || std::strchr(dot, '/')) return false;
    for (const FormatInfo& info : Formats)
        if (strcasecmp(dot + 1, info.Extension) == 0) {
            *format = info.Format;
            return true;
        }
    if (strcasecmp(dot + 1, "png") == 0) {
        *format = VideoFormat::Apng;
        return true;
    }
    return false;
}

bool StartVideoRecording(const char* path, std::string& error) {
    StopVideoRecording();
    VideoFormat format;
    if (!VideoFormatOfName(path, &format)) {
        error = "Cannot record " + Shown(path) + ": name it .mp4, .mkv, .gif or .apng";
        return false;
    }
    if (!VideoEncoderLoader) {
        error = "Cannot record " + Shown(path) + ": " + NoEncoders;
        return false;
    }
    const char* input = nullptr;
    if (const char* named = InputNamedBy(path, &input)) {
        error = "Cannot record " + Shown(path) + ": it is " + named + " " + Shown(input);
        return false;
    }
    struct stat st;
    if (stat(path, &st) == 0 && !S_ISREG(st.st_mode)) {
        error = "Cannot record " + Shown(path) + ": it is not a plain file";
        return false;
    }
    // The recording takes the name only when it is finished.
    std::string writing;
    int fd = -1;
    for (int n = 1; n <= MaxNumber && fd < 0; ++n) {
        writing = std::string(path) + ".part" + (n > 1 ? std::to_string(n) : "");
        if (!CreateFile(writing, &fd) && errno != EEXIST) break;
    }
    if (fd < 0) {
        error = "Cannot record " + Shown(path) + ": " + std::strerror(errno);
        return false;
    }
    Recorder.Fd = fd;
    Recorder.Name = path;
    Recorder.Writing = writing;
    std::string why;
    if (!Begin(InfoOf(format), why)) {
        error = "Cannot record " + Shown(path) + ": " + why;
        return false;
    }
    return true;
}

void StopVideoRecording() {
    if (Running) End(false, nullptr);
}

bool VideoRecording() {
    return Running;
}

const char* VideoRecordingName() {
    return Running ? Recorder.Name.c_str() : "";
}

uint32_t VideoRecordedFrames() {
    return Running ? static_cast<uint32_t>(Recorder.Frames) : LastFrames;
}

void RequestVideoRecordingToggle() {
    ToggleAsked = !ToggleAsked;
    VideoRecordingBusy = true;
}

void VideoRecordingFrameEvent() {
    // The frame that asks for the stop is the last one recorded; the one that asks for the
    // start is not recorded: the first is the next, whose sound is made for it from its start.
    if (Running && !WriteFrame()) End(true, "write error");
    if (ToggleAsked) {
        ToggleAsked = false;
        if (Running)
            StopVideoRecording();
        else
            StartNumbered();
        if (VideoRecordingChanged) VideoRecordingChanged();
    }
    VideoRecordingBusy = Running;
}
