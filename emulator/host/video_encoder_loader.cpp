#include "host/video_encoder_loader.h"

#include <dlfcn.h>
#include <unistd.h>

#include "host/video_encoder.h"

const VideoEncoderOps* LoadVideoEncoderModule(std::string& error) {
    static const VideoEncoderOps* ops;
    if (ops) return ops;
    char self[4096];
    const ssize_t n = readlink("/proc/self/exe", self, sizeof self - 1);
    std::string path = VideoEncoderModuleName;
    if (n > 0) {
        self[n] = '\0';
        std::string folder(self);
        folder.erase(folder.rfind('/') + 1);
        path = folder + VideoEncoderModuleName;
    }
    void* module = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!module) {
        const char* why = dlerror();
        error = std::string("the video encoders (") + VideoEncoderModuleName +
                ") cannot be loaded: " + (why ? why : "");
        return nullptr;
    }
    const auto entry = reinterpret_cast<VideoEncoderEntry>(dlsym(module, VideoEncoderEntryName));
    const VideoEncoderOps* found = entry ? entry() : nullptr;
    if (!found || found->Version != VideoEncoderVersion) {
        error = std::string(VideoEncoderModuleName) + " is not this quorvane's";
        dlclose(module);
        return nullptr;
    }
    // The module stays loaded for the rest of the run.
    ops = found;
    return ops;
}
