#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "cli/LinksCommand.h"
#include "tests/cli/CommandRun.h"
#include "tests/support/HostileResponses.h"
#include "tests/support/LoopbackHttpServer.h"

namespace {

using vantrel::test::CommandRun;
using vantrel::test::run;

const std::string kPage = R"(<img src="pics/a.jpg"><img src='/top/b.GIF'><img src="pics/c.png">)";

TEST(LinksCommand, PrintsSourceListOrCodeLines) {
    struct Case {
        std::vector<std::string> args;
        std::string page, want;
    };
    const Case cases[] = {
        {{"--page", "-", "http://h.example/d/p.html"},
         kPage,
         "http://h.example/d/pics/a.jpg\nhttp://h.example/top/b.GIF\nhttp://h.example/d/pics/"
         "c.png\n"},
        {{"--page", "-", "--filter", "gif", "http://h.example/d/p.html"},
         kPage,
         "http://h.example/top/b.GIF\n"},
        {{"--page", "-", "--format", "ubb", "--filter", "jpg", "http://h.example/d/"},
         kPage,
         "[img]http://h.example/d/pics/a.jpg[/img]\n"},
        {{"--page", "-", "--format", "html", "--title", "T", "--link", "http://l/", "--filter",
          "png", "http://h.example/d/"},
         kPage,
         R"(<a href="http://l/" target="_blank"><img alt="T" src="http://h.example/d/pics/c.png" border="0" ></a><br/>)"
         "\n"},
        {{"--page", "-", "http://h.example/nothing/"}, "<p>none</p>", ""},
    };
    for (const auto& c : cases) {
        const CommandRun result = run(c.args, c.page);
        EXPECT_EQ(result.status, 0) << result.err;
        EXPECT_EQ(result.out, c.want) << c.args.back();
    }
}

TEST(LinksCommand, ReadsSourceListFromFile) {
    const auto path = std::filesystem::temp_directory_path() / "vantrel-list-test.txt";
    std::ofstream(path, std::ios::binary)
        << "http://h/1.jpg\r\n\r\nhttp://h/2.JPG\nhttp://h/3.gif\n";
    const CommandRun all = run({"--list", path.string(), "--format", "plain"});
    EXPECT_EQ(all.out, "http://h/1.jpg\n\nhttp://h/2.JPG\nhttp://h/3.gif\n");
    const CommandRun jpg =
        run({"--list", "-", "--filter", "jpg", "--format", "ubb"}, "a/x.jpg\nb.png");
    EXPECT_EQ(jpg.out, "[img]a/x.jpg[/img]\n");
    std::filesystem::remove(path);
}

TEST(LinksCommand, FetchesPages) {
    vantrel::test::LoopbackHttpServer server(
        [](const std::string&, vantrel::test::Connection& connection) {
            connection.send(
                vantrel::test::LoopbackHttpServer::response("200 OK", R"(<img src="/p/one.gif">)"));
        });
    const CommandRun result = run({server.url("/index.html")});
    EXPECT_EQ(result.status, 0) << result.err;
    EXPECT_EQ(result.out, server.url("/p/one.gif") + "\n");
}

// --thorough with a saved page, with filters and codes, and with a fetch that is redirected: its
// pictures resolve against the address the page finally came from.
TEST(LinksCommand, ThoroughMode) {
    const std::string page =
        R"(<img src="p.gif" data-src="big/a.jpg" srcset="s.jpg 100w, l.png 900w"><img src="b.jpg">)";
    const CommandRun plain = run({"--thorough", "--page", "-", "http://h.example/d/p.html"}, page);
    EXPECT_EQ(plain.status, 0) << plain.err;
    EXPECT_EQ(plain.out, "http://h.example/d/big/a.jpg\nhttp://h.example/d/b.jpg\n");
    const CommandRun coded = run(
        {"--page", "-", "--thorough", "--filter", "jpg", "--format", "ubb", "http://h.example/"},
        page);
    EXPECT_EQ(coded.out,
              "[img]http://h.example/big/a.jpg[/img]\n[img]http://h.example/b.jpg[/img]\n");

    using vantrel::test::LoopbackHttpServer;
    LoopbackHttpServer server([](const std::string& head, vantrel::test::Connection& connection) {
        connection.send(head.starts_with("GET /old")
                            ? LoopbackHttpServer::response("302 Found", "", "Location: /new/\r\n")
                            : LoopbackHttpServer::response("200 OK", R"(<img src="pic.gif">)"));
    });
    const CommandRun fetched = run({"--thorough", server.url("/old/index.html")});
    EXPECT_EQ(fetched.status, 0) << fetched.err;
    EXPECT_EQ(fetched.out, server.url("/new/pic.gif") + "\n");
}

TEST(LinksCommand, ReportsErrors) {
    const int port = vantrel::test::unusedLoopbackPort();
    struct Case {
        std::vector<std::string> args;
        int status;
        std::string errorPart;
    };
    const Case cases[] = {
        {{}, 2, "no page address"},
        {{"--page", "/nonexistent/page.html", "http://h/"},
         1,
         "cannot read /nonexistent/page.html"},
        {{"--page", std::filesystem::temp_directory_path().string(), "http://h/"},
         1,
         "cannot read"},
        {{"http://127.0.0.1:" + std::to_string(port) + "/"}, 1, "cannot fetch"},
        {{"--filter", "ti-ff", "http://h/"}, 2, "all, jpg, jpeg, gif, png, bmp"},
        {{"--format", "bbcode", "http://h/"}, 2, "plain, html, ubb"},
        {{"--frobnicate"}, 2, "unknown option"},
        {{"--title"}, 2, "needs a value"},
        {{"--page", "a", "--list", "b"}, 2, "exclude"},
    };
    for (const auto& c : cases) {
        const CommandRun result = run(c.args);
        EXPECT_EQ(result.status, c.status) << c.errorPart;
        EXPECT_NE(result.err.find(c.errorPart), std::string::npos) << result.err;
        EXPECT_EQ(result.out, "") << c.errorPart;
    }
    EXPECT_NE(run({"--help"}).out.find("--filter"), std::string::npos);
    EXPECT_EQ(run({"--version"}).out.rfind("vantrel-links ", 0), 0u);
}

}  // namespace

namespace {

// A page cut by a limit prints what arrived and warns with exit status 1; a password never
// shows; an error status is told but, as ever, lists the body with status 0.
TEST(LinksCommand, FetchLimitsAndFailuresOfThePage) {
    using vantrel::test::Connection;
    using vantrel::test::LoopbackHttpServer;
    const std::string picture = R"(<img src="/p/one.gif">)";
    struct Case {
        std::vector<std::string> options;
        std::function<void(Connection&)> respond;
        int status;
        bool listed;
        std::string errorPart;
    };
    const Case cases[] = {
        {{"--max-filesize", "1000"},
         [&](Connection& c) { vantrel::test::sendEndlessBody(c, picture + std::string(500, ' ')); },
         1,
         true,
         "size limit of 1000 bytes"},
        {{"--max-filesize", "1000"},
         [](Connection& c) { vantrel::test::sendGzipBomb(c, std::uint64_t{1} << 30); },
         1,
         false,
         "size limit of 1000 bytes"},
        {{"--max-time", "1"},
         [&](Connection& c) {
             vantrel::test::dripBody(c, picture + std::string(1000, ' '),
                                     std::chrono::milliseconds(20));
         },
         1,
         true,
         "time limit of 1 s"},
        {{},
         [&](Connection& c) { c.send(LoopbackHttpServer::response("404 Not Found", picture)); },
         0,
         true,
         "HTTP 404"},
        {{"--max-time", "9223372037"},  // beyond the clock's range: no limit
         [&](Connection& c) { c.send(LoopbackHttpServer::response("200 OK", picture)); },
         0,
         true,
         ""},
        {{"--max-filesize", "0"},  // no limit
         [&](Connection& c) { c.send(LoopbackHttpServer::response("200 OK", picture)); },
         0,
         true,
         ""},
    };
    for (const auto& c : cases) {
        LoopbackHttpServer server([&](const std::string&, Connection& k) { c.respond(k); });
        std::vector<std::string> args = c.options;
        args.push_back(server.url("/"));
        const CommandRun result = run(args);
        EXPECT_EQ(result.status, c.status) << c.errorPart << ": " << result.err;
        EXPECT_EQ(result.out, c.listed ? server.url("/p/one.gif") + "\n" : "") << c.errorPart;
        EXPECT_NE(result.err.find(c.errorPart), std::string::npos) << result.err;
    }

    const std::string refused =
        "http://user:secret@127.0.0.1:" + std::to_string(vantrel::test::unusedLoopbackPort()) + "/";
    const CommandRun withPassword = run({refused});
    EXPECT_EQ(withPassword.status, 1);
    EXPECT_NE(withPassword.err.find("http://user:***@127.0.0.1:"), std::string::npos)
        << withPassword.err;
    EXPECT_EQ(withPassword.err.find("secret"), std::string::npos) << withPassword.err;

    for (const auto& bad : std::vector<std::vector<std::string>>{
             {"--max-filesize", "lots", "http://h/"},
             {"--max-time", "-1", "http://h/"},
             {"--max-time", "1s", "http://h/"},
         }) {
        const CommandRun result = run(bad);
        EXPECT_EQ(result.status, 2) << bad[1];
        EXPECT_NE(result.err.find("needs a whole number"), std::string::npos) << result.err;
    }
}

}  // namespace

namespace {

// The code formats and templates over a saved page and a list of the user's; square brackets of
// a page's addresses are encoded in forum code, so that a page cannot slip its own tags into it.
TEST(LinksCommand, WritesEveryFormatAndTemplate) {
    const std::string page =
        R"(<img src="pics/a.jpg"><img src="pics/b.webp"><img src="pics/c.png">)"
        R"(<img src="http://h.example/pic.jpg[/img][url=http://evil.example/][img]x.jpg">)";
    const std::string evil =
        "http://h.example/pic.jpg%5B/img%5D%5Burl=http://evil.example/"
        "%5D%5Bimg%5Dx.jpg";
    struct Case {
        std::vector<std::string> options;
        std::string want;
    };
    const Case cases[] = {
        {{"--format", "markdown", "--filter", "png,webp"},
         "![](http://h.example/d/pics/b.webp)\n![](http://h.example/d/pics/c.png)\n"},
        {{"--format=markdown", "--title", "T", "--link", "http://l/", "--filter", "png"},
         "[![T](http://h.example/d/pics/c.png)](http://l/)\n"},
        {{"--format", "bbcode-linked", "--filter", "jpg"},
         "[url=http://h.example/d/pics/a.jpg][img]http://h.example/d/pics/a.jpg[/img][/url]\n"
         "[url=" +
             evil + "][img]" + evil + "[/img][/url]\n"},
        {{"--format", "ubb", "--filter", "jpg", "--link", "http://l/[x]"},
         "[url=http://l/[x]][img]http://h.example/d/pics/a.jpg[/img][/url]\n"
         "[url=http://l/[x]][img]" +
             evil + "[/img][/url]\n"},
        // HTML has no square-bracket tags: the address stays as the page has it.
        {{"--format", "html", "--filter", "jpg"},
         R"(<img alt="" src="http://h.example/d/pics/a.jpg" border="0" ><br/>)"
         "\n"
         R"(<img alt="" src="http://h.example/pic.jpg[/img][url=http://evil.example/][img]x.jpg" border="0" ><br/>)"
         "\n"},
        {{"--template", "{n}: {name} ({{{title}}}) {link}", "--title", "T", "--filter", "png,webp"},
         "1: b.webp ({T}) \n2: c.png ({T}) \n"},
        {{"--template", "[img]{address}[/img]", "--filter", "jpg"},
         "[img]http://h.example/d/pics/a.jpg[/img]\n[img]" + evil + "[/img]\n"},
        {{"--template", "<img src=\"{address}\">", "--filter", "jpg"},
         "<img src=\"http://h.example/d/pics/a.jpg\">\n"
         "<img src=\"http://h.example/pic.jpg[/img][url=http://evil.example/][img]x.jpg\">\n"},
        {{"--filter", "webp,png"},
         "http://h.example/d/pics/b.webp\nhttp://h.example/d/pics/c.png\n"},
    };
    for (const auto& c : cases) {
        std::vector<std::string> args = c.options;
        args.insert(args.end(), {"--page", "-", "http://h.example/d/p.html"});
        const CommandRun result = run(args, page);
        EXPECT_EQ(result.status, 0) << result.err;
        EXPECT_EQ(result.out, c.want) << c.options[1];
    }
    // The user's own list is written as it stands, brackets and all.
    const CommandRun listed = run({"--list", "-", "--format", "ubb"}, "http://h/a[1].jpg\n");
    EXPECT_EQ(listed.out, "[img]http://h/a[1].jpg[/img]\n");
}

}  // namespace

namespace {

// The saved input of a test, removed with the object.
class InputOnDisk {
public:
    explicit InputOnDisk(const std::string& bytes)
        : m_path(std::filesystem::temp_directory_path() / "vantrel-capped-input.txt") {
        std::ofstream(m_path, std::ios::binary) << bytes;
    }
    ~InputOnDisk() { std::filesystem::remove(m_path); }
    InputOnDisk(const InputOnDisk&) = delete;
    InputOnDisk& operator=(const InputOnDisk&) = delete;
    std::string name() const { return m_path.string(); }

private:
    std::filesystem::path m_path;
};

// --max-filesize bounds every input as it bounds a fetched page: a file or standard input past
// it is read up to it, what that part names is listed, and the run says so and fails; an input
// of just the cap is whole.
TEST(LinksCommand, MaxFileSizeBoundsEveryInput) {
    using vantrel::test::Connection;
    using vantrel::test::LoopbackHttpServer;
    LoopbackHttpServer server(
        [](const std::string&, Connection& c) {
            c.send(LoopbackHttpServer::response("200 OK", R"(<img src="/pic/one.gif">)"));
        },
        LoopbackHttpServer::Serving::Concurrently);
    const std::string line = server.url("/page") + "\n";
    const std::string page = R"(<img src="pics/a.jpg">  <img src="pics/b.jpg">)";
    const std::string list = "http://h/1.jpg\nhttp://h/2.jpg\n";
    struct Case {
        std::vector<std::string> options;  // the input's name follows
        std::string input, cut, wantCut;  // the whole input, its first part and that part's listing
    };
    const std::string cutPage = "http://h.example/d/pics/a.jpg\n";
    const Case cases[] = {
        {{"--page"}, page, page.substr(0, 25), cutPage},
        {{"--thorough", "--page"}, page, page.substr(0, 25), cutPage},
        {{"--list"}, list, list.substr(0, 20), "http://h/1.jpg\nhttp:\n"},
        {{"-i"}, line + line, line, server.url("/pic/one.gif") + "\n"},
    };
    for (const Case& c : cases) {
        for (const bool fromFile : {true, false}) {
            for (const bool past : {true, false}) {
                const std::string& whole = past ? c.input : c.cut;
                const InputOnDisk file(whole);
                std::vector<std::string> args = {"--max-filesize", std::to_string(c.cut.size())};
                args.insert(args.end(), c.options.begin(), c.options.end());
                args.push_back(fromFile ? file.name() : "-");
                if (c.options.back() == "--page") args.push_back("http://h.example/d/p.html");
                const CommandRun result = run(args, fromFile ? std::string() : whole);
                const std::string what = c.options.back() + (fromFile ? " file" : " -") +
                                         (past ? " past the cap" : " at the cap");
                EXPECT_EQ(result.status, past ? 1 : 0) << what << ": " << result.err;
                EXPECT_EQ(result.err.find("size limit of " + std::to_string(c.cut.size())) !=
                              std::string::npos,
                          past)
                    << what << ": " << result.err;
                EXPECT_EQ(result.out, c.wantCut) << what;
            }
        }
    }
}

// An endless device is read up to the cap, not to the end of memory.
TEST(LinksCommand, MaxFileSizeEndsEndlessDevices) {
    if (!std::filesystem::exists("/dev/zero")) GTEST_SKIP() << "no /dev/zero";
    const std::vector<std::vector<std::string>> inputs = {
        {"--page", "/dev/zero", "http://h.example/"},
        {"--thorough", "--page", "/dev/zero", "http://h.example/"},
        {"--list", "/dev/zero"},
        {"-i", "/dev/zero"},
    };
    for (std::vector<std::string> args : inputs) {
        args.insert(args.begin(), {"--max-filesize", "100000"});
        const CommandRun result = run(args);
        EXPECT_EQ(result.status, 1) << args[2];
        EXPECT_NE(result.err.find("/dev/zero: reading ended early"), std::string::npos)
            << args[2] << ": " << result.err.substr(0, 200);
    }
}

}  // namespace
