// The host serial device behind the Telestrat's serial controller.
#pragma once

// The open device, or -1.
extern int SerialDevice;

// Opens SerialPort for reading and writing without waiting; failure is fatal.
void OpenSerialPort();
