/*
 * Tests the process helpers against the test binary itself, finding it by its executable name in
 * upper case, and starts a detached shell whose pid the caller can still wait for.
 */
#include <algorithm>
#include "platform/Processes.h"

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

TEST(Processes, FindsItselfByNameInAnyCase) {
    char self[4096];
    const ssize_t n = readlink("/proc/self/exe", self, sizeof self - 1);
    ASSERT_GT(n, 0);
    const std::string path(self, static_cast<size_t>(n));
    std::string name = path.substr(path.rfind('/') + 1);
    for (char& c : name) c = static_cast<char>(toupper(c));
    std::vector<std::string> found;
    EXPECT_TRUE(platform::FindProcessByName(name, found));
    EXPECT_NE(std::find(found.begin(), found.end(), path), found.end());
    // A miss returns false and leaves found empty, even though it still held the results of the
    // search before.
    EXPECT_FALSE(platform::FindProcessByName("no-such-program-here", found));
    EXPECT_TRUE(found.empty());
}

TEST(Processes, StartDetachedRunsWithArgumentsAndReportsFailure) {
    const int pid = platform::StartDetached("/bin/sh", {"-c", "exit 3"});
    ASSERT_GT(pid, 0);
    int status = 0;
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
    EXPECT_EQ(WEXITSTATUS(status), 3);
    EXPECT_EQ(platform::StartDetached("/no/such/program", {}), -1);
}
