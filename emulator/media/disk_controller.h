// The floppy disk controller (Microdisc, Jasmin, Telestrat) as the menu and the snapshot
// use it.
#pragma once

// Called when the menu closes: a command that stalled on an empty drive runs again, so a
// disk inserted from the menu is picked up.
void DiskControllerResume();
