// The kernel a process uses, as the environment pins it; run in child processes of its own.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <string>

#include "links/search/SearchKernel.h"
#include "tests/support/SupportedKernels.h"

namespace {

// VANTREL_FORCE_KERNEL pins the process's kernel; a bad name is reported once on stderr however
// often the search runs, and the default kernel serves.
TEST(SearchKernels, ProcessTakesTheKernelTheEnvironmentNames) {
    const std::string defaultName = vantrel::test::supportedKernels().front()->name;
    struct Case {
        const char* forced;
        std::string want, warning;
    };
    const Case cases[] = {
        {"scalar", "scalar", ""},
        {"sse9", defaultName, "vantrel: VANTREL_FORCE_KERNEL=sse9: no such kernel"},
    };
    for (const auto& c : cases) {
        int out[2], err[2];
        ASSERT_EQ(::pipe(out), 0);
        ASSERT_EQ(::pipe(err), 0);
        const pid_t child = ::fork();
        if (child == 0) {
            ::setenv("VANTREL_FORCE_KERNEL", c.forced, 1);
            ::dup2(out[1], STDOUT_FILENO);
            ::dup2(err[1], STDERR_FILENO);
            ::execl(VANTREL_CHOSEN_KERNEL_PROGRAM, VANTREL_CHOSEN_KERNEL_PROGRAM, nullptr);
            ::_exit(127);
        }
        ::close(out[1]);
        ::close(err[1]);
        const auto drain = [](int fd) {
            std::string text;
            char buffer[256];
            for (ssize_t got; (got = ::read(fd, buffer, sizeof buffer)) > 0;)
                text.append(buffer, got);
            ::close(fd);
            return text;
        };
        EXPECT_EQ(drain(out[0]), c.want) << c.forced;
        const std::string warning = drain(err[0]);
        ::waitpid(child, nullptr, 0);
        EXPECT_EQ(warning.rfind(c.warning, 0), 0u) << warning;
        EXPECT_EQ(std::count(warning.begin(), warning.end(), '\n'), c.warning.empty() ? 0 : 1)
            << warning;
    }
}

}  // namespace
