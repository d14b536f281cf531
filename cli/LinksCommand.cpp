#include "cli/LinksCommand.h"

#include <cerrno>
#include <charconv>
#include <cstring>
#include <iostream>
#include <limits>
#include <new>
#include <optional>
#include <stdexcept>

#include "VantrelSettings.h"
#include "cli/InputFile.h"
#include "links/FetchPage.h"
#include "links/GetLinks.h"
#include "links/PageCharset.h"
#include "links/TextDecoder.h"
#include "links/ThoroughLinks.h"
#include "links/UserInfo.h"
#include "listing/CodeList.h"

namespace vantrel {
namespace {

constexpr const char* kUsage =
    "Usage: vantrel-links [OPTION]... ADDRESS\n"
    "       vantrel-links --list FILE [OPTION]...\n"
    "Lists the picture addresses of the web page at ADDRESS (http or https), one per line.\n"
    "\n"
    "  --page FILE     read the page from FILE ('-' for standard input); ADDRESS is then\n"
    "                  only the page address that relative pictures are resolved against\n"
    "  --list FILE     read picture addresses, one per line, from FILE instead of a page\n"
    "  --filter TYPE   keep only pictures of TYPE: all, jpg, jpeg, gif, png or bmp\n"
    "  --format FORM   write each picture as plain, html or ubb code\n"
    "  --title TEXT    alt title of html code (default: empty)\n"
    "  --link TEXT     link around html and ubb code (default: empty, no link)\n"
    "  --max-filesize BYTES  stop reading a page after BYTES decoded bytes and list what\n"
    "                  was read, as a partial page (default: 536870912, 512 MiB; 0 for\n"
    "                  no limit)\n"
    "  --max-time SECONDS    give up a fetch after SECONDS, listing what arrived, as a\n"
    "                  partial page (default: 300; 0 for no limit)\n"
    "  --raw           write a page's addresses as the page's bytes, not decoded to UTF-8\n"
    "  -v, --verbose   name the page's character set on standard error\n"
    "  --thorough      list the pictures a browser would show: srcset, lazy loading,\n"
    "                  <picture>, linked pictures, og:image, CSS backgrounds, <base href>\n"
    "  --help          show this help\n"
    "  --version       show the version\n"
    "\n"
    "With --filter or --format the code lines are printed instead of the addresses.\n"
    "A page's addresses are decoded from its character set (the Content-Type header, a byte\n"
    "order mark, its <meta> declaration, else UTF-8 or the locale's usual set) and written as\n"
    "UTF-8. The lines of --list are written as they are.\n"
    "Exit status: 0 done, 1 an error or a partial page (what arrived is still listed),\n"
    "2 a usage error.\n";

struct UsageError {
    std::string message;
};

// Long enough for any ordinary page; a server that trickles forever must not keep a script waiting.
constexpr long kDefaultMaxSeconds = 300;

// Output that did not reach its file: errno of the failed write.
struct WriteError {
    int error;
};

// Throws WriteError once `out` has failed. Called right after each write, while errno still
// tells why: a full disk must not pass for success.
void checkWritten(std::ostream& out) {
    if (!out) throw WriteError{errno};
}

struct Options {
    std::optional<std::string> address, pageFile, listFile, filter, format, title, link;
    std::optional<std::string> maxFileSize, maxTime;
    bool help = false, version = false, raw = false, verbose = false, thorough = false;
};

std::string joinNames(auto const& table, auto member) {
    std::string names;
    for (const auto& row : table) {
        if (!names.empty()) names += ", ";
        names += row.*member;
    }
    return names;
}

Options parse(const std::vector<std::string>& args) {
    Options options;
    const std::pair<std::string_view, std::optional<std::string>*> valued[] = {
        {"--page", &options.pageFile},
        {"--list", &options.listFile},
        {"--filter", &options.filter},
        {"--format", &options.format},
        {"--title", &options.title},
        {"--link", &options.link},
        {"--max-filesize", &options.maxFileSize},
        {"--max-time", &options.maxTime},
    };
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& arg = args[i];
        auto takeValue = [&]() -> const std::string& {
            if (i + 1 >= args.size()) throw UsageError{arg + " needs a value"};
            return args[++i];
        };
        if (arg == "--help") {
            options.help = true;
        } else if (arg == "--version") {
            options.version = true;
        } else if (arg == "--raw") {
            options.raw = true;
        } else if (arg == "-v" || arg == "--verbose") {
            options.verbose = true;
        } else if (arg == "--thorough") {
            options.thorough = true;
        } else if (arg.starts_with("--")) {
            bool known = false;
            for (const auto& [name, target] : valued) {
                if (arg == name) {
                    *target = takeValue();
                    known = true;
                }
            }
            if (!known) throw UsageError{"unknown option " + arg};
        } else if (!options.address) {
            options.address = arg;
        } else {
            throw UsageError{"more than one address: " + arg};
        }
    }
    if (options.pageFile && options.listFile)
        throw UsageError{"--page and --list exclude each other"};
    return options;
}

std::optional<std::string_view> chosenSuffix(const Options& options) {
    const std::string name = options.filter.value_or("all");
    for (const auto& filter : kImageFilters) {
        if (filter.key == name) return filter.suffix;
    }
    throw UsageError{"unknown filter '" + name +
                     "'; accepted: " + joinNames(kImageFilters, &ImageFilter::key)};
}

CodeFormat chosenFormat(const Options& options) {
    const std::string name = options.format.value_or("plain");
    for (const auto& choice : kCodeFormats) {
        if (choice.key == name) return choice.format;
    }
    throw UsageError{"unknown format '" + name +
                     "'; accepted: " + joinNames(kCodeFormats, &CodeFormatChoice::key)};
}

template <class Number>
Number wholeNumber(std::string_view name, const std::string& text) {
    Number value{};
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc() || end != text.data() + text.size() || text.starts_with('-'))
        throw UsageError{std::string(name) + " needs a whole number of 0 or more, not '" + text +
                         "'"};
    return value;
}

FetchOptions fetchOptions(const Options& options) {
    FetchOptions fetch;
    fetch.maxSeconds = kDefaultMaxSeconds;
    if (options.maxFileSize) {
        const auto bytes = wholeNumber<std::size_t>("--max-filesize", *options.maxFileSize);
        fetch.maxBytes = bytes == 0 ? std::numeric_limits<std::size_t>::max() : bytes;
    }
    if (options.maxTime) fetch.maxSeconds = wholeNumber<long>("--max-time", *options.maxTime);
    return fetch;
}

// Lines split at LF, a CR before it dropped; a break after the last line starts no further line.
std::vector<std::string> splitLines(std::string_view text) {
    std::vector<std::string> lines;
    while (!text.empty()) {
        const std::size_t end = std::min(text.find('\n'), text.size());
        std::string_view line = text.substr(0, end);
        if (line.ends_with('\r')) line.remove_suffix(1);
        lines.emplace_back(line);
        text.remove_prefix(std::min(end + 1, text.size()));
    }
    return lines;
}

struct ScannedPage {
    UniqueLinks links;
    PageCharset charset;
};

// Thorough mode reads the page in its character set and lists ASCII addresses; the default scan
// lists the page's bytes, to be decoded when written.
ScannedPage scanPage(const std::string& address, std::string_view contentType,
                     std::string_view page, bool thorough) {
    const PageCharset charset = detectPageCharset(contentType, page, systemLocaleName());
    return {thorough ? scanThoroughImageLinks(address, page, *charset.charset)
                     : scanImageLinks(address, page),
            charset};
}

ScannedPage fetchLinks(const std::string& address, const FetchOptions& options, bool thorough,
                       std::ostream& err, bool& complete) {
    FetchResult result = fetchPage(address, options);
    const std::string shown = withHiddenPassword(address);
    if (!result.opened) throw std::runtime_error("cannot fetch " + shown + ": " + result.error);
    if (result.httpStatus >= 400)
        err << "vantrel-links: " << shown << ": the server answered HTTP " << result.httpStatus
            << "\n";
    complete = result.complete;
    if (!complete)
        err << "vantrel-links: " << shown << ": transfer ended early: " << result.error << "\n";
    // Thorough mode resolves against where the page was finally read from, as a browser does.
    const bool redirected = thorough && !result.finalAddress.empty();
    return scanPage(redirected ? result.finalAddress : address, result.contentType, result.body,
                    thorough);
}

std::string_view sourceName(CharsetSource source) {
    switch (source) {
        case CharsetSource::ByteOrderMark:
            return "its byte order mark";
        case CharsetSource::ContentType:
            return "the Content-Type header";
        case CharsetSource::Meta:
            return "its <meta> declaration";
        case CharsetSource::Utf8Bytes:
            return "undeclared, valid UTF-8";
        case CharsetSource::Locale:
            return "undeclared, the locale's usual set";
    }
    return {};
}

// Each line decoded to UTF-8 by `decoder`, or as it is without one.
template <class Lines>
void writeLines(const Lines& lines, std::ostream& out, TextDecoder* decoder = nullptr) {
    std::string scratch;
    for (std::size_t i = 0; i < lines.size(); ++i) {
        std::string_view line = lines[i];
        if (decoder != nullptr) line = decoder->decode(line, scratch);
        out.write(line.data(), static_cast<std::streamsize>(line.size()));
        out.put('\n');
        checkWritten(out);
    }
    out.flush();
    checkWritten(out);
}

void writeText(std::string_view text, std::ostream& out) {
    out.write(text.data(), static_cast<std::streamsize>(text.size()));
    out.flush();
    checkWritten(out);
}

}  // namespace

int runLinksCommand(const std::vector<std::string>& args, std::istream& in, std::ostream& out,
                    std::ostream& err) {
    try {
        const Options options = parse(args);
        if (options.help) {
            writeText(kUsage, out);
            return 0;
        }
        if (options.version) {
            writeText(std::string("vantrel-links ") + settings::kProgramVersion + "\n", out);
            return 0;
        }
        const auto suffix = chosenSuffix(options);
        const CodeFormat format = chosenFormat(options);
        const FetchOptions fetch = fetchOptions(options);
        const bool coded = options.filter || options.format;
        bool complete = true;
        std::vector<std::string> source;
        if (options.listFile) {
            source = splitLines(InputFile(*options.listFile, in).bytes());
        } else if (!options.address || options.address->empty()) {
            throw std::runtime_error("no page address given (see --help)");
        } else {
            const ScannedPage page =
                options.pageFile
                    ? scanPage(*options.address, {}, InputFile(*options.pageFile, in).bytes(),
                               options.thorough)
                    : fetchLinks(*options.address, fetch, options.thorough, err, complete);
            if (options.verbose) {
                err << "vantrel-links: character set " << page.charset.charset->name << " ("
                    << sourceName(page.charset.source) << ")"
                    << (options.raw ? ", not decoded" : "") << "\n";
            }
            std::optional<TextDecoder> decoder;
            if (!options.raw && !options.thorough) decoder.emplace(*page.charset.charset);
            // The plain list goes out straight from the scan's buffer: no string per address.
            if (!coded) {
                writeLines(page.links, out, decoder ? &*decoder : nullptr);
                return complete ? 0 : 1;
            }
            source = page.links.toStrings();
            if (decoder) {
                for (std::string& line : source) line = decoder->decode(line);
            }
        }
        writeLines(coded ? BuildCodeList(source, suffix, format, options.title.value_or(""),
                                         options.link.value_or(""))
                         : source,
                   out);
        return complete ? 0 : 1;
    } catch (const UsageError& error) {
        err << "vantrel-links: " << error.message << "\n"
            << "Try 'vantrel-links --help'.\n";
        return 2;
    } catch (const std::runtime_error& error) {
        err << "vantrel-links: " << error.what() << "\n";
        return 1;
    } catch (const std::bad_alloc&) {
        err << "vantrel-links: out of memory\n";
        return 1;
    } catch (const WriteError& failure) {
        // A reader that went away (| head with SIGPIPE ignored) needs no message; the shell's
        // usual SIGPIPE ends the program quietly before it gets here.
        if (failure.error != EPIPE) {
            err << "vantrel-links: write error";
            if (failure.error != 0) err << ": " << std::strerror(failure.error);
            err << "\n";
        }
        return 1;
    }
}

}  // namespace vantrel
