#include "cli/CommandLine.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/cli/CommandRun.h"

namespace {

using vantrel::CommandLine;

// The fields a command line set, in a fixed order: "output=x quiet addresses=a,b".
std::string described(const CommandLine& line) {
    std::string text;
    auto add = [&](const char* name, const std::optional<std::string>& value) {
        if (value) text += std::string(name) + "=" + *value + " ";
    };
    auto flag = [&](const char* name, bool value) {
        if (value) text += std::string(name) + " ";
    };
    add("page", line.pageFile);
    add("list", line.listFile);
    add("input", line.inputFile);
    add("output", line.outputFile);
    add("filter", line.filter);
    add("format", line.format);
    add("template", line.codeTemplate);
    add("title", line.title);
    add("link", line.link);
    add("max-filesize", line.maxFileSize);
    add("max-time", line.maxTime);
    add("connect-timeout", line.connectTimeout);
    add("parallel", line.parallel);
    add("agent", line.userAgent);
    add("referer", line.referer);
    add("cookie", line.cookieFile);
    add("proxy", line.proxy);
    flag("help", line.help);
    flag("version", line.version);
    flag("raw", line.raw);
    flag("verbose", line.verbose);
    flag("quiet", line.quiet);
    flag("thorough", line.thorough);
    flag("json", line.json);
    flag("fail", line.failOnHttpError);
    if (!line.addresses.empty()) {
        text += "addresses=";
        for (std::size_t i = 0; i < line.addresses.size(); ++i)
            text += (i > 0 ? "," : "") + line.addresses[i];
    }
    if (text.ends_with(' ')) text.pop_back();
    return text;
}

TEST(CommandLine, TakesTheFormsOfGnuTools) {
    struct Case {
        std::vector<std::string> args;
        std::string want;
    };
    const Case cases[] = {
        {{"http://a/"}, "addresses=http://a/"},
        {{"--filter=jpg", "http://a/"}, "filter=jpg addresses=http://a/"},
        {{"--filter", "jpg,png", "http://a/"}, "filter=jpg,png addresses=http://a/"},
        {{"--title="}, "title="},
        {{"--title=a=b"}, "title=a=b"},
        {{"-o", "x.txt"}, "output=x.txt"},
        {{"-ox.txt"}, "output=x.txt"},
        {{"--output=x.txt"}, "output=x.txt"},
        {{"--out", "x.txt"}, "output=x.txt"},  // an unambiguous abbreviation
        {{"-qv"}, "verbose quiet"},
        {{"-vfP3", "http://a/"}, "parallel=3 verbose fail addresses=http://a/"},
        {{"-h"}, "help"},
        {{"--help"}, "help"},
        {{"-V"}, "version"},
        {{"--version"}, "version"},
        {{"http://a/", "--raw", "http://b/"}, "raw addresses=http://a/,http://b/"},
        {{"--", "-h", "--raw"}, "addresses=-h,--raw"},
        {{"-v", "--", "http://a/"}, "verbose addresses=http://a/"},
        {{"-i", "-", "-P", "8"}, "input=- parallel=8"},
        {{"-A", "Agent/1", "-e", "http://r/", "-b", "c.txt", "-x", "http://p:3128/"},
         "agent=Agent/1 referer=http://r/ cookie=c.txt proxy=http://p:3128/"},
        {{"--connect-timeout", "5", "-m", "9", "--max-filesize=100"},
         "max-filesize=100 max-time=9 connect-timeout=5"},
        {{"--user-agent=A", "--referer=R", "--cookie=C", "--proxy=P"},
         "agent=A referer=R cookie=C proxy=P"},
        {{"--page", "-", "--thorough", "--json", "http://a/"},
         "page=- thorough json addresses=http://a/"},
        {{"--list", "l.txt", "--format", "ubb", "--link", "http://l/"},
         "list=l.txt format=ubb link=http://l/"},
        {{"--template", "{address}", "--format=ubb", "--format=html"},
         "format=html template={address}"},  // the last one given wins
        {{"-"}, "addresses=-"},
    };
    for (const auto& c : cases) {
        std::string typed;
        for (const auto& arg : c.args) typed += arg + " ";
        EXPECT_EQ(described(vantrel::parseCommandLine(c.args)), c.want) << typed;
    }
}

TEST(CommandLine, UsageErrorsExitTwoWithTheHint) {
    struct Case {
        std::vector<std::string> args;
        std::string message;
    };
    const Case cases[] = {
        {{"--frobnicate"}, "unknown option --frobnicate"},
        {{"--frobnicate=1"}, "unknown option --frobnicate"},
        {{"-z"}, "unknown option -z"},
        {{"-vz", "http://a/"}, "unknown option -z"},
        {{"--raw=yes", "http://a/"}, "option --raw takes no value"},
        {{"--quiet=no", "http://a/"}, "option --quiet takes no value"},
        {{"-o"}, "option -o (--output) needs a value"},
        {{"http://a/", "--title"}, "option --title needs a value"},
        {{"--f", "jpg", "http://a/"}, "ambiguous option --f"},
        {{}, "no page address given"},
        {{"-v"}, "no page address given"},
        {{""}, "no page address given"},
        {{"--page", "a", "--list", "b"}, "--page and --list exclude each other"},
        {{"--page", "-", "http://a/", "http://b/"}, "--page takes one address"},
        {{"-i", "-", "--list", "b"}, "--input-file excludes --page and --list"},
        {{"--format", "ubb", "--template", "{address}", "http://a/"}, "exclude each other"},
        {{"--template", "{adress}", "http://a/"}, "unknown placeholder {adress}"},
        {{"--template", "}", "http://a/"}, "a lone }"},
        {{"--template", "{address", "http://a/"}, "an unclosed {"},
        {{"--filter", "jpg,", "http://a/"}, "unknown filter ''"},
        {{"--filter", "j.pg", "http://a/"}, "unknown filter 'j.pg'"},
        {{"--format", "bbcode", "http://a/"}, "plain, html, ubb, markdown, bbcode-linked"},
        {{"-m", "soon", "http://a/"}, "--max-time needs a whole number"},
        {{"--connect-timeout", "-3", "http://a/"}, "--connect-timeout needs a whole number"},
    };
    for (const auto& c : cases) {
        const auto result = vantrel::test::run(c.args);
        EXPECT_EQ(result.status, 2) << c.message << ": " << result.err;
        EXPECT_EQ(result.err,
                  "vantrel-links: " + result.err.substr(15, result.err.find('\n') - 15) +
                      "\nTry 'vantrel-links --help'.\n");
        EXPECT_NE(result.err.find(c.message), std::string::npos) << result.err;
        EXPECT_EQ(result.out, "") << c.message;
    }
    // The help and the version are no addresses.
    for (const std::string option : {"-h", "--help"}) {
        const auto help = vantrel::test::run({option});
        EXPECT_EQ(help.status, 0);
        EXPECT_TRUE(help.out.starts_with("Usage: vantrel-links")) << option;
    }
    for (const std::string option : {"-V", "--version"}) {
        EXPECT_TRUE(vantrel::test::run({option}).out.starts_with("vantrel-links ")) << option;
    }
}

}  // namespace
