// The desktop's video encoders: the module libquorvane_video.so (host/video_encoder.h) loaded
// from the program's folder, in a library of its own (qv_host_video) that only the desktop
// links; start-up hands it to the recorder as VideoEncoderLoader (host/video_recording.h).
#pragma once

#include <string>

struct VideoEncoderOps;

// Loads the module at the first call and keeps it for the rest of the run; null, with a
// one-line reason, when it is missing or is not this quorvane's.
const VideoEncoderOps* LoadVideoEncoderModule(std::string& error);
