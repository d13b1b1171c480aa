#include "host/frame_host.h"

#include "board/machine_wiring.h"
#include "devices/ay_sound.h"
#include "host/event_script.h"
#include "host/machine_sound.h"
#include "host/paste.h"
#include "host/save_states.h"
#include "host/video_recording.h"

namespace {

void FrameStart() {
    EventScriptFrame(++FrameEventCount);
    SaveStatesFrame();
    if (PasteBusy) PasteFrame();
}

// The video recording takes the frame once its picture is drawn and its sound made.
void FrameEnd() {
    if (SoundOn) SoundWriteFrame();
    if (VideoRecordingBusy) VideoRecordingFrameEvent();
}

} // namespace

void ConnectHost() {
    FrameHost = {FrameStart, FrameEnd};
}
