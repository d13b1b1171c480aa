// The Oric's 8 x 8 key matrix as the host keyboard drives it, the host keys (menu, resets,
// speed, snapshot, quit, screenshot) and the keypad joystick.
#pragma once

#include <cstdint>

extern uint8_t KeyboardMatrix[8];
extern uint8_t KeyStates[256];
extern bool ExtendedPrefix;
extern volatile bool MenuActive;
extern volatile bool MenuAbort;

// code: PC set-1 make code (1 to 88), a Linux extended code (96 and up) or the prefix 0xE0.
void KeyEvent(int code, int press);

uint8_t JoystickPortA(uint8_t pins);
uint8_t JoystickTelestrat();
