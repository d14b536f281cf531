#include "cli/SaveCommand.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <fstream>
#include <thread>

#include <filesystem>
#include <set>
#include <string>

#include "tests/cli/CommandRun.h"
#include "tests/links/save/SaveTestFolder.h"
#include "tests/support/PathServer.h"
#include "tests/support/PictureServer.h"

namespace {

using vantrel::test::CommandRun;
using vantrel::test::PathServer;
using vantrel::test::run;
using vantrel::test::SaveTestFolder;
using vantrel::test::ServedPath;
using vantrel::test::testPictureBytes;

ServedPath picture(std::string_view file) {
    return {testPictureBytes(file), "Content-Type: image/jpeg\r\n"};
}

// A thumbnail with a larger original, one without, one whose original is a page, and a picture
// of no known thumbnail form.
PathServer thumbnailServer() {
    return PathServer(
        {{"/wp-content/uploads/a-40x30.jpg", picture("baseline-40x30.jpg")},
         {"/wp-content/uploads/a.jpg", picture("rgb-64x48.png")},
         {"/wp-content/uploads/b-40x30.jpg", picture("baseline-40x30.jpg")},
         {"/wp-content/uploads/c-40x30.jpg", picture("baseline-40x30.jpg")},
         {"/wp-content/uploads/c.jpg", {"<html></html>", "Content-Type: text/html\r\n"}},
         {"/d.gif", picture("pal-21x13.gif")}});
}

TEST(FullSizeOption, ProvenOriginalsReplaceTheirThumbnailsInEveryOutput) {
    const PathServer server = thumbnailServer();
    const std::string a = server.url("/wp-content/uploads/a-40x30.jpg"),
                      b = server.url("/wp-content/uploads/b-40x30.jpg"),
                      c = server.url("/wp-content/uploads/c-40x30.jpg"), d = server.url("/d.gif");
    const std::string original = server.url("/wp-content/uploads/a.jpg");
    const std::string list = a + "\n" + b + "\n" + c + "\n" + d + "\n";

    const CommandRun plain = run({"--list", "-", "--full-size", "-v"}, list);
    EXPECT_EQ(plain.status, 0) << plain.err;
    EXPECT_EQ(plain.out, original + "\n" + b + "\n" + c + "\n" + d + "\n");
    EXPECT_NE(plain.err.find("full size 64x48: " + a + " -> " + original), std::string::npos)
        << plain.err;

    const CommandRun json = run({"--list", "-", "--full-size", "--json"}, list);
    EXPECT_EQ(json.out.substr(0, json.out.find('\n')), R"({"page":null,"address":")" + original +
                                                           R"(","thumbnail":")" + a +
                                                           R"(","position":null})");
    EXPECT_NE(json.out.find(R"("address":")" + b + R"(","position")"), std::string::npos);

    const std::string page = "<img src=a-40x30.jpg><img src=b-40x30.jpg><img src=/d.gif>";
    const CommandRun ubb = run({"--page", "-", "--full-size", "--filter", "jpg", "--format", "ubb",
                                server.url("/wp-content/uploads/")},
                               page);
    EXPECT_EQ(ubb.out, "[img]" + original + "[/img]\n[img]" + b + "[/img]\n");
    const CommandRun pageJson =
        run({"--page", "-", "--full-size", "--json", server.url("/wp-content/uploads/")}, page);
    EXPECT_NE(pageJson.out.find(R"(","thumbnail":")" + a + R"(","position":1})"), std::string::npos)
        << pageJson.out;

    // Without the option, nothing is fetched and the thumbnails stay.
    EXPECT_EQ(run({"--list", "-"}, list).out, list);
}

TEST(SaveOption, ListedPicturesSavedFailuresNamedAndRunsRepeatable) {
    const PathServer server = thumbnailServer();
    SaveTestFolder folder;
    const std::string list = server.url("/wp-content/uploads/a-40x30.jpg") + "\n" +
                             server.url("/d.gif") + "\n" + server.url("/missing.png") + "\n";
    const CommandRun first = run({"--list", "-", "--save", folder.path(), "--full-size"}, list);
    EXPECT_EQ(first.status, 1) << "a picture failed";
    EXPECT_EQ(first.out, server.url("/wp-content/uploads/a.jpg") + "\n" + server.url("/d.gif") +
                             "\n" + server.url("/missing.png") + "\n")
        << "the listing is written as without --save";
    EXPECT_NE(first.err.find("not saved: " + server.url("/missing.png") + ": HTTP 404"),
              std::string::npos)
        << first.err;
    EXPECT_NE(first.err.find("saved 2 pictures into " + folder.path() + ", 1 failed"),
              std::string::npos)
        << first.err;
    EXPECT_EQ(folder.names(), (std::set<std::string>{"a.png", "d.gif"}))
        << "the original, named by its real type";
    EXPECT_EQ(folder.read("a.png"), testPictureBytes("rgb-64x48.png"));

    const CommandRun again =
        run({"--list", "-", "--save", folder.path(), "--full-size", "-q"}, list);
    EXPECT_EQ(again.status, 1);
    EXPECT_EQ(again.err,
              "vantrel-links: not saved: " + server.url("/missing.png") + ": HTTP 404\n");
    const CommandRun whole = run({"--list", "-", "--save", folder.path(), "--full-size"},
                                 server.url("/wp-content/uploads/a-40x30.jpg") + "\n");
    EXPECT_EQ(whole.status, 0) << whole.err;
    EXPECT_NE(whole.err.find("saved 0 pictures into " + folder.path() + " (1 already there)"),
              std::string::npos)
        << whole.err;
    EXPECT_EQ(folder.names().size(), 2u);
}

TEST(SaveOption, NamesFromTheTemplateAfterFilterAndMinimumSize) {
    const PathServer server = thumbnailServer();
    SaveTestFolder folder;
    const std::string page = "<img src=a-40x30.jpg><img src=b-40x30.jpg><img src=/d.gif>";
    const CommandRun saved =
        run({"--page", "-", "--save", folder.path(), "--save-name", "{n}-{name}", "--min-size",
             "30x30", server.url("/wp-content/uploads/")},
            page);
    EXPECT_EQ(saved.status, 0) << saved.err;
    EXPECT_EQ(folder.names(), (std::set<std::string>{"1-a-40x30.jpg", "2-b-40x30.jpg"}))
        << "the 21x13 GIF left out";
}

TEST(SaveOption, UsageAndFolderErrors) {
    struct Case {
        std::vector<std::string> args;
        int status;
        std::string message;
    };
    const Case cases[] = {
        {{"--list", "-", "--save-name", "{name}"}, 2, "--save-name needs --save"},
        {{"--list", "-", "--save", "d", "--probe"}, 2, "--probe excludes --full-size and --save"},
        {{"--list", "-", "--full-size", "--probe"}, 2, "--probe excludes --full-size and --save"},
        {{"--list", "-", "--save", ""}, 2, "--save needs a folder"},
        {{"--list", "-", "--save", "d", "--save-name", "{nope}"}, 2, "--save-name: "},
        {{"--list", "-", "--save", "/nonexistent/vantrel"},
         1,
         "vantrel-links: cannot open /nonexistent/vantrel: No such file or directory\n"},
    };
    for (const Case& c : cases) {
        const CommandRun result = run(c.args, "");
        EXPECT_EQ(result.status, c.status) << c.message;
        EXPECT_NE(result.err.find(c.message), std::string::npos) << result.err;
    }
}

// The program as a user runs it, stopped by Ctrl-C while a picture is on its way: the pictures
// that arrived are saved, the rest cancelled, and no partial file is left.
TEST(SaveOption, InterruptEndsTheTransfersAndLeavesNoPartialFile) {
    PathServer server({{"/a.jpg", picture("baseline-40x30.jpg")},
                       {"/slow.jpg", {"", "Content-Type: image/jpeg\r\n", "200 OK", true}}});
    SaveTestFolder folder, scratch;
    scratch.write("list.txt", server.url("/a.jpg") + "\n" + server.url("/slow.jpg") + "\n");
    const pid_t child = ::fork();
    if (child == 0) {
        const int err = ::open((scratch.path() + "/err.txt").c_str(), O_WRONLY | O_CREAT, 0600);
        ::dup2(err, STDERR_FILENO);
        const int out = ::open("/dev/null", O_WRONLY);
        ::dup2(out, STDOUT_FILENO);
        ::execl(VANTREL_LINKS_PROGRAM, VANTREL_LINKS_PROGRAM, "--list",
                (scratch.path() + "/list.txt").c_str(), "--save", folder.path().c_str(), nullptr);
        ::_exit(127);
    }
    for (int i = 0;
         i < 500 && (server.requests("/slow.jpg") == 0 || server.requests("/a.jpg") == 0); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    // The fast picture's file is written on the program's own thread right after its answer.
    for (int i = 0; i < 500 && folder.names().empty(); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    ::kill(child, SIGINT);
    int status = 0;
    ::waitpid(child, &status, 0);
    const std::string err = scratch.read("err.txt");
    ASSERT_TRUE(WIFEXITED(status)) << "ended by a signal: " << err;
    EXPECT_EQ(WEXITSTATUS(status), 130) << err;
    EXPECT_NE(err.find("not saved: " + server.url("/slow.jpg") + ": cancelled"), std::string::npos)
        << err;
    EXPECT_NE(err.find("vantrel-links: interrupted\n"), std::string::npos) << err;
    EXPECT_EQ(folder.names(), std::set<std::string>{"a.jpg"});
}

}  // namespace
