#include "cli/CommandLine.h"

#include <getopt.h>

#include <string_view>

namespace vantrel {
namespace {

constexpr const char* kUsage =
    "Usage: vantrel-links [OPTION]... ADDRESS...\n"
    "       vantrel-links -i FILE [OPTION]...\n"
    "       vantrel-links --page FILE [OPTION]... ADDRESS\n"
    "       vantrel-links --list FILE [OPTION]...\n"
    "Lists the picture addresses of the web pages at each ADDRESS (http or https).\n"
    "\n"
    "Input:\n"
    "  -i, --input-file FILE\n"
    "                        read page addresses from FILE ('-' for standard input),\n"
    "                        one a line; blank lines and lines starting with # are\n"
    "                        skipped\n"
    "      --page FILE       read the page from FILE ('-' for standard input);\n"
    "                        ADDRESS is then only the address relative pictures\n"
    "                        resolve against\n"
    "      --list FILE       read picture addresses, one per line, from FILE instead\n"
    "                        of a page\n"
    "      --thorough        list the pictures a browser would show: srcset, lazy\n"
    "                        loading, <picture>, linked pictures, og:image, CSS\n"
    "                        backgrounds, <base href>\n"
    "\n"
    "Output:\n"
    "  -o, --output FILE     write to FILE, replaced only once the run has written\n"
    "                        it all\n"
    "      --filter TYPES    keep only pictures of TYPES, a comma list: all, jpg,\n"
    "                        jpeg, gif, png, bmp or any other extension (webp, avif,\n"
    "                        svg...)\n"
    "      --format FORM     write each picture as plain, html, ubb, markdown or\n"
    "                        bbcode-linked code\n"
    "      --template TEXT   write each picture as TEXT with {address}, {title},\n"
    "                        {link}, {n} (the line's number) and {name} (the file\n"
    "                        name) filled in; {{ and }} for braces\n"
    "      --title TEXT      title of html and markdown code (default: empty)\n"
    "      --link TEXT       link around html, ubb and markdown code (default: none)\n"
    "      --json            one JSON object per picture and line: page, address,\n"
    "                        position\n"
    "      --raw             write a page's addresses as the page's bytes, not as\n"
    "                        UTF-8\n"
    "\n"
    "Pictures:\n"
    "      --probe           fetch each picture and print, tab-separated: HTTP\n"
    "                        status, type, bytes, WxH, address and, for a picture\n"
    "                        that shows none, why\n"
    "      --min-size WxH    fetch the pictures and leave out those smaller than W\n"
    "                        by H pixels\n"
    "\n"
    "Fetching:\n"
    "  -P, --parallel N      fetch up to N pages at once, at most 2 from one host\n"
    "                        (default: 4)\n"
    "  -A, --user-agent TEXT\n"
    "                        identify as TEXT (default: Internet Explorer 6.0)\n"
    "  -e, --referer ADDRESS\n"
    "                        send ADDRESS as the page that led here\n"
    "  -b, --cookie FILE     send the cookies of FILE, a Netscape cookie file\n"
    "  -x, --proxy ADDRESS   fetch through the proxy at ADDRESS (default:\n"
    "                        http_proxy, https_proxy and no_proxy)\n"
    "  -f, --fail            treat an HTTP status of 400 or more as an error and\n"
    "                        list nothing of that page\n"
    "      --connect-timeout SECONDS\n"
    "                        give up connecting after SECONDS (default: 30)\n"
    "  -m, --max-time SECONDS\n"
    "                        give up a fetch after SECONDS, listing what arrived, as\n"
    "                        a partial page (default: 300; 0 for no limit)\n"
    "      --max-filesize BYTES\n"
    "                        stop reading a page after BYTES decoded bytes and list\n"
    "                        what was read, as a partial page (default: 536870912,\n"
    "                        512 MiB; 0 for no limit)\n"
    "\n"
    "Messages:\n"
    "  -q, --quiet           report errors only, without the progress line of\n"
    "                        several pages\n"
    "  -v, --verbose         report each page's final address, status, character\n"
    "                        set, size and time on standard error\n"
    "  -h, --help            show this help\n"
    "  -V, --version         show the version\n"
    "\n"
    "With --filter, --format or --template the code lines are printed instead of the\n"
    "addresses. A page's addresses are decoded from its character set (the Content-\n"
    "Type header, a byte order mark, its <meta> declaration, else UTF-8 or the\n"
    "locale's usual set) and written as UTF-8. The lines of --list are written as\n"
    "they are. In ubb and bbcode-linked code, [ and ] in a page's addresses are\n"
    "written as %5B and %5D.\n"
    "\n"
    "Examples:\n"
    "  vantrel-links --filter jpg,png --format ubb https://example.org/gallery/\n"
    "  vantrel-links -i pages.txt -P 8 -o pictures.txt\n"
    "  vantrel-links --template '<a href=\"{address}\">{n}. {name}</a>' https://x.org/\n"
    "  vantrel-links -A Mozilla/5.0 -b cookies.txt https://example.org/album/\n"
    "  vantrel-links --min-size 200x150 --format ubb https://example.org/gallery/\n"
    "\n"
    "Exit status: 0 done, 1 an error, a page that failed or a partial page (what\n"
    "arrived is still listed), 2 a usage error.\n";

enum LongOnly : int {
    kPage = 256,
    kList,
    kFilter,
    kFormat,
    kTemplate,
    kTitle,
    kLink,
    kMaxFileSize,
    kConnectTimeout,
    kRaw,
    kThorough,
    kJson,
    kProbe,
    kMinSize,
};

// One option: a flag sets a bool, a valued option keeps its text (the last one given wins).
struct OptionRow {
    const char* name;
    int code;  // the short letter, or a LongOnly code
    bool CommandLine::*flag;
    std::optional<std::string> CommandLine::*value;
};

constexpr OptionRow kOptions[] = {
    {"help", 'h', &CommandLine::help, nullptr},
    {"version", 'V', &CommandLine::version, nullptr},
    {"verbose", 'v', &CommandLine::verbose, nullptr},
    {"quiet", 'q', &CommandLine::quiet, nullptr},
    {"fail", 'f', &CommandLine::failOnHttpError, nullptr},
    {"raw", kRaw, &CommandLine::raw, nullptr},
    {"thorough", kThorough, &CommandLine::thorough, nullptr},
    {"json", kJson, &CommandLine::json, nullptr},
    {"probe", kProbe, &CommandLine::probe, nullptr},
    {"min-size", kMinSize, nullptr, &CommandLine::minSize},
    {"output", 'o', nullptr, &CommandLine::outputFile},
    {"input-file", 'i', nullptr, &CommandLine::inputFile},
    {"parallel", 'P', nullptr, &CommandLine::parallel},
    {"user-agent", 'A', nullptr, &CommandLine::userAgent},
    {"referer", 'e', nullptr, &CommandLine::referer},
    {"cookie", 'b', nullptr, &CommandLine::cookieFile},
    {"proxy", 'x', nullptr, &CommandLine::proxy},
    {"max-time", 'm', nullptr, &CommandLine::maxTime},
    {"connect-timeout", kConnectTimeout, nullptr, &CommandLine::connectTimeout},
    {"max-filesize", kMaxFileSize, nullptr, &CommandLine::maxFileSize},
    {"page", kPage, nullptr, &CommandLine::pageFile},
    {"list", kList, nullptr, &CommandLine::listFile},
    {"filter", kFilter, nullptr, &CommandLine::filter},
    {"format", kFormat, nullptr, &CommandLine::format},
    {"template", kTemplate, nullptr, &CommandLine::codeTemplate},
    {"title", kTitle, nullptr, &CommandLine::title},
    {"link", kLink, nullptr, &CommandLine::link},
};

const OptionRow* rowOf(int code) {
    for (const OptionRow& row : kOptions) {
        if (row.code == code) return &row;
    }
    return nullptr;
}

// Both names of an option with a letter, as either may have been typed.
std::string shownName(const OptionRow& row) {
    const std::string name = std::string("--") + row.name;
    if (row.code >= 256) return name;
    return std::string("-") + static_cast<char>(row.code) + " (" + name + ")";
}

}  // namespace

CommandLine parseCommandLine(const std::vector<std::string>& args) {
    // getopt_long permutes its argv and keeps pointers into it: copies of our own.
    std::vector<std::string> storage;
    storage.reserve(args.size() + 1);
    storage.emplace_back("vantrel-links");
    storage.insert(storage.end(), args.begin(), args.end());
    std::vector<char*> argv;
    for (std::string& arg : storage) argv.push_back(arg.data());
    argv.push_back(nullptr);

    // A leading ':' has getopt_long tell a missing value (':') from an unknown option ('?').
    std::string shortOptions = ":";
    std::vector<option> longOptions;
    for (const OptionRow& row : kOptions) {
        const int hasValue = row.value != nullptr ? required_argument : no_argument;
        longOptions.push_back({row.name, hasValue, nullptr, row.code});
        if (row.code < 256) {
            shortOptions += static_cast<char>(row.code);
            if (hasValue) shortOptions += ':';
        }
    }
    longOptions.push_back({nullptr, 0, nullptr, 0});

    CommandLine line;
    const int argc = static_cast<int>(storage.size());
    optind = 0;  // a fresh scan, for each call
    opterr = 0;  // the messages are ours
    for (;;) {
        const int code =
            getopt_long(argc, argv.data(), shortOptions.c_str(), longOptions.data(), nullptr);
        if (code == -1) break;
        const OptionRow* row = rowOf(optopt);
        if (code == ':') throw UsageError{"option " + shownName(*row) + " needs a value"};
        if (code == '?') {
            // A known option can only be wrong here as --flag=value.
            if (row != nullptr)
                throw UsageError{"option --" + std::string(row->name) + " takes no value"};
            if (optopt != 0)
                throw UsageError{std::string("unknown option -") + static_cast<char>(optopt)};
            // getopt_long has stepped past the long option it did not take.
            const std::string typed = argv[optind - 1];
            const std::string name = typed.substr(0, typed.find('='));
            int starting = 0;
            for (const OptionRow& known : kOptions)
                starting += (std::string("--") + known.name).starts_with(name) ? 1 : 0;
            throw UsageError{starting > 1 ? "ambiguous option " + name : "unknown option " + name};
        }
        row = rowOf(code);
        if (row->flag != nullptr) line.*(row->flag) = true;
        if (row->value != nullptr) line.*(row->value) = std::string(optarg);
    }
    for (int i = optind; i < argc; ++i) line.addresses.emplace_back(argv[i]);
    return line;
}

const char* usageText() { return kUsage; }

}  // namespace vantrel
