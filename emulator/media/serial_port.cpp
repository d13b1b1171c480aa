#include "media/serial_port.h"

#include <cstdio>
#include <cstdlib>

#include "media/outside_file.h"
#include "media/settings.h"
#include "media/visible_text.h"

int SerialDevice = -1;

void OpenSerialPort() {
    // Never the controlling terminal: a line hang-up must not stop the emulator. Only a
    // terminal device is a serial line; a FIFO or a plain file is refused without waiting.
    OutsideRefusal refusal;
    SerialDevice = OpenOutsideTerminal(Settings.SerialPort, &refusal);
    if (SerialDevice < 0) {
        std::printf("Can't open communication port %s\n", Visible(Settings.SerialPort).Text);
        if (refusal == OutsideRefusal::NotTerminal) std::printf("(it %s)\n", OutsideRefusalText(refusal));
        std::printf("(Please check it or modify quorvane.ini)\n");
        std::exit(1);
    }
}
