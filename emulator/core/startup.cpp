// Placeholder until start-up is built.
#include "core/cpu.h"

// No host request can be serviced yet: they are dropped, so the loop does not call again.
ServiceResult ServiceRequests() {
    ClearRequest(0xFF00 & ~ReqLeaveRun);
    return ServiceResult::Continue;
}
