// --json read back by Python's JSON parser, which takes nothing but valid JSON and UTF-8.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

#include "tests/cli/CommandRun.h"

namespace {

namespace fs = std::filesystem;

// Each line of `jsonLines` parsed and written again by Python, keys sorted, as ASCII; empty when
// Python cannot run, "error" when a line does not parse.
std::string readBack(const std::string& jsonLines) {
    const fs::path file =
        fs::temp_directory_path() / ("vantrel-json-" + std::to_string(::getpid()) + ".jsonl");
    std::ofstream(file, std::ios::binary) << jsonLines;
    const std::string command =
        "/usr/bin/python3 -c \"import json,sys\n"
        "try:\n"
        "  for l in open(sys.argv[1], encoding='utf-8', errors='strict'):\n"
        "    print(json.dumps(json.loads(l), sort_keys=True))\n"
        "except ValueError: print('error')\" " +
        file.string() + " 2>/dev/null";
    std::string parsed;
    if (FILE* pipe = ::popen(command.c_str(), "r")) {
        char buffer[4096];
        while (const std::size_t got = std::fread(buffer, 1, sizeof buffer, pipe))
            parsed.append(buffer, got);
        ::pclose(pipe);
    }
    fs::remove(file);
    return parsed;
}

TEST(LinksJson, OneObjectPerPictureThatParsersRead) {
    if (!fs::exists("/usr/bin/python3")) GTEST_SKIP() << "no python3 to read the JSON back";
    // windows-1252 for the page's own bytes; the second café is no new picture.
    const std::string page =
        "<meta charset=\"windows-1252\"><img src=\"pics/caf\xE9.jpg\">\n"
        "<p><IMG SRC=\"pics/caf\xE9.jpg\"><img src=\"pics/x.gif\">";
    struct Case {
        std::vector<std::string> options;
        std::string want;
    };
    const Case cases[] = {
        {{},
         R"({"address": "http://h.example/d/pics/caf\u00e9.jpg", "page": "http://h.example/d/", "position": 30})"
         "\n"
         R"({"address": "http://h.example/d/pics/x.gif", "page": "http://h.example/d/", "position": 84})"
         "\n"},
        {{"--filter", "gif,png"},
         R"({"address": "http://h.example/d/pics/x.gif", "page": "http://h.example/d/", "position": 84})"
         "\n"},
        // Thorough mode says where each address came from.
        {{"--thorough"},
         R"({"address": "http://h.example/d/pics/caf%C3%A9.jpg", "from": "img src", "page": "http://h.example/d/", "position": 30})"
         "\n"
         R"({"address": "http://h.example/d/pics/x.gif", "from": "img src", "page": "http://h.example/d/", "position": 84})"
         "\n"},
        // The page's own bytes are no UTF-8: replaced, and the object says so.
        {{"--raw", "--filter", "jpg"},
         R"({"address": "http://h.example/d/pics/caf\ufffd.jpg", "invalid_utf8": true, "page": "http://h.example/d/", "position": 30})"
         "\n"},
    };
    for (const auto& c : cases) {
        std::vector<std::string> args = c.options;
        args.insert(args.end(), {"--json", "--page", "-", "http://user:pw@h.example/d/"});
        const auto result = vantrel::test::run(args, page);
        EXPECT_EQ(result.status, 0) << result.err;
        EXPECT_EQ(readBack(result.out), c.want) << result.out;
    }
    // A list's lines as they are: quotes, backslashes, control bytes and bytes that are no UTF-8.
    const auto listed =
        vantrel::test::run({"--json", "--list", "-"}, "a\xFF.jpg\nq\"uote\\d\t\x01.png\n");
    EXPECT_EQ(readBack(listed.out),
              R"({"address": "a\ufffd.jpg", "invalid_utf8": true, "page": null, "position": null})"
              "\n"
              R"({"address": "q\"uote\\d\t\u0001.png", "page": null, "position": null})"
              "\n");
    const auto refused = vantrel::test::run({"--json", "--format", "ubb", "http://h/"});
    EXPECT_EQ(refused.status, 2);
}

}  // namespace
