#include "standarddescriptors.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <initializer_list>
#include <vector>

namespace {

// In a child: closes the descriptors given, calls the function, opens a
// file, and reports (as its exit code) whether 0, 1 and 2 are now /dev/null
// where they were closed and the file got a number above them.
int ChildWithClosed(const std::vector<int>& closed) {
    const pid_t pid = fork();
    if (pid == 0) {
        for (int fd : closed) close(fd);
        if (!EnsureStandardDescriptors()) _exit(10);
        struct stat null {};
        stat("/dev/null", &null);
        for (int fd : closed) {
            struct stat status {};
            if (fstat(fd, &status) != 0 || status.st_rdev != null.st_rdev) _exit(20 + fd);
            if ((fcntl(fd, F_GETFL) & O_ACCMODE) != O_RDWR) _exit(30 + fd);
        }
        const int file = open("/proc/self/stat", O_RDONLY);
        _exit(file > 2 ? 0 : 40);
    }
    int status = 0;
    waitpid(pid, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

TEST(StandardDescriptorsTest, ClosedOnesAreOpenedOnDevNullBeforeAnyFile) {
    for (const auto& closed :
         {std::vector<int>{}, std::vector<int>{0}, std::vector<int>{1}, std::vector<int>{2},
          std::vector<int>{1, 2}, std::vector<int>{0, 2}, std::vector<int>{0, 1, 2}}) {
        std::string name;
        for (int fd : closed) name += std::to_string(fd) + " ";
        EXPECT_EQ(ChildWithClosed(closed), 0) << "closed: " << name;
    }
}

}  // namespace
