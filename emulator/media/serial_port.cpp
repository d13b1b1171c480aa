#include "media/serial_port.h"

#include <fcntl.h>

#include <cstdio>
#include <cstdlib>

#include "media/settings.h"

int SerialDevice = -1;

void OpenSerialPort() {
    // Never the controlling terminal: a line hang-up must not stop the emulator.
    SerialDevice = open(Settings.SerialPort, O_RDWR | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (SerialDevice < 0) {
        std::printf("Can't open communication port %s\n", Settings.SerialPort);
        std::printf("(Please check it or modify quorvane.ini)\n");
        std::exit(1);
    }
}
