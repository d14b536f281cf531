// The vantrel-links program as a user runs it: its output to a full disk or a closed pipe, a
// saved page beyond 2 GiB, a host name outside ASCII.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include "cli/LinksCommand.h"
#include "tests/support/LoopbackHttpServer.h"

namespace {

namespace fs = std::filesystem;

// A scratch folder of this test's own, removed at the end.
class LinksProgram : public ::testing::Test {
protected:
    void SetUp() override {
        m_dir = fs::temp_directory_path() /
                ("vantrel-program-" + std::to_string(::getpid()) + "-" +
                 ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::create_directories(m_dir);
        std::ofstream(m_dir / "one.html") << R"(<img src="pics/first.jpg">)";
        // Far more output than a stream buffers at once.
        std::ofstream many(m_dir / "many.html");
        for (int i = 0; i < 20000; ++i) many << "<img src=\"pics/p" << i << ".jpg\">";
    }
    void TearDown() override { fs::remove_all(m_dir); }

    fs::path m_dir;
};

std::string readFile(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

struct ProgramRun {
    int waitStatus;
    std::string err;
};

// Runs the built vantrel-links with `args`, its standard output on `stdoutFd` (closed here;
// -1 for a closed standard output), `environment` added to ours and SIGPIPE ignored when asked.
ProgramRun runProgram(const std::vector<std::string>& args, int stdoutFd, const fs::path& errFile,
                      const std::vector<std::string>& environment = {},
                      bool ignoreSigpipe = false) {
    const pid_t child = ::fork();
    if (child == 0) {
        const int errFd = ::open(errFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        if (stdoutFd < 0) {
            ::close(STDOUT_FILENO);
        } else {
            ::dup2(stdoutFd, STDOUT_FILENO);
        }
        ::dup2(errFd, STDERR_FILENO);
        if (ignoreSigpipe) std::signal(SIGPIPE, SIG_IGN);
        for (const std::string& assignment : environment) ::putenv(strdup(assignment.c_str()));
        std::vector<char*> argv{const_cast<char*>(VANTREL_LINKS_PROGRAM)};
        for (const std::string& arg : args) argv.push_back(const_cast<char*>(arg.c_str()));
        argv.push_back(nullptr);
        ::execv(VANTREL_LINKS_PROGRAM, argv.data());
        ::_exit(127);
    }
    if (stdoutFd >= 0) ::close(stdoutFd);
    int status = 0;
    ::waitpid(child, &status, 0);
    return {status, readFile(errFile)};
}

// Every way the program writes, to a full disk: the error named, exit status 1, never 0.
TEST_F(LinksProgram, ReportsWriteErrors) {
    const std::string page = (m_dir / "one.html").string();
    vantrel::test::LoopbackHttpServer server([](const std::string&, vantrel::test::Connection& c) {
        c.send(
            vantrel::test::LoopbackHttpServer::response("200 OK", R"(<img src="pics/first.jpg">)"));
    });
    const std::vector<std::string> cases[] = {
        {"--page", page, "http://h.example/"},
        {server.url("/page")},
        {"--json", server.url("/page")},
        {"-o", "/dev/full", "--page", page, "http://h.example/"},
        {"--page", (m_dir / "many.html").string(), "http://h.example/"},
        {"--page", page, "--format", "ubb", "http://h.example/"},
        {"--help"},
        {"--version"},
    };
    const std::string want = "vantrel-links: write error: No space left on device\n";
    for (const auto& args : cases) {
        std::ofstream full("/dev/full", std::ios::binary);
        if (!full) GTEST_SKIP() << "no /dev/full";
        std::istringstream in;
        std::ostringstream err;
        EXPECT_EQ(vantrel::runLinksCommand(args, in, full, err), 1) << args[0];
        EXPECT_EQ(err.str(), want) << args[0];

        const ProgramRun run =
            runProgram(args, ::open("/dev/full", O_WRONLY), m_dir / "err.txt", {"LC_ALL=C"});
        EXPECT_TRUE(WIFEXITED(run.waitStatus) && WEXITSTATUS(run.waitStatus) == 1) << args[0];
        EXPECT_EQ(run.err, want) << args[0];
    }
}

// A standard output closed from the start: nothing opened later (the fetch's socket, a file) takes
// its place, so that every way of writing fails as it should.
TEST_F(LinksProgram, ClosedStandardOutputIsAWriteError) {
    vantrel::test::LoopbackHttpServer server([](const std::string&, vantrel::test::Connection& c) {
        c.send(
            vantrel::test::LoopbackHttpServer::response("200 OK", R"(<img src="pics/first.jpg">)"));
    });
    const std::string list = (m_dir / "list.txt").string();
    std::ofstream(list) << "http://a.example/x.jpg\n";
    const std::vector<std::string> cases[] = {
        {server.url("/page")},
        {server.url("/one"), server.url("/two")},
        {"--json", server.url("/page")},
        {"--thorough", "--format", "ubb", server.url("/page")},
        {"--page", (m_dir / "one.html").string(), "http://h.example/"},
        {"--list", list},
        {"--version"},
    };
    for (const auto& args : cases) {
        const ProgramRun run = runProgram(args, -1, m_dir / "err.txt", {"LC_ALL=C"});
        EXPECT_TRUE(WIFEXITED(run.waitStatus) && WEXITSTATUS(run.waitStatus) == 1) << args[0];
        EXPECT_EQ(run.err, "vantrel-links: write error: Bad file descriptor\n") << args[0];
    }
}

// `| head -1`: the reader goes away and the program ends without a word, by SIGPIPE as usual or,
// where SIGPIPE is ignored, with status 1.
TEST_F(LinksProgram, ClosedReaderEndsQuietly) {
    for (const bool ignoreSigpipe : {false, true}) {
        int pipeFds[2];
        ASSERT_EQ(::pipe(pipeFds), 0);
        ::close(pipeFds[0]);
        const ProgramRun run =
            runProgram({"--page", (m_dir / "many.html").string(), "http://h.example/"}, pipeFds[1],
                       m_dir / "err.txt", {}, ignoreSigpipe);
        if (ignoreSigpipe) {
            EXPECT_TRUE(WIFEXITED(run.waitStatus) && WEXITSTATUS(run.waitStatus) == 1);
        } else {
            EXPECT_TRUE(WIFSIGNALED(run.waitStatus) && WTERMSIG(run.waitStatus) == SIGPIPE);
        }
        EXPECT_EQ(run.err, "") << "SIGPIPE ignored: " << ignoreSigpipe;
    }
}

// A saved page of 2.2 GiB, nearly all of it a hole, with pictures before and after 2^31 bytes:
// all of them are listed.
TEST_F(LinksProgram, ScansPagesBeyondTwoGiB) {
    const fs::path path = m_dir / "huge.html";
    const off_t size = (off_t{22} << 30) / 10;
    const std::string first = R"(<img src="pics/first.jpg">)";
    const std::string beyond = R"(<img src="pics/beyond.jpg">)";
    const std::string last = R"(<IMG SRC='pics/last.jpg'>)";
    {
        const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        ASSERT_GE(fd, 0);
        const bool written =
            ::ftruncate(fd, size) == 0 &&
            ::pwrite(fd, first.data(), first.size(), 0) == static_cast<ssize_t>(first.size()) &&
            ::pwrite(fd, beyond.data(), beyond.size(), (off_t{1} << 31) + 100) ==
                static_cast<ssize_t>(beyond.size()) &&
            ::pwrite(fd, last.data(), last.size(), size - static_cast<off_t>(last.size())) ==
                static_cast<ssize_t>(last.size());
        struct stat info {};
        ::fstat(fd, &info);
        ::close(fd);
        // A file system without holes would have written 2.2 GiB of zeros.
        if (!written || info.st_blocks * 512 > (off_t{64} << 20)) {
            GTEST_SKIP() << "the temporary folder holds no sparse file of 2.2 GiB";
        }
    }
    std::istringstream in;
    std::ostringstream out, err;
    EXPECT_EQ(
        vantrel::runLinksCommand(
            {"--max-filesize", "0", "--page", path.string(), "http://h.example/d/"}, in, out, err),
        0)
        << err.str();
    EXPECT_EQ(out.str(),
              "http://h.example/d/pics/first.jpg\nhttp://h.example/d/pics/beyond.jpg\n"
              "http://h.example/d/pics/last.jpg\n");
}

// The program converts a typed host name outside ASCII for the network in the user's locale.
// A proxy on 127.0.0.1 sees the converted name, so no name is ever looked up.
TEST_F(LinksProgram, FetchesNonAsciiHostNames) {
    std::string requestHead;
    vantrel::test::LoopbackHttpServer proxy(
        [&requestHead](const std::string& head, vantrel::test::Connection& connection) {
            requestHead = head;
            connection.send(vantrel::test::LoopbackHttpServer::response(
                "200 OK", R"(<img src="/pics/b%C3%BCcher.jpg">)"));
        });
    const fs::path outFile = m_dir / "out.txt";
    const ProgramRun run = runProgram(
        {"http://b\xC3\xBC"
         "cher.example/shelf/"},
        ::open(outFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600), m_dir / "err.txt",
        {"LC_ALL=C.UTF-8", "http_proxy=" + proxy.url(""), "no_proxy=127.0.0.1,localhost"});
    EXPECT_TRUE(WIFEXITED(run.waitStatus) && WEXITSTATUS(run.waitStatus) == 0) << run.err;
    EXPECT_EQ(requestHead.rfind("GET http://xn--bcher-kva.example/shelf/ HTTP/1.1\r\n", 0), 0u)
        << requestHead;
    EXPECT_EQ(readFile(outFile),
              "http://b\xC3\xBC"
              "cher.example/pics/b%C3%BCcher.jpg\n");
}

}  // namespace

// libcurl and what it pulls in are loaded only by a run that fetches: a saved page, a list or
// --version start without them. The dynamic loader's own report (glibc's LD_DEBUG) tells.
TEST_F(LinksProgram, LoadsTheHttpClientOnlyToFetch) {
    vantrel::test::LoopbackHttpServer server([](const std::string&, vantrel::test::Connection& c) {
        c.send(vantrel::test::LoopbackHttpServer::response("200 OK", R"(<img src="/p/pic.jpg">)"));
    });
    struct Case {
        std::vector<std::string> args;
        bool fetches;
    };
    const Case cases[] = {
        {{"--page", (m_dir / "one.html").string(), "http://h.example/"}, false},
        {{"--list", (m_dir / "one.html").string()}, false},
        {{"--version"}, false},
        {{server.url("/page.html")}, true},
    };
    for (const auto& c : cases) {
        const ProgramRun run = runProgram(c.args, ::open("/dev/null", O_WRONLY), m_dir / "err.txt",
                                          {"LD_DEBUG=libs", "no_proxy=127.0.0.1"});
        EXPECT_TRUE(WIFEXITED(run.waitStatus) && WEXITSTATUS(run.waitStatus) == 0) << c.args[0];
        if (run.err.find("libc.so") == std::string::npos) GTEST_SKIP() << "no LD_DEBUG report";
        EXPECT_EQ(run.err.find("libcurl") != std::string::npos, c.fetches) << c.args[0];
    }
}
