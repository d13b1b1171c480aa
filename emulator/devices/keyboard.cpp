// Placeholder until the keyboard is built.
#include "devices/keyboard.h"

uint8_t KeyboardMatrix[8];
uint8_t KeyStates[256];
bool ExtendedPrefix;
volatile bool MenuActive;
volatile bool MenuAbort;

void KeyEvent(int, int) {}
uint8_t JoystickPortA(uint8_t pins) { return pins; }
uint8_t JoystickTelestrat() { return 0xFF; }
