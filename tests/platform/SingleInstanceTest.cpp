#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>

#include "platform/SingleInstance.h"

namespace {

namespace fs = std::filesystem;
using vantrel::InstanceGuard;

// Each test gets a runtime directory of its own.
class SingleInstance : public ::testing::Test {
protected:
    void SetUp() override {
        m_dir = fs::temp_directory_path() /
                ("vantrel-guard-" + std::to_string(::getpid()) + "-" +
                 ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(m_dir);
        fs::create_directories(m_dir);
        ::setenv("XDG_RUNTIME_DIR", m_dir.c_str(), 1);
    }
    void TearDown() override {
        ::unsetenv("XDG_RUNTIME_DIR");
        fs::remove_all(m_dir);
    }
    fs::path m_dir;
};

TEST_F(SingleInstance, SecondAcquireSeesFirstRunning) {
    EXPECT_EQ(vantrel::acquireSingleInstance("title"), InstanceGuard::Acquired);
    EXPECT_TRUE(fs::is_regular_file(m_dir / "title"));
    EXPECT_EQ(vantrel::acquireSingleInstance("title"), InstanceGuard::AlreadyRunning);
}

TEST_F(SingleInstance, EndedOrCrashedHolderFreesTheGuard) {
    for (const bool crash : {false, true}) {
        const pid_t child = ::fork();
        if (child == 0) {
            const bool acquired =
                vantrel::acquireSingleInstance("title") == InstanceGuard::Acquired;
            if (crash && acquired) std::abort();
            ::_exit(acquired ? 0 : 1);
        }
        int status = 0;
        ::waitpid(child, &status, 0);
        EXPECT_EQ(crash, WIFSIGNALED(status)) << "crash " << crash;
    }
    EXPECT_EQ(vantrel::acquireSingleInstance("title"), InstanceGuard::Acquired);
}

TEST_F(SingleInstance, NameHeldBySomethingElseFails) {
    fs::create_directory(m_dir / "title");
    EXPECT_EQ(vantrel::acquireSingleInstance("title"), InstanceGuard::Failed);
    fs::create_symlink(m_dir / "elsewhere", m_dir / "link");
    EXPECT_EQ(vantrel::acquireSingleInstance("link"), InstanceGuard::Failed);
    EXPECT_FALSE(fs::exists(m_dir / "elsewhere"));
}

TEST_F(SingleInstance, WithoutRuntimeDirectoryUsesPrivateDirectory) {
    ::unsetenv("XDG_RUNTIME_DIR");
    ::setenv("TMPDIR", m_dir.c_str(), 1);
    EXPECT_EQ(vantrel::acquireSingleInstance("title"), InstanceGuard::Acquired);
    const fs::path privateDir = m_dir / ("vantrel-" + std::to_string(::getuid()));
    EXPECT_TRUE(fs::is_regular_file(privateDir / "title"));
    EXPECT_EQ(fs::status(privateDir).permissions() & fs::perms::all, fs::perms::owner_all);

    // A private directory that others may write into is not trusted.
    const fs::path other = m_dir / "other";
    fs::create_directories(other / ("vantrel-" + std::to_string(::getuid())));
    ::chmod((other / ("vantrel-" + std::to_string(::getuid()))).c_str(), 0777);
    ::setenv("TMPDIR", other.c_str(), 1);
    EXPECT_EQ(vantrel::acquireSingleInstance("title"), InstanceGuard::Failed);
    ::unsetenv("TMPDIR");
}

}  // namespace
