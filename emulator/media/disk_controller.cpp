// Placeholder until the controller is built: nothing stalls, so nothing resumes.
#include "media/disk_controller.h"

void DiskControllerResume() {}
