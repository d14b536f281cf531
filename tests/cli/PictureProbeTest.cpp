#include "cli/PictureProbe.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/cli/CommandRun.h"
#include "tests/support/PictureServer.h"

namespace {

using vantrel::test::CommandRun;
using vantrel::test::PictureServer;
using vantrel::test::run;

TEST(PictureProbe, OneTabSeparatedLinePerPictureInListOrder) {
    PictureServer server;
    const std::string gif = server.url("/p/pal-21x13.gif"), png = server.url("/p/rgb-64x48.png"),
                      webp = server.url("/p/lossy-50x20.webp"),
                      missing = server.url("/p/missing.jpg"),
                      html = server.url("/html/rgb-64x48.png");
    const CommandRun probe = run({"--list", "-", "--probe"}, gif + "\n" + png + "\n" + missing +
                                                                 "\n" + html + "\n" + webp + "\n");
    EXPECT_EQ(probe.out, "200\timage/gif\t55\t21x13\t" + gif + "\n" +
                             "200\timage/png\t329\t64x48\t" + png + "\n" + "404\t-\t15\t-\t" +
                             missing + "\tHTTP 404\n" + "200\ttext/html\t39\t-\t" + html +
                             "\tnot a picture (text/html)\n" + "200\timage/webp\t104\t50x20\t" +
                             webp + "\n");
    EXPECT_EQ(probe.status, 1) << "two pictures failed";

    const CommandRun small = run({"--list", "-", "--probe", "--min-size", "30x20"},
                                 gif + "\n" + png + "\n" + missing + "\n");
    EXPECT_EQ(small.out, "200\timage/png\t329\t64x48\t" + png + "\n" + "404\t-\t15\t-\t" + missing +
                             "\tHTTP 404\n");
}

// Each reason a picture shows none, as the window gives it.
TEST(PictureProbe, EveryFailingPictureSaysWhy) {
    PictureServer server;
    struct Case {
        std::string path;
        std::vector<std::string> options;
        std::string want;
    };
    const Case cases[] = {
        {"/p/rgb-64x48.png",
         {"--max-filesize", "100"},
         "200\timage/png\t100\t64x48\t%\tlarger than 100 bytes"},
        {"/disguised/rgb-64x48.png", {}, "200\timage/png\t39\t-\t%\tnot a picture (image/png)"},
        {"/damaged/info-17x9.bmp", {}, "200\timage/bmp\t522\t-\t%\tdamaged picture"},
    };
    for (const auto& c : cases) {
        std::vector<std::string> args = {"--list", "-", "--probe"};
        args.insert(args.end(), c.options.begin(), c.options.end());
        const std::string address = server.url(c.path);
        const CommandRun probe = run(args, address + "\n");
        std::string want = c.want;
        want.replace(want.find('%'), 1, address);
        EXPECT_EQ(probe.out, want + "\n") << c.path;
        EXPECT_EQ(probe.status, 1) << c.path;
    }
}

TEST(PictureProbe, MinimumSizeDropsSmallPicturesFromTheCode) {
    PictureServer server;
    const std::string page = R"(<img src="pal-21x13.gif"><img src="rgb-64x48.png">)"
                             R"(<img src="alpha-300x200.webp"><img src="lossy-50x20.webp">)";
    const CommandRun ubb =
        run({"--page", "-", "--min-size", "50×20", "--format", "ubb", server.url("/p/")}, page);
    EXPECT_EQ(ubb.status, 0) << ubb.err;
    EXPECT_EQ(ubb.out, "[img]" + server.url("/p/rgb-64x48.png") + "[/img]\n[img]" +
                           server.url("/p/alpha-300x200.webp") + "[/img]\n[img]" +
                           server.url("/p/lossy-50x20.webp") + "[/img]\n");
    const CommandRun png =
        run({"--page", "-", "--min-size", "1x1", "--filter", "png", server.url("/p/")}, page);
    EXPECT_EQ(png.out, server.url("/p/rgb-64x48.png") + "\n");
}

TEST(PictureProbe, MinimumSizeNeedsWidthByHeight) {
    for (const std::string bad :
         {"", "100", "x100", "100x", "-1x5", "10x10x10", "ax b", "9999999999x1"}) {
        const CommandRun result = run({"--list", "-", "--min-size", bad}, "");
        EXPECT_EQ(result.status, 2) << bad;
        EXPECT_NE(result.err.find("--min-size needs WIDTHxHEIGHT"), std::string::npos) << bad;
    }
    EXPECT_EQ(vantrel::parseMinimumSize("100X80")->height, 80u);
}

}  // namespace
