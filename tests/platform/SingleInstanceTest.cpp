#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <string>

#include "platform/SingleInstance.h"

namespace {

namespace fs = std::filesystem;
using vantrel::InstanceGuard;

// Sets an environment variable for a scope and puts back what was there.
class ScopedVariable {
public:
    ScopedVariable(const char* name, const std::string& value) : m_name(name) {
        if (const char* old = std::getenv(name)) m_old = old;
        ::setenv(name, value.c_str(), 1);
    }
    ~ScopedVariable() {
        if (m_old) {
            ::setenv(m_name, m_old->c_str(), 1);
        } else {
            ::unsetenv(m_name);
        }
    }

private:
    const char* m_name;
    std::optional<std::string> m_old;
};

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
    EXPECT_EQ(vantrel::acquireSingleInstance("title").state, InstanceGuard::Acquired);
    EXPECT_TRUE(fs::is_regular_file(m_dir / "title"));
    EXPECT_EQ(vantrel::acquireSingleInstance("title").state, InstanceGuard::AlreadyRunning);
}

TEST_F(SingleInstance, EndedOrCrashedHolderFreesTheGuard) {
    for (const bool crash : {false, true}) {
        const pid_t child = ::fork();
        if (child == 0) {
            const bool acquired =
                vantrel::acquireSingleInstance("title").state == InstanceGuard::Acquired;
            if (crash && acquired) std::abort();
            ::_exit(acquired ? 0 : 1);
        }
        int status = 0;
        ::waitpid(child, &status, 0);
        EXPECT_EQ(crash, WIFSIGNALED(status)) << "crash " << crash;
    }
    EXPECT_EQ(vantrel::acquireSingleInstance("title").state, InstanceGuard::Acquired);
}

TEST_F(SingleInstance, NameHeldBySomethingElseFails) {
    fs::create_directory(m_dir / "title");
    EXPECT_EQ(vantrel::acquireSingleInstance("title").state, InstanceGuard::Failed);
    fs::create_symlink(m_dir / "elsewhere", m_dir / "link");
    EXPECT_EQ(vantrel::acquireSingleInstance("link").state, InstanceGuard::Failed);
    EXPECT_FALSE(fs::exists(m_dir / "elsewhere"));
}

TEST_F(SingleInstance, WithoutRuntimeDirectoryUsesPrivateCacheFolder) {
    ::unsetenv("XDG_RUNTIME_DIR");
    for (const bool xdgCache : {true, false}) {
        const fs::path home = m_dir / (xdgCache ? "xdg" : "home");
        if (xdgCache) {
            ::setenv("XDG_CACHE_HOME", (home / "cache").c_str(), 1);
        } else {
            ::unsetenv("XDG_CACHE_HOME");
        }
        const ScopedVariable homeVariable("HOME", home.string());
        fs::create_directories(home);
        const fs::path folder = home / (xdgCache ? "cache" : ".cache") / "vantrel";
        EXPECT_EQ(vantrel::acquireSingleInstance("title").state, InstanceGuard::Acquired);
        EXPECT_TRUE(fs::is_regular_file(folder / "title")) << folder;
        EXPECT_EQ(fs::status(folder).permissions() & fs::perms::all, fs::perms::owner_all);
        EXPECT_EQ(vantrel::acquireSingleInstance("title").state, InstanceGuard::AlreadyRunning);
    }
    ::unsetenv("XDG_CACHE_HOME");
}

// Where the guard cannot be taken (no usable folder, a folder others own or may write into, a
// link or a folder at the lock's path) it fails with a reason, so that start-up can go on.
TEST_F(SingleInstance, UnusableLockPlaceFailsWithReason) {
    const fs::path cache = m_dir / "cache";
    struct Case {
        std::string name;
        std::function<void()> prepare;
        std::string reasonPart;
    };
    const Case cases[] = {
        {"missing runtime folder",
         [&] { ::setenv("XDG_RUNTIME_DIR", (m_dir / "missing").c_str(), 1); },
         "cannot open " + (m_dir / "missing" / "title").string()},
        {"runtime folder not writable",
         [&] {
             fs::create_directories(m_dir / "locked");
             ::chmod((m_dir / "locked").c_str(), 0500);
             ::setenv("XDG_RUNTIME_DIR", (m_dir / "locked").c_str(), 1);
         },
         "cannot open"},
        {"cache folder others may write into",
         [&] {
             fs::create_directories(cache / "vantrel");
             ::chmod((cache / "vantrel").c_str(), 0777);
         },
         (cache / "vantrel").string() + " is not a private folder of this user"},
        {"cache folder that is a link",
         [&] {
             fs::create_directories(m_dir / "elsewhere");
             fs::create_directories(cache);
             fs::create_directory_symlink(m_dir / "elsewhere", cache / "vantrel");
         },
         "is not a private folder"},
        {"no cache folder can be made", [&] { std::ofstream(cache.string()) << "a file"; },
         "cannot create " + cache.string()},
    };
    for (const auto& c : cases) {
        fs::remove_all(cache);
        ::unsetenv("XDG_RUNTIME_DIR");
        ::setenv("XDG_CACHE_HOME", cache.c_str(), 1);
        c.prepare();
        const vantrel::InstanceGuardResult result = vantrel::acquireSingleInstance("title");
        // root writes into a folder of mode 0500 all the same.
        if (c.name == "runtime folder not writable" && ::geteuid() == 0) continue;
        EXPECT_EQ(result.state, InstanceGuard::Failed) << c.name;
        EXPECT_NE(result.reason.find(c.reasonPart), std::string::npos)
            << c.name << ": " << result.reason;
        EXPECT_FALSE(fs::exists(m_dir / "elsewhere" / "title")) << c.name;
    }
    ::unsetenv("XDG_CACHE_HOME");
}

// Another user who made the fallback folder first cannot keep this user's window from starting:
// the guard fails (it never uses that folder) and start-up goes on.
TEST_F(SingleInstance, ForeignFallbackFolderIsNotUsed) {
    if (::geteuid() != 0) GTEST_SKIP() << "needs root to give a folder to another user";
    const fs::path folder = m_dir / "cache" / "vantrel";
    fs::create_directories(folder);
    ::chmod(folder.c_str(), 0700);
    ASSERT_EQ(::chown(folder.c_str(), 65534, 65534), 0);
    ::unsetenv("XDG_RUNTIME_DIR");
    ::setenv("XDG_CACHE_HOME", (m_dir / "cache").c_str(), 1);
    const vantrel::InstanceGuardResult result = vantrel::acquireSingleInstance("title");
    EXPECT_EQ(result.state, InstanceGuard::Failed);
    EXPECT_NE(result.reason.find("is not a private folder of this user"), std::string::npos)
        << result.reason;
    EXPECT_FALSE(fs::exists(folder / "title"));
    ::unsetenv("XDG_CACHE_HOME");
}

}  // namespace
