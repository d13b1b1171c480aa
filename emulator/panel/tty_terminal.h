// The desktop's terminal for the monitor (a TerminalOps of panel/monitor_terminal.h): the
// controlling terminal of quorvane (/dev/tty), since standard output is the listing file by
// the time the machine runs. Line editing and history come from libedit through its readline
// interface.
#pragma once

#include "panel/monitor_terminal.h"

extern const TerminalOps TtyTerminal;
