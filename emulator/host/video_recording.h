// Recording the picture and the sound as a video, through the FFmpeg libraries: MP4 (H.264 and
// AAC, the format every player and site takes), MKV (H.264 and FLAC, the sound exactly as the
// machine made it), or an animated GIF or APNG for short clips (picture only). The recording is
// in the machine's time: one video frame for each emulated frame, 50 a second, with that
// frame's 512 samples, whatever the speed of the host, in warp too; nothing is recorded while
// the machine stands (the menu, the monitor).
//
// F3 (or the events file's "record") starts a recording under the first free name Video1 to
// Video99 in the format of VideoFormat= and stops it; --record-video FILE records the whole
// run into FILE, the format taken from its extension.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

enum class VideoFormat : uint8_t { Mp4, Mkv, Gif, Apng };

struct VideoEncoderOps;
// Loads the encoders when a recording starts. Start-up sets it to the host's (the desktop's
// LoadVideoEncoderModule, host/video_encoder_loader.h); null where the host has none (the
// browser's page), and every recording is then refused with a one-line reason.
extern const VideoEncoderOps* (*VideoEncoderLoader)(std::string& error);

// Whether this host can record at all (it has encoders to load): the menu shows F3 only then.
bool VideoRecordingPossible();

struct VideoSettingsRecord {
    VideoFormat KeyFormat = VideoFormat::Mp4; // VideoFormat=: mp4, mkv, gif or apng
    int Scale = 3;                            // VideoScale=: 1 to 8, each Oric pixel a block
    bool WindowLook = false;                  // VideoLook=window: drawn with the window's look
};
extern VideoSettingsRecord VideoSettings;

// Takes one quorvane.ini line: "VideoFormat=", "VideoScale=" (a whole number from 1 to 8) or
// "VideoLook=" (exact or window). A value that means nothing changes nothing. Returns whether
// the line was one of them.
bool ReadVideoSetting(const char* line);

// The format a file name's extension asks for (.mp4, .mkv, .gif, .apng or .png, in any case).
bool VideoFormatOfName(const char* path, VideoFormat* format);

// Starts recording into path (--record-video): the file is written under a temporary name
// beside it and takes its name when the recording is finished, so an earlier file of that name
// is replaced only by a complete recording. False, with a one-line reason, when the name has no
// known extension, is one of the program's inputs, is a folder or a device, or the encoders
// cannot start.
bool StartVideoRecording(const char* path, std::string& error);
// Finishes the recording (the encoders emptied, the file's index written, its name given);
// does nothing when none is running. Also runs at process exit.
void StopVideoRecording();
bool VideoRecording();
// The file being recorded (its final name), or "".
const char* VideoRecordingName();
// Frames written so far in the recording running or last finished.
uint32_t VideoRecordedFrames();

// F3 and the events file's "record": a recording under the next free name starts at the next
// frame event, or the one running stops there.
void RequestVideoRecordingToggle();

// The frame event's part, after the frame's picture is drawn and its samples made: acts on a
// toggle asked for and writes the frame to the recording. Costs one test while idle.
void VideoRecordingFrameEvent();
extern bool VideoRecordingBusy;

// Called when F3 or "record" started or stopped a recording (the window's title says so).
extern void (*VideoRecordingChanged)();
