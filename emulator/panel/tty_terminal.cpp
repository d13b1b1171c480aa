#include "panel/tty_terminal.h"

#include <editline/readline.h>
#include <fcntl.h>
#include <sys/select.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>

#include "core/machine.h"
#include "host/host_timing.h"
#include "host/quit.h"

namespace {

FILE* TtyIn;
FILE* TtyOut;
bool Tried;

// The state of the line being read by the callback interface; while it is installed the
// terminal is in libedit's character mode.
bool Installed;
bool LineDone;
bool LineEnded;
std::string LineRead;

void LineHandler(char* text) {
    LineDone = true;
    if (!text) {
        LineEnded = true;
        return;
    }
    LineRead = text;
    if (*text) add_history(text);
    std::free(text);
}

void Close();

// While the terminal is quiet the window goes on: presented, its keys delivered. Closing
// the window (or F10 in it) quits from here, as it would while the machine runs.
void IdleTick() {
    HostIdleTick();
    if (PendingRequests & ReqQuit) {
        Close();
        ShutDown();
    }
}

// Opens /dev/tty on first use; false when the process has no controlling terminal.
bool Open() {
    if (TtyIn) return true;
    if (Tried) return false;
    Tried = true;
    const int fd = open("/dev/tty", O_RDWR | O_CLOEXEC);
    if (fd < 0) return false;
    const int fd2 = dup(fd);
    TtyIn = fdopen(fd, "r");
    TtyOut = fd2 >= 0 ? fdopen(fd2, "w") : nullptr;
    if (!TtyIn || !TtyOut) {
        if (TtyIn) std::fclose(TtyIn);
        if (TtyOut) std::fclose(TtyOut);
        TtyIn = TtyOut = nullptr;
        return false;
    }
    setvbuf(TtyOut, nullptr, _IOLBF, 0);
    rl_instream = TtyIn;
    rl_outstream = TtyOut;
    using_history();
    return true;
}

bool ReadLine(const char* prompt, std::string& line) {
    if (!Open()) return false;
    LineDone = LineEnded = false;
    rl_callback_handler_install(prompt, LineHandler);
    Installed = true;
    const int fd = fileno(TtyIn);
    while (!LineDone) {
        fd_set readable;
        FD_ZERO(&readable);
        FD_SET(fd, &readable);
        timeval wait = {0, static_cast<suseconds_t>(HostTickNanoseconds / 1000)};
        const int ready = select(fd + 1, &readable, nullptr, nullptr, &wait);
        if (ready > 0)
            rl_callback_read_char();
        else if (ready == 0)
            IdleTick();
        else if (errno != EINTR)
            LineDone = LineEnded = true;
    }
    rl_callback_handler_remove();
    Installed = false;
    if (LineEnded) {
        std::fputs("\n", TtyOut);
        return false;
    }
    line = LineRead;
    return true;
}

void Write(const std::string& text) {
    if (!Open()) return;
    std::fputs(text.c_str(), TtyOut);
    std::fflush(TtyOut);
}

void Close() {
    if (!TtyIn) return;
    if (Installed) {
        // Quitting from the prompt: the terminal gets its line mode back and a fresh line.
        rl_callback_handler_remove();
        Installed = false;
        std::fputs("\n", TtyOut);
    }
    std::fclose(TtyIn);
    std::fclose(TtyOut);
    TtyIn = TtyOut = nullptr;
}

} // namespace

const TerminalOps TtyTerminal = {Open, ReadLine, Write, Close};
