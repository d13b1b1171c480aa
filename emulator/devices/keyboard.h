// The Oric's 8 x 8 key matrix as the host keyboard drives it, the host keys (menu, resets,
// speed, snapshot, quit, screenshot) and the keypad joystick.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

extern uint8_t KeyboardMatrix[8];
extern uint8_t KeyStates[256];
extern bool ExtendedPrefix;
extern volatile bool MenuActive;
extern volatile bool MenuAbort;

// Entries are row + 8 x column of the matrix, or NoMatrixKey. KeyMap serves the codes as they
// come, ExtendedKeyMap the codes that follow the 0xE0 prefix; codes beyond either map reach
// nothing.
inline constexpr uint8_t NoMatrixKey = 0xFF;
inline constexpr std::size_t KeyMapSize = 136;
inline constexpr std::size_t ExtendedKeyMapSize = 91;
extern const std::array<uint8_t, KeyMapSize> KeyMap;
extern const std::array<uint8_t, ExtendedKeyMapSize> ExtendedKeyMap;

// While set, every key goes to it first; a key it answers true for reaches neither the machine
// nor the host keys (the monitor's command line in the window).
extern bool (*KeyInterceptor)(int code, bool down);

// code: PC set-1 make code (1 to 88), a Linux extended code (96 and up) or the prefix 0xE0.
void KeyEvent(int code, int press);

// The host's game controllers and joysticks, held as the keypad joystick keys are: a bit is 1
// while that direction or fire is held on any of them. The host layer writes the byte.
inline constexpr uint8_t ControllerLeft = 0x01;
inline constexpr uint8_t ControllerRight = 0x02;
inline constexpr uint8_t ControllerDown = 0x04;
inline constexpr uint8_t ControllerUp = 0x08;
inline constexpr uint8_t ControllerFire = 0x10;
extern uint8_t ControllerHeld;

uint8_t JoystickPortA(uint8_t pins);
uint8_t JoystickTelestrat();
