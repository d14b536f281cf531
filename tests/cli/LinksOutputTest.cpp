// -o: the file is replaced only by a whole run's output, never left half written.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>

#include "tests/cli/CommandRun.h"
#include "tests/support/LoopbackHttpServer.h"

namespace {

namespace fs = std::filesystem;
using vantrel::test::run;

class LinksOutput : public ::testing::Test {
protected:
    void SetUp() override {
        m_dir = fs::temp_directory_path() /
                ("vantrel-output-" + std::to_string(::getpid()) + "-" +
                 ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::create_directories(m_dir);
        std::ofstream(m_dir / "old.txt") << "old results\n";
        fs::permissions(m_dir / "old.txt", fs::perms(0640));
    }
    void TearDown() override {
        fs::permissions(m_dir, fs::perms::owner_all);
        fs::remove_all(m_dir);
    }
    std::string read(const fs::path& path) const {
        std::ifstream in(path, std::ios::binary);
        return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    }
    std::size_t entries() const {
        return static_cast<std::size_t>(std::distance(fs::directory_iterator(m_dir), {}));
    }

    fs::path m_dir;
    const std::string m_page = R"(<img src="pics/a.jpg">)";
};

TEST_F(LinksOutput, ReplacesTheFileWithTheWholeOutput) {
    const std::string old = (m_dir / "old.txt").string();
    const auto written = run({"-o", old, "--page", "-", "http://h.example/"}, m_page);
    EXPECT_EQ(written.status, 0) << written.err;
    EXPECT_EQ(written.out, "");
    EXPECT_EQ(read(old), "http://h.example/pics/a.jpg\n");
    EXPECT_EQ(fs::status(old).permissions() & fs::perms::all, fs::perms(0640));
    EXPECT_EQ(entries(), 1u) << "no temporary file left behind";

    const std::string fresh = (m_dir / "new.txt").string();
    const auto created = run({"--output=" + fresh, "--list", "-", "--format", "ubb"}, "a\n");
    EXPECT_EQ(created.status, 0) << created.err;
    EXPECT_EQ(read(fresh), "[img]a[/img]\n");

    // '-' is standard output, as for the inputs.
    const auto toStdout = run({"-o", "-", "--list", "-"}, "a\n");
    EXPECT_EQ(toStdout.out, "a\n");
}

// Runs that fail leave the old file as it was and no temporary file beside it.
TEST_F(LinksOutput, FailedRunsLeaveTheOldFile) {
    const std::string old = (m_dir / "old.txt").string();
    const std::string unreachable =
        "http://127.0.0.1:" + std::to_string(vantrel::test::unusedLoopbackPort()) + "/";
    struct Case {
        std::vector<std::string> args;
        int status;
        std::string errorPart;
    };
    const Case cases[] = {
        {{"-o", old, unreachable}, 1, "cannot fetch"},
        {{"-o", old, "--page", (m_dir / "missing.html").string(), "http://h/"}, 1, "cannot read"},
        {{"-o", old, "--template", "{nope}", "--page", "-", "http://h/"}, 2, "placeholder"},
        {{"-o", (m_dir / "no-folder" / "x.txt").string(), "--page", "-", "http://h/"},
         1,
         "cannot write"},
        {{"-o", m_dir.string(), "--page", "-", "http://h/"}, 1, "cannot write"},
        // A usage error is told as such before the file is looked at.
        {{"-o", (m_dir / "no-folder" / "x.txt").string(), "--template", "{", "http://h/"},
         2,
         "unclosed"},
    };
    for (const auto& c : cases) {
        const auto result = run(c.args, m_page);
        EXPECT_EQ(result.status, c.status) << c.errorPart << ": " << result.err;
        EXPECT_NE(result.err.find(c.errorPart), std::string::npos) << result.err;
        EXPECT_EQ(read(old), "old results\n") << c.errorPart;
        EXPECT_EQ(entries(), 1u) << c.errorPart;
    }
}

// A symbolic link is followed: the file it leads to is replaced, the link stays, and a failed run
// leaves both as they were.
TEST_F(LinksOutput, LinkLeadsToTheFileReplaced) {
    fs::create_directories(m_dir / "sub");
    fs::create_symlink("old.txt", m_dir / "relative");
    fs::create_symlink(m_dir / "sub" / "target.txt", m_dir / "sub" / "absolute");
    fs::create_symlink("sub/absolute", m_dir / "chain");
    fs::create_symlink("missing.txt", m_dir / "dangling");
    struct Case {
        std::string link, target;
    };
    const Case cases[] = {
        {"relative", "old.txt"},
        {"chain", "sub/target.txt"},
        {"dangling", "missing.txt"},
    };
    const std::string unreachable =
        "http://127.0.0.1:" + std::to_string(vantrel::test::unusedLoopbackPort()) + "/";
    for (const auto& c : cases) {
        const fs::path link = m_dir / c.link, target = m_dir / c.target;
        const auto written = run({"-o", link.string(), "--page", "-", "http://h.example/"}, m_page);
        EXPECT_EQ(written.status, 0) << c.link << ": " << written.err;
        EXPECT_TRUE(fs::is_symlink(link)) << c.link;
        EXPECT_EQ(read(target), "http://h.example/pics/a.jpg\n") << c.link;
        const auto failed = run({"-o", link.string(), unreachable});
        EXPECT_EQ(failed.status, 1) << c.link;
        EXPECT_EQ(read(target), "http://h.example/pics/a.jpg\n") << c.link;
        EXPECT_TRUE(fs::is_symlink(link)) << c.link;
    }
    EXPECT_EQ(fs::status(m_dir / "old.txt").permissions() & fs::perms::all, fs::perms(0640));
    EXPECT_EQ(entries(), 6u) << "old.txt, missing.txt, sub and three links, no temporary file";
    EXPECT_EQ(std::distance(fs::directory_iterator(m_dir / "sub"), {}), 2) << "no temporary file";
}

// What is no regular file cannot be replaced: it is written into, and a write it refuses is an
// error.
TEST_F(LinksOutput, PipesAndDevicesAreWrittenInto) {
    const fs::path fifo = m_dir / "fifo";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    std::string readFromFifo;
    std::thread reader([&] { readFromFifo = read(fifo); });
    const auto piped = run({"-o", fifo.string(), "--page", "-", "http://h.example/"}, m_page);
    reader.join();
    EXPECT_EQ(piped.status, 0) << piped.err;
    EXPECT_EQ(readFromFifo, "http://h.example/pics/a.jpg\n");
    EXPECT_EQ(fs::symlink_status(fifo).type(), fs::file_type::fifo);

    struct Case {
        std::string device;
        int status;
        std::string err;
    };
    const Case cases[] = {
        {"/dev/null", 0, ""},
        {"/dev/full", 1, "vantrel-links: write error: No space left on device\n"},
    };
    for (const auto& c : cases) {
        if (!fs::is_character_file(c.device)) GTEST_SKIP() << "no " << c.device;
        const auto written = run({"-o", c.device, "--page", "-", "http://h.example/"}, m_page);
        EXPECT_EQ(written.status, c.status) << c.device;
        EXPECT_EQ(written.err, c.err) << c.device;
        EXPECT_TRUE(fs::is_character_file(fs::symlink_status(c.device))) << c.device;
    }
}

// A folder that takes no new file; root writes there anyway, so the case needs another user.
TEST_F(LinksOutput, ReadOnlyFolderLeavesTheOldFile) {
    if (::geteuid() == 0) GTEST_SKIP() << "a read-only folder is writable for root";
    const std::string old = (m_dir / "old.txt").string();
    fs::permissions(m_dir, fs::perms(0555));
    const auto readOnly = run({"-o", old, "--page", "-", "http://h.example/"}, m_page);
    EXPECT_EQ(readOnly.status, 1);
    EXPECT_NE(readOnly.err.find("cannot write " + old), std::string::npos) << readOnly.err;
    EXPECT_EQ(read(old), "old results\n");
    EXPECT_EQ(entries(), 1u);
}

}  // namespace
