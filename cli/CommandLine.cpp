#include "cli/CommandLine.h"

#include <getopt.h>

#include <algorithm>
#include <string_view>

namespace vantrel {
namespace {

constexpr const char* kUsageHead =
    "Usage: vantrel-links [OPTION]... ADDRESS...\n"
    "       vantrel-links -i FILE [OPTION]...\n"
    "       vantrel-links --page FILE [OPTION]... ADDRESS\n"
    "       vantrel-links --list FILE [OPTION]...\n"
    "Lists the picture addresses of the web pages at each ADDRESS (http or https).\n";

constexpr const char* kUsageTail =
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
    "  vantrel-links --full-size --save pictures --save-name '{n}-{name}' https://x.org/\n"
    "\n"
    "Exit status: 0 done, 1 an error, a page that failed or a partial page (what\n"
    "arrived is still listed), a picture --save could not save, 2 a usage error.\n";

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
    kFullSize,
    kSave,
    kSaveName,
};

// One option: a flag sets a bool, a valued option keeps its text (the last one given wins).
// --help lists them in this order, under the heading of their group, with their help text.
struct OptionRow {
    const char* group;
    const char* name;
    int code;  // the short letter, or a LongOnly code
    bool CommandLine::*flag;
    std::optional<std::string> CommandLine::*value;
    const char* valueName;  // what --help calls the value; null for a flag
    const char* help;
};

constexpr OptionRow kOptions[] = {
    {"Input", "input-file", 'i', nullptr, &CommandLine::inputFile, "FILE",
     "read page addresses from FILE ('-' for standard input), one a line; blank lines and lines "
     "starting with # are skipped"},
    {"Input", "page", kPage, nullptr, &CommandLine::pageFile, "FILE",
     "read the page from FILE ('-' for standard input); ADDRESS is then only the address "
     "relative pictures resolve against"},
    {"Input", "list", kList, nullptr, &CommandLine::listFile, "FILE",
     "read picture addresses, one per line, from FILE instead of a page"},
    {"Input", "thorough", kThorough, &CommandLine::thorough, nullptr, nullptr,
     "list the pictures a browser would show: srcset, lazy loading, <picture>, linked pictures, "
     "og:image, CSS backgrounds, <base href>"},
    {"Output", "output", 'o', nullptr, &CommandLine::outputFile, "FILE",
     "write to FILE, replaced only once the run has written it all (a link's file; a pipe "
     "or device is written into)"},
    {"Output", "filter", kFilter, nullptr, &CommandLine::filter, "TYPES",
     "keep only pictures of TYPES, a comma list: all, jpg, jpeg, gif, png, bmp or any other "
     "extension (webp, avif, svg...)"},
    {"Output", "format", kFormat, nullptr, &CommandLine::format, "FORM",
     "write each picture as plain, html, ubb, markdown or bbcode-linked code"},
    {"Output", "template", kTemplate, nullptr, &CommandLine::codeTemplate, "TEXT",
     "write each picture as TEXT with {address}, {title}, {link}, {n} (the line's number) and "
     "{name} (the file name) filled in; {{ and }} for braces"},
    {"Output", "title", kTitle, nullptr, &CommandLine::title, "TEXT",
     "title of html and markdown code (default: empty)"},
    {"Output", "link", kLink, nullptr, &CommandLine::link, "TEXT",
     "link around html, ubb and markdown code (default: none)"},
    {"Output", "json", kJson, &CommandLine::json, nullptr, nullptr,
     "one JSON object per picture and line: page, address, position"},
    {"Output", "raw", kRaw, &CommandLine::raw, nullptr, nullptr,
     "write a page's addresses as the page's bytes, not as UTF-8 (a page in UTF-16 is read, "
     "and written, in UTF-8)"},
    {"Pictures", "probe", kProbe, &CommandLine::probe, nullptr, nullptr,
     "fetch each picture and print, tab-separated: HTTP status, type, bytes, WxH, address and, "
     "for a picture that shows none, why"},
    {"Pictures", "min-size", kMinSize, nullptr, &CommandLine::minSize, "WxH",
     "fetch the pictures and leave out those smaller than W by H pixels"},
    {"Pictures", "full-size", kFullSize, &CommandLine::fullSize, nullptr, nullptr,
     "list the original in place of each thumbnail of a known form (WordPress, Blogger, Flickr, "
     "Weibo, Discuz!, cloud storage processing...), where fetching it proves it at least as large; "
     "with --json, \"thumbnail\" names the address it replaced"},
    {"Pictures", "save", kSave, nullptr, &CommandLine::saveFolder, "DIR",
     "save each listed picture into DIR, never over a file of other bytes (numbered 'name (2).jpg' "
     "instead); the pictures that fail are named with their reason"},
    {"Pictures", "save-name", kSaveName, nullptr, &CommandLine::saveName, "TEXT",
     "name each saved picture by TEXT with the fields of --template (default: {name}); names are "
     "made safe and given their picture's extension"},
    {"Fetching", "parallel", 'P', nullptr, &CommandLine::parallel, "N",
     "fetch up to N pages at once, at most 2 from one host (default: 4)"},
    {"Fetching", "user-agent", 'A', nullptr, &CommandLine::userAgent, "TEXT",
     "identify as TEXT (default: Internet Explorer 6.0)"},
    {"Fetching", "referer", 'e', nullptr, &CommandLine::referer, "ADDRESS",
     "send ADDRESS as the page that led here"},
    {"Fetching", "cookie", 'b', nullptr, &CommandLine::cookieFile, "FILE",
     "send the cookies of FILE, a Netscape cookie file"},
    {"Fetching", "proxy", 'x', nullptr, &CommandLine::proxy, "ADDRESS",
     "fetch through the proxy at ADDRESS (default: http_proxy, https_proxy and no_proxy)"},
    {"Fetching", "fail", 'f', &CommandLine::failOnHttpError, nullptr, nullptr,
     "treat an HTTP status of 400 or more as an error and list nothing of that page"},
    {"Fetching", "connect-timeout", kConnectTimeout, nullptr, &CommandLine::connectTimeout,
     "SECONDS", "give up connecting after SECONDS (default: 30)"},
    {"Fetching", "max-time", 'm', nullptr, &CommandLine::maxTime, "SECONDS",
     "give up a fetch after SECONDS, listing what arrived, as a partial page (default: 300; 0 "
     "for no limit)"},
    {"Fetching", "max-filesize", kMaxFileSize, nullptr, &CommandLine::maxFileSize, "BYTES",
     "stop reading a page, a saved page or a list after BYTES (decoded) bytes and list what "
     "was read, as a partial page (default: 536870912, 512 MiB; 0 for no limit)"},
    {"Messages", "quiet", 'q', &CommandLine::quiet, nullptr, nullptr,
     "report errors only, without the progress line of several pages"},
    {"Messages", "verbose", 'v', &CommandLine::verbose, nullptr, nullptr,
     "report each page's final address, status, character set, size and time on standard "
     "error"},
    {"Messages", "help", 'h', &CommandLine::help, nullptr, nullptr, "show this help"},
    {"Messages", "version", 'V', &CommandLine::version, nullptr, nullptr, "show the version"},
};

// --help's columns: the help text starts at kHelpColumn and no line runs past kHelpWidth.
constexpr std::size_t kHelpColumn = 24;
constexpr std::size_t kHelpWidth = 79;

// The option's names and value as --help shows them, then its help text wrapped at word breaks;
// names too long for their column have the help start on a line of its own.
std::string usageEntry(const OptionRow& row) {
    std::string entry = row.code < 256 ? std::string("  -") + static_cast<char>(row.code) + ", "
                                       : std::string(6, ' ');
    entry += std::string("--") + row.name;
    if (row.valueName != nullptr) entry += std::string(" ") + row.valueName;
    // At least two spaces between the names and their help.
    entry += entry.size() + 2 > kHelpColumn ? "\n" + std::string(kHelpColumn, ' ')
                                            : std::string(kHelpColumn - entry.size(), ' ');
    std::size_t width = kHelpColumn;  // of the line being written
    for (std::string_view words = row.help; !words.empty();) {
        const std::string_view word = words.substr(0, words.find(' '));
        words.remove_prefix(std::min(word.size() + 1, words.size()));
        if (width > kHelpColumn && width + 1 + word.size() > kHelpWidth) {
            entry += "\n" + std::string(kHelpColumn, ' ');
            width = kHelpColumn;
        }
        if (width > kHelpColumn) {
            entry += ' ';
            ++width;
        }
        entry += word;
        width += word.size();
    }
    return entry + "\n";
}

// The head, each group of options under its heading, and the tail.
std::string makeUsage() {
    std::string usage = kUsageHead;
    std::string_view group;
    for (const OptionRow& row : kOptions) {
        if (row.group != group) usage += std::string("\n") + row.group + ":\n";
        group = row.group;
        usage += usageEntry(row);
    }
    return usage + kUsageTail;
}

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

const std::string& usageText() {
    static const std::string usage = makeUsage();
    return usage;
}

}  // namespace vantrel
