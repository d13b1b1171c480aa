// A device SDL knows as a game controller is read by its standard layout (D-pad or left stick,
// the four face buttons fire); any other joystick by its first two axes, its first hat and any
// button. A stick must be pushed half way to count, so a worn stick resting off centre holds
// nothing. The first device plugged in is the first player's, the second the second player's;
// a device plugged in while both players have one joins the first player.
#include "host/sdl_controllers.h"

#include "devices/keyboard.h"
#include "host/event_recording.h"
#include "host/event_script.h"

namespace {

struct OpenDevice {
    SDL_GameController* Controller; // null for a plain joystick
    SDL_Joystick* Joystick;
    SDL_JoystickID Instance;
    int Player;
};

// More than anyone plugs into one machine; a further device is simply not opened.
constexpr int MaxDevices = 8;
constexpr Sint16 StickThreshold = 16384;
constexpr uint32_t ControllerSubsystems = SDL_INIT_JOYSTICK | SDL_INIT_GAMECONTROLLER;

OpenDevice Devices[MaxDevices];
int DeviceCount;
bool Started;

bool IsOpen(SDL_JoystickID instance) {
    for (int i = 0; i < DeviceCount; ++i)
        if (Devices[i].Instance == instance) return true;
    return false;
}

void Add(int deviceIndex) {
    if (DeviceCount == MaxDevices || IsOpen(SDL_JoystickGetDeviceInstanceID(deviceIndex))) return;
    OpenDevice device{};
    if (SDL_IsGameController(deviceIndex)) {
        device.Controller = SDL_GameControllerOpen(deviceIndex);
        if (device.Controller) device.Joystick = SDL_GameControllerGetJoystick(device.Controller);
    } else {
        device.Joystick = SDL_JoystickOpen(deviceIndex);
    }
    if (!device.Joystick) return;
    device.Instance = SDL_JoystickInstanceID(device.Joystick);
    bool taken[2] = {};
    for (int i = 0; i < DeviceCount; ++i) taken[Devices[i].Player] = true;
    device.Player = taken[0] && !taken[1] ? 1 : 0;
    Devices[DeviceCount++] = device;
}

void Close(const OpenDevice& device) {
    if (device.Controller)
        SDL_GameControllerClose(device.Controller);
    else
        SDL_JoystickClose(device.Joystick);
}

void Remove(SDL_JoystickID instance) {
    for (int i = 0; i < DeviceCount; ++i) {
        if (Devices[i].Instance != instance) continue;
        Close(Devices[i]);
        Devices[i] = Devices[--DeviceCount];
        return;
    }
}

uint8_t FromAxes(Sint16 x, Sint16 y) {
    uint8_t held = 0;
    if (x <= -StickThreshold) held |= ControllerLeft;
    if (x >= StickThreshold) held |= ControllerRight;
    if (y <= -StickThreshold) held |= ControllerUp;
    if (y >= StickThreshold) held |= ControllerDown;
    return held;
}

uint8_t ControllerState(SDL_GameController* c) {
    uint8_t held = FromAxes(SDL_GameControllerGetAxis(c, SDL_CONTROLLER_AXIS_LEFTX),
                            SDL_GameControllerGetAxis(c, SDL_CONTROLLER_AXIS_LEFTY));
    struct ButtonBit {
        SDL_GameControllerButton Button;
        uint8_t Bit;
    };
    static constexpr ButtonBit Buttons[] = {
        {SDL_CONTROLLER_BUTTON_DPAD_LEFT, ControllerLeft},
        {SDL_CONTROLLER_BUTTON_DPAD_RIGHT, ControllerRight},
        {SDL_CONTROLLER_BUTTON_DPAD_UP, ControllerUp},
        {SDL_CONTROLLER_BUTTON_DPAD_DOWN, ControllerDown},
        {SDL_CONTROLLER_BUTTON_A, ControllerFire},
        {SDL_CONTROLLER_BUTTON_B, ControllerFire},
        {SDL_CONTROLLER_BUTTON_X, ControllerFire},
        {SDL_CONTROLLER_BUTTON_Y, ControllerFire},
    };
    for (const ButtonBit& b : Buttons)
        if (SDL_GameControllerGetButton(c, b.Button)) held |= b.Bit;
    return held;
}

uint8_t JoystickState(SDL_Joystick* j) {
    uint8_t held = 0;
    if (SDL_JoystickNumAxes(j) >= 2) held = FromAxes(SDL_JoystickGetAxis(j, 0), SDL_JoystickGetAxis(j, 1));
    if (SDL_JoystickNumHats(j) >= 1) {
        const Uint8 hat = SDL_JoystickGetHat(j, 0);
        if (hat & SDL_HAT_LEFT) held |= ControllerLeft;
        if (hat & SDL_HAT_RIGHT) held |= ControllerRight;
        if (hat & SDL_HAT_UP) held |= ControllerUp;
        if (hat & SDL_HAT_DOWN) held |= ControllerDown;
    }
    const int buttons = SDL_JoystickNumButtons(j);
    for (int b = 0; b < buttons; ++b)
        if (SDL_JoystickGetButton(j, b)) held |= ControllerFire;
    return held;
}

} // namespace

bool ControllersOpen() {
    if (Started) return true;
    Started = SDL_InitSubSystem(ControllerSubsystems) == 0;
    return Started;
}

void ControllersClose() {
    for (int i = 0; i < DeviceCount; ++i) Close(Devices[i]);
    DeviceCount = 0;
    ControllerHeld[0] = ScriptedPads[0];
    ControllerHeld[1] = ScriptedPads[1];
    if (Started) SDL_QuitSubSystem(ControllerSubsystems);
    Started = false;
}

void ControllersHandleEvent(const SDL_Event& event) {
    if (!Started) return;
    // A game controller announces itself twice, as a joystick and as a controller; the
    // joystick events alone cover both kinds.
    if (event.type == SDL_JOYDEVICEADDED) Add(event.jdevice.which);
    if (event.type == SDL_JOYDEVICEREMOVED) Remove(event.jdevice.which);
}

void ControllersUpdate() {
    uint8_t held[2] = {};
    for (int i = 0; i < DeviceCount; ++i)
        held[Devices[i].Player] |= Devices[i].Controller ? ControllerState(Devices[i].Controller)
                                                         : JoystickState(Devices[i].Joystick);
    // What the devices changed goes into the recording of the run, the events file's pads aside.
    static uint8_t recorded[2];
    for (int player = 0; player < 2; ++player) {
        if (held[player] != recorded[player]) RecordPad(player, recorded[player], held[player]);
        recorded[player] = held[player];
    }
    ControllerHeld[0] = held[0] | ScriptedPads[0];
    ControllerHeld[1] = held[1] | ScriptedPads[1];
}

int ControllersOpenCount() {
    return DeviceCount;
}
