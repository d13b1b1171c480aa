/*
 * Checks that DropPrivileges leaves the effective ids equal to the real ones and that borrowed ids
 * cannot be taken back. The set-id cases change ids in a child, whose exit status names the failed
 * step: 3 set-up, 4 user ids, 5 group ids, 6 an id regained.
 */
#include "core/privileges.h"

#include <unistd.h>

#include <gtest/gtest.h>

#include "media_test_support.h"

namespace {

TEST(DropPrivileges, NothingToDoWhenNotSetuid) {
    const uid_t uid = getuid();
    const gid_t gid = getgid();
    DropPrivileges();
    EXPECT_EQ(geteuid(), uid);
    EXPECT_EQ(getegid(), gid);
}

// A child made to look like a setuid and setgid program: real ids of nobody, effective and
// saved ids of the superuser.
TEST(DropPrivileges, BorrowedIdsAreGivenUpForGood) {
    if (geteuid() != 0) GTEST_SKIP() << "needs the superuser to fake a setuid start";
    const auto r = media_test::RunInChild([] {
        if (setresgid(65534, 0, 0) != 0 || setresuid(65534, 0, 0) != 0) _exit(3);
        DropPrivileges();
        uid_t ru, eu, su;
        gid_t rg, eg, sg;
        getresuid(&ru, &eu, &su);
        getresgid(&rg, &eg, &sg);
        if (ru != 65534 || eu != 65534 || su != 65534) _exit(4);
        if (rg != 65534 || eg != 65534 || sg != 65534) _exit(5);
        // A saved id still at 0 would let either call succeed, even with the effective id at
        // 65534.
        if (seteuid(0) == 0 || setegid(0) == 0) _exit(6);
        _exit(0);
    });
    EXPECT_EQ(r.exitCode, 0);
    EXPECT_EQ(r.output, "");
}

TEST(DropPrivileges, SetgidOnly) {
    if (geteuid() != 0) GTEST_SKIP() << "needs the superuser to fake a setgid start";
    const auto r = media_test::RunInChild([] {
        // Groups go first: once all three user ids are 65534, the process may no longer set group
        // ids to 0.
        if (setresgid(65534, 0, 0) != 0 || setresuid(65534, 65534, 65534) != 0) _exit(3);
        DropPrivileges();
        gid_t rg, eg, sg;
        getresgid(&rg, &eg, &sg);
        if (rg != 65534 || eg != 65534 || sg != 65534) _exit(5);
        if (setegid(0) == 0) _exit(6);
        _exit(0);
    });
    EXPECT_EQ(r.exitCode, 0);
}

} // namespace
