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

// Each test gets its own runtime, home and temporary folders, in a folder of its own.
class SingleInstance : public ::testing::Test {
protected:
    void SetUp() override {
        m_dir = fs::temp_directory_path() /
                ("vantrel-guard-" + std::to_string(::getpid()) + "-" +
                 ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(m_dir);
        fs::create_directories(m_dir);
        m_runtime.emplace("XDG_RUNTIME_DIR", m_dir.string());
        m_home.emplace("HOME", (m_dir / "home").string());
        m_temporary.emplace("TMPDIR", (m_dir / "tmp").string());
        m_cache.emplace("XDG_CACHE_HOME", "");
        ::unsetenv("XDG_CACHE_HOME");
    }
    void TearDown() override {
        m_cache.reset();
        m_temporary.reset();
        m_home.reset();
        m_runtime.reset();
        fs::remove_all(m_dir);
    }
    fs::path m_dir;
    std::optional<ScopedVariable> m_runtime, m_home, m_temporary, m_cache;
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

// The folders the guard may use, made afresh for each case: the runtime folder (XDG_RUNTIME_DIR),
// the home folder, the temporary one, and a folder a planted link points at.
class GuardPlaces : public SingleInstance {
protected:
    void SetUp() override {
        SingleInstance::SetUp();
        runtime = m_dir / "runtime";
        home = m_dir / "home";
        temporary = m_dir / "tmp";
        elsewhere = m_dir / "elsewhere";
        cacheFolder = home / ".cache" / "vantrel";
        temporaryFolder = temporary / ("vantrel-" + std::to_string(::getuid()));
    }
    void reset() {
        for (const fs::path& folder : {runtime, home, temporary, elsewhere}) {
            ::chmod(folder.c_str(), 0700);
            fs::remove_all(folder);
            fs::create_directories(folder);
            ::chmod(folder.c_str(), 0700);
        }
        ::setenv("XDG_RUNTIME_DIR", runtime.c_str(), 1);
    }
    static void putFile(const fs::path& path) {
        fs::remove_all(path);
        std::ofstream(path.string()) << "a file";
    }
    fs::path runtime, home, temporary, elsewhere, cacheFolder, temporaryFolder;
};

// The lock goes to the first folder that can hold it; one that cannot (missing, a file where a
// folder must be, not writable, a planted link, a folder others may write into) is passed over,
// and a link is never followed.
TEST_F(GuardPlaces, LockGoesToTheFirstFolderThatCanHoldIt) {
    auto noRuntime = [] { ::unsetenv("XDG_RUNTIME_DIR"); };
    struct Case {
        std::string name;
        std::function<void()> prepare;
        fs::path folder;  // where the lock is then
        bool rootBypasses = false;
    };
    const Case cases[] = {
        {"runtime folder", [] {}, runtime},
        {"no runtime folder", noRuntime, cacheFolder},
        {"relative runtime folder", [] { ::setenv("XDG_RUNTIME_DIR", "runtime", 1); }, cacheFolder},
        {"missing runtime folder", [&] { fs::remove_all(runtime); }, runtime},
        {"runtime folder in a missing folder",
         [&] { ::setenv("XDG_RUNTIME_DIR", (runtime / "missing" / "runtime").c_str(), 1); },
         cacheFolder},
        {"file as runtime folder", [&] { putFile(runtime); }, cacheFolder},
        {"runtime folder not writable", [&] { ::chmod(runtime.c_str(), 0500); }, cacheFolder, true},
        {"planted link at the lock",
         [&] { fs::create_symlink(elsewhere / "title", runtime / "title"); }, cacheFolder},
        {"folder at the lock", [&] { fs::create_directory(runtime / "title"); }, cacheFolder},
        {"file as home folder",
         [&] {
             noRuntime();
             putFile(home);
         },
         temporaryFolder},
        {"read-only home folder",
         [&] {
             noRuntime();
             ::chmod(home.c_str(), 0500);
         },
         temporaryFolder, true},
        {"cache folder that is a link",
         [&] {
             noRuntime();
             fs::create_directories(cacheFolder.parent_path());
             fs::create_directory_symlink(elsewhere, cacheFolder);
         },
         temporaryFolder},
        {"cache folder others may write into",
         [&] {
             noRuntime();
             fs::create_directories(cacheFolder);
             ::chmod(cacheFolder.c_str(), 0777);
         },
         temporaryFolder},
    };
    for (const auto& c : cases) {
        // root writes into a folder of mode 0500 all the same.
        if (c.rootBypasses && ::geteuid() == 0) continue;
        reset();
        c.prepare();
        EXPECT_EQ(vantrel::acquireSingleInstance("title").state, InstanceGuard::Acquired) << c.name;
        EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(c.folder / "title"))) << c.name;
        EXPECT_EQ(fs::symlink_status(c.folder).permissions() & fs::perms::all, fs::perms::owner_all)
            << c.name;
        EXPECT_EQ(vantrel::acquireSingleInstance("title").state, InstanceGuard::AlreadyRunning)
            << c.name;
        EXPECT_FALSE(fs::exists(elsewhere / "title")) << c.name;
    }
}

// Only when no folder can hold the lock does the guard fail, with each folder's reason, so that
// start-up goes on.
TEST_F(GuardPlaces, NoFolderThatCanHoldItFailsWithEachReason) {
    struct Case {
        std::string name;
        std::function<void()> prepare;
        std::string lastReason;
    };
    const Case cases[] = {
        {"file as temporary folder", [&] { putFile(temporary); },
         "cannot create " + temporaryFolder.string()},
        {"temporary folder that is a link",
         [&] { fs::create_directory_symlink(elsewhere, temporaryFolder); },
         temporaryFolder.string() + " is not a private folder of this user"},
        {"temporary folder others may write into",
         [&] {
             fs::create_directory(temporaryFolder);
             ::chmod(temporaryFolder.c_str(), 0777);
         },
         temporaryFolder.string() + " is not a private folder of this user"},
    };
    for (const auto& c : cases) {
        reset();
        ::unsetenv("XDG_RUNTIME_DIR");
        putFile(home);
        c.prepare();
        const vantrel::InstanceGuardResult result = vantrel::acquireSingleInstance("title");
        EXPECT_EQ(result.state, InstanceGuard::Failed) << c.name;
        const std::string want = "no runtime folder; cannot create " + home.string() +
                                 "/.cache: Not a directory; " + c.lastReason;
        EXPECT_TRUE(result.reason.starts_with(want)) << c.name << ": " << result.reason;
        EXPECT_FALSE(fs::exists(elsewhere / "title")) << c.name;
    }
}

// Another user who made a fallback folder first cannot keep this user's window from starting:
// the guard never uses that folder, and fails only when it has no other.
TEST_F(GuardPlaces, ForeignFallbackFolderIsNotUsed) {
    if (::geteuid() != 0) GTEST_SKIP() << "needs root to give a folder to another user";
    reset();
    ::unsetenv("XDG_RUNTIME_DIR");
    for (const fs::path& folder : {cacheFolder, temporaryFolder}) {
        fs::create_directories(folder);
        ::chmod(folder.c_str(), 0700);
        ASSERT_EQ(::chown(folder.c_str(), 65534, 65534), 0);
    }
    const fs::path free = m_dir / "tmp2";
    fs::create_directories(free);
    {
        const ScopedVariable temporaryVariable("TMPDIR", free.string());
        EXPECT_EQ(vantrel::acquireSingleInstance("title").state, InstanceGuard::Acquired);
        EXPECT_TRUE(
            fs::is_regular_file(free / ("vantrel-" + std::to_string(::getuid())) / "title"));
    }
    const vantrel::InstanceGuardResult result = vantrel::acquireSingleInstance("title");
    EXPECT_EQ(result.state, InstanceGuard::Failed);
    EXPECT_NE(result.reason.find(cacheFolder.string() + " is not a private folder of this user"),
              std::string::npos)
        << result.reason;
    EXPECT_NE(result.reason.find(temporaryFolder.string() + " is not a private folder"),
              std::string::npos)
        << result.reason;
    EXPECT_FALSE(fs::exists(cacheFolder / "title"));
    EXPECT_FALSE(fs::exists(temporaryFolder / "title"));
}

}  // namespace
