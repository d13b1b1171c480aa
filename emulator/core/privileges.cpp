#include "core/privileges.h"

#include <unistd.h>

#include <cstdio>
#include <cstdlib>

namespace {

[[noreturn]] void CannotDrop() {
    std::printf("Quorvane cannot give up the privileges it was started with\n");
    std::exit(1);
}

} // namespace

void DropPrivileges() {
    const uid_t realUser = getuid();
    const uid_t effectiveUser = geteuid();
    const gid_t realGroup = getgid();
    const gid_t effectiveGroup = getegid();
    if (realUser == effectiveUser && realGroup == effectiveGroup) return;

    // The group first: once the user id is given up, changing the group is no longer allowed.
    // Setting the saved ids too leaves nothing to switch back to.
    if (effectiveGroup != realGroup && setresgid(realGroup, realGroup, realGroup) != 0) CannotDrop();
    if (effectiveUser != realUser && setresuid(realUser, realUser, realUser) != 0) CannotDrop();

    uid_t r, e, s;
    if (getresuid(&r, &e, &s) != 0 || r != realUser || e != realUser || s != realUser) CannotDrop();
    gid_t rg, eg, sg;
    if (getresgid(&rg, &eg, &sg) != 0 || rg != realGroup || eg != realGroup || sg != realGroup) CannotDrop();
    // The superuser may switch to any id by right; for anyone else a switch back that
    // succeeds means the borrowed identity is still held.
    if (realUser != 0) {
        if (effectiveGroup != realGroup && setegid(effectiveGroup) == 0) CannotDrop();
        if (effectiveUser != realUser && seteuid(effectiveUser) == 0) CannotDrop();
    }
}
