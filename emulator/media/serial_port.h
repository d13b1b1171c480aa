// The host serial device behind the Telestrat's 6551, seen by the 6551 as a 16550-style UART:
// modem-control and line-control values, a divisor, line and modem status, transmit and
// receive. On a tty (a serial port, a USB adapter, a pseudo-terminal) the settings go through
// termios and the modem lines through their ioctls; a FIFO only brings bytes in, a plain file
// only takes the bytes sent (appended). A device that goes away is reported once on the
// listing file and from then on behaves as a line with its carrier lost.
#pragma once

#include <cstddef>
#include <cstdint>

// The open device, or -1 (none configured, or lost).
extern int SerialDevice;
extern bool SerialLineLost;

// Opens SerialPort for reading and writing without waiting; failure is fatal.
void OpenSerialPort();
// The same without the fatal step: false when the device cannot be opened.
bool OpenSerialDevice(const char* name);
void CloseSerialDevice();

// 16550 modem control: bit 0 DTR, bit 1 RTS, bit 2 OUT1, bit 3 OUT2, bit 4 loop-back (what
// is sent comes back as received, the modem outputs come back as inputs).
void SerialSetModemControl(uint8_t value);

// 16550 line control (bits 0-1 word length 5 to 8, bit 2 two stop bits, bit 3 parity on,
// bit 4 even, bit 5 stick) and the divisor of its 115200 Hz clock; a divisor of 0 (the
// 6551's external clock) leaves the speed as it is. Errors seen so far are dropped.
void SerialSetLine(uint16_t divisor, uint8_t lineControl);

// The termios control flags (word length, stop bits, parity) of a 16550 line-control value.
uint32_t SerialLineFlags(uint8_t lineControl);

// 16550 line status: bit 1 overrun, bit 2 parity error, bit 3 framing error (once for the
// errors the device counted up to the last SerialService), bits 5 and 6 when nothing waits to
// be sent. No system call.
uint8_t SerialLineStatus();
// 16550 modem status: bit 4 CTS, bit 5 DSR, bit 7 carrier detect, as of the last
// SerialService. No system call.
uint8_t SerialModemStatus();

// Queues the byte and sends what the device takes without waiting.
void SerialTransmit(uint8_t value);
// Once a frame: sends what is still queued, reads the modem lines and the error counts.
void SerialService();
// Reads up to room received bytes without waiting.
size_t SerialReceive(uint8_t* buffer, size_t room);
