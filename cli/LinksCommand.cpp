#include "cli/LinksCommand.h"

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cstring>
#include <iomanip>
#include <iostream>
#include <limits>
#include <map>
#include <new>
#include <optional>
#include <sstream>
#include <stdexcept>

#include "VantrelSettings.h"
#include "cli/CodeLines.h"
#include "cli/CommandLine.h"
#include "cli/InputFile.h"
#include "cli/JsonText.h"
#include "cli/OutputFile.h"
#include "cli/PageFileScan.h"
#include "cli/PictureProbe.h"
#include "links/fetch/FetchPage.h"
#include "links/fetch/FetchPages.h"
#include "links/scan/ImageLinkScan.h"
#include "links/charset/PageCharset.h"
#include "links/charset/TextDecoder.h"
#include "links/thorough/ThoroughLinks.h"
#include "links/base/UserInfo.h"
#include "listing/CodeList.h"

namespace vantrel {
namespace {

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

std::string joinNames(auto const& table, auto member) {
    std::string names;
    for (const auto& row : table) {
        if (!names.empty()) names += ", ";
        names += row.*member;
    }
    return names;
}

CodeFormat chosenFormat(const CommandLine& line) {
    const std::string name = line.format.value_or("plain");
    for (const auto& choice : kCodeFormats) {
        if (choice.key == name) return choice.format;
    }
    throw UsageError{"unknown format '" + name +
                     "'; accepted: " + joinNames(kCodeFormats, &CodeFormatChoice::key)};
}

// The code writer, or none when the plain addresses are asked for.
std::optional<CodeLines> codeLinesOf(const CommandLine& line) {
    if (line.format && line.codeTemplate)
        throw UsageError{"--format and --template exclude each other"};
    if (line.json && (line.format || line.codeTemplate))
        throw UsageError{"--json excludes --format and --template"};
    const CodeFormat format = chosenFormat(line);
    if (line.json || (!line.filter && !line.format && !line.codeTemplate)) return std::nullopt;
    try {
        std::optional<FilterList> filter;
        if (line.filter) filter.emplace(*line.filter);
        std::optional<CodeTemplate> codeTemplate;
        if (line.codeTemplate) codeTemplate.emplace(*line.codeTemplate);
        return CodeLines(std::move(filter), format, std::move(codeTemplate),
                         line.title.value_or(""), line.link.value_or(""));
    } catch (const std::invalid_argument& error) {
        throw UsageError{error.what()};
    }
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

FetchOptions fetchOptions(const CommandLine& line) {
    FetchOptions fetch;
    fetch.maxSeconds = kDefaultMaxSeconds;
    if (line.maxFileSize) {
        const auto bytes = wholeNumber<std::size_t>("--max-filesize", *line.maxFileSize);
        fetch.maxBytes = bytes == 0 ? std::numeric_limits<std::size_t>::max() : bytes;
    }
    if (line.maxTime) fetch.maxSeconds = wholeNumber<long>("--max-time", *line.maxTime);
    if (line.connectTimeout)
        fetch.connectTimeoutSeconds = wholeNumber<long>("--connect-timeout", *line.connectTimeout);
    if (line.userAgent) fetch.userAgent = *line.userAgent;
    if (line.referer) fetch.referer = *line.referer;
    if (line.cookieFile) fetch.cookieFile = *line.cookieFile;
    if (line.proxy) fetch.proxy = *line.proxy;
    return fetch;
}

ParallelLimits parallelLimits(const CommandLine& line) {
    ParallelLimits limits;
    if (line.parallel) {
        limits.total = wholeNumber<std::size_t>("--parallel", *line.parallel);
        if (limits.total == 0) throw UsageError{"--parallel needs a whole number of 1 or more"};
    }
    return limits;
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

// The page addresses of an input file: blank lines and # comments skipped, spaces around
// an address dropped.
std::vector<std::string> pageAddressesOf(std::string_view text) {
    std::vector<std::string> addresses;
    for (const std::string& line : splitLines(text)) {
        const std::size_t first = line.find_first_not_of(" \t");
        if (first == std::string::npos || line[first] == '#') continue;
        const std::size_t last = line.find_last_not_of(" \t");
        addresses.push_back(line.substr(first, last - first + 1));
    }
    return addresses;
}

struct ScannedPage {
    UniqueLinks links;
    PageCharset charset;
    std::string address;  // as typed, without user information
};

// Thorough mode reads the page in its character set and lists ASCII addresses; the default scan
// lists the page's bytes, to be decoded when written. `nameCharset`: the set will be shown.
ScannedPage scanPage(const std::string& address, std::string_view contentType,
                     std::string_view page, bool thorough, bool nameCharset) {
    if (thorough) {
        const PageCharset charset = detectPageCharset(contentType, page, systemLocaleName());
        return {scanThoroughImageLinks(address, page, *charset.charset), charset,
                withoutUserInfo(address)};
    }
    UniqueLinks links = scanImageLinks(address, page);
    std::optional<PageCharset> charset = declaredPageCharset(contentType, page);
    if (!charset) charset = undeclaredStandIn(links, nameCharset);
    if (!charset) charset = detectPageCharset(contentType, page, systemLocaleName());
    return {std::move(links), *charset, withoutUserInfo(address)};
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

std::optional<FilterList> filterOf(const CommandLine& line) {
    if (!line.filter) return std::nullopt;
    try {
        return FilterList(*line.filter);
    } catch (const std::invalid_argument& error) {
        throw UsageError{error.what()};
    }
}

// One JSON object per line for each address that passes `filter`: the page (null for a list),
// the address and the 1-based position of its tag in the page (null for a list), flagged when
// a string had bytes that are no UTF-8.
template <class Addresses>
void writeJsonLines(const Addresses& addresses, const std::optional<FilterList>& filter,
                    const std::string* page, TextDecoder* decoder, std::ostream& out,
                    auto positionOf) {
    std::string line, scratch;
    for (std::size_t i = 0; i < addresses.size(); ++i) {
        std::string_view address = addresses[i];
        if (decoder != nullptr) address = decoder->decode(address, scratch);
        if (filter && !filter->passes(address)) continue;
        line = "{\"page\":";
        bool replaced = false;
        if (page != nullptr) {
            replaced = appendJsonString(line, *page);
        } else {
            line += "null";
        }
        line += ",\"address\":";
        replaced = appendJsonString(line, address) || replaced;
        line += ",\"position\":";
        line += page != nullptr ? std::to_string(positionOf(i)) : "null";
        if (replaced) line += ",\"invalid_utf8\":true";
        line += "}\n";
        out.write(line.data(), static_cast<std::streamsize>(line.size()));
        checkWritten(out);
    }
    out.flush();
    checkWritten(out);
}

// Each line decoded to UTF-8 by `decoder`, or as it is without one. The lines go out through a
// buffer of their own: a stream call per line cost more than the scan. The buffer stays small:
// every fresh page of memory costs a fault, and a write per 64 KiB costs next to nothing.
template <class Lines>
void writeLines(const Lines& lines, std::ostream& out, TextDecoder* decoder = nullptr) {
    constexpr std::size_t kBufferBytes = std::size_t{64} << 10;
    std::string scratch, buffer;
    buffer.reserve(kBufferBytes + 4096);
    const auto flushBuffer = [&] {
        out.write(buffer.data(), static_cast<std::streamsize>(buffer.size()));
        checkWritten(out);
        buffer.clear();
    };
    for (std::size_t i = 0; i < lines.size(); ++i) {
        std::string_view line = lines[i];
        if (decoder != nullptr) line = decoder->decode(line, scratch);
        buffer.append(line).push_back('\n');
        if (buffer.size() >= kBufferBytes) flushBuffer();
    }
    flushBuffer();
    out.flush();
    checkWritten(out);
}

void writeText(std::string_view text, std::ostream& out) {
    out.write(text.data(), static_cast<std::streamsize>(text.size()));
    out.flush();
    checkWritten(out);
}

// --min-size's pixels, if given.
std::optional<MinimumSize> minimumSizeOf(const CommandLine& line) {
    if (!line.minSize) return std::nullopt;
    const auto minimum = parseMinimumSize(*line.minSize);
    if (!minimum)
        throw UsageError{"--min-size needs WIDTHxHEIGHT in pixels, not '" + *line.minSize + "'"};
    return minimum;
}

// One run of the command over its pages, writing to `out` and telling `err` what happened.
class Run {
public:
    Run(const CommandLine& line, std::ostream& out, std::ostream& err)
        : m_line(line),
          m_out(out),
          m_err(err),
          m_codes(codeLinesOf(line)),
          m_filter(filterOf(line)),
          m_minimum(minimumSizeOf(line)) {}

    // Whether every picture --probe wrote showed one.
    bool picturesShown() const { return m_picturesShown; }
    // Whether any page or list has been written, in whole or in part.
    bool listedAny() const { return m_listedAny; }
    // Messages about a page name it, for runs over several.
    void namePages() { m_namePages = true; }

    // The listed picture addresses of a page, written as the line asks.
    void writePage(const ScannedPage& page) {
        m_listedAny = true;
        if (m_line.verbose) {
            m_err << "vantrel-links: ";
            if (m_namePages) m_err << withHiddenPassword(page.address) << ": ";
            m_err << "character set " << page.charset.charset->name << " ("
                  << sourceName(page.charset.source) << ")" << (m_line.raw ? ", not decoded" : "")
                  << "\n";
        }
        std::optional<TextDecoder> decoder;
        if (!m_line.raw && !m_line.thorough) decoder.emplace(*page.charset.charset);
        if (m_line.json) {
            writeJsonLines(page.links, m_filter, &page.address, decoder ? &*decoder : nullptr,
                           m_out, [&](std::size_t i) { return page.links.positionOf(i); });
            return;
        }
        // The plain list goes out straight from the scan's buffer: no string per address.
        if (!m_codes && !pictures()) {
            writeLines(page.links, m_out, decoder ? &*decoder : nullptr);
            return;
        }
        std::vector<std::string> source = page.links.toStrings();
        if (decoder) {
            for (std::string& address : source) address = decoder->decode(address);
        }
        if (pictures() && probePictures(source)) return;
        writeLines(m_codes ? m_codes->of(source, true) : source, m_out);
    }

    void writeList(const std::vector<std::string>& addresses) {
        m_listedAny = true;
        if (m_line.json) {
            writeJsonLines(addresses, m_filter, nullptr, nullptr, m_out,
                           [](std::size_t) { return 0; });
            return;
        }
        if (pictures()) {
            std::vector<std::string> source = addresses;
            if (probePictures(source)) return;
            return writeLines(m_codes ? m_codes->of(source, false) : source, m_out);
        }
        writeLines(m_codes ? m_codes->of(addresses, false) : addresses, m_out);
    }

    // The scan of the fetched page at `address`, or none when it cannot be listed; tells why
    // on the error stream, and clears `whole` when the page failed or arrived only in part.
    std::optional<ScannedPage> scanFetched(const std::string& address, const FetchResult& result,
                                           bool& whole) {
        const std::string shown = withHiddenPassword(address);
        if (!result.opened) {
            m_err << "vantrel-links: cannot fetch " << shown << ": " << result.error << "\n";
            whole = false;
            return std::nullopt;
        }
        if (m_line.verbose) {
            std::ostringstream line;
            line << "vantrel-links: " << shown;
            if (result.finalAddress != withoutUserInfo(address))
                line << " -> " << result.finalAddress;
            line << ": HTTP " << result.httpStatus << ", " << result.body.size() << " bytes, "
                 << std::fixed << std::setprecision(3) << result.seconds << " s\n";
            m_err << line.str();
        }
        if (result.httpStatus >= 400 && (m_line.failOnHttpError || !m_line.quiet)) {
            m_err << "vantrel-links: " << shown << ": the server answered HTTP "
                  << result.httpStatus << "\n";
        }
        if (result.httpStatus >= 400 && m_line.failOnHttpError) {
            whole = false;
            return std::nullopt;
        }
        if (!result.complete) {
            m_err << "vantrel-links: " << shown << ": transfer ended early: " << result.error
                  << "\n";
            whole = false;
        }
        // Thorough mode resolves against where the page was finally read from, as a browser does.
        const bool redirected = m_line.thorough && !result.finalAddress.empty();
        ScannedPage page = scanPage(redirected ? result.finalAddress : address, result.contentType,
                                    result.body, m_line.thorough, m_line.verbose);
        page.address = withoutUserInfo(address);
        return page;
    }

private:
    bool pictures() const { return m_line.probe || m_minimum; }
    // --probe and --min-size over `source`; true when the probe's lines stand for the listing.
    bool probePictures(std::vector<std::string>& source) {
        const auto probed = runPictureOptions(source, m_filter ? &*m_filter : nullptr, m_line.probe,
                                              m_minimum, fetchOptions(m_line), m_out);
        m_out.flush();
        checkWritten(m_out);
        if (!probed) return false;
        m_picturesShown = m_picturesShown && *probed;
        return true;
    }

    const CommandLine& m_line;
    std::ostream& m_out;
    std::ostream& m_err;
    std::optional<CodeLines> m_codes;
    std::optional<FilterList> m_filter;  // for JSON
    std::optional<MinimumSize> m_minimum;
    bool m_listedAny = false;
    bool m_namePages = false;
    bool m_picturesShown = true;
};

// Lists what the command line names; returns the exit status. `progress` asks for a progress
// line on `err` while several pages are fetched.
int listAll(const CommandLine& line, Run& run, std::istream& in, std::ostream& err, bool progress) {
    if (line.listFile) {
        run.writeList(splitLines(InputFile(*line.listFile, in).bytes()));
        return 0;
    }
    std::vector<std::string> addresses = line.addresses;
    if (line.inputFile) {
        const std::vector<std::string> listed =
            pageAddressesOf(InputFile(*line.inputFile, in).bytes());
        addresses.insert(addresses.end(), listed.begin(), listed.end());
    }
    if (line.pageFile && !line.thorough) {
        if (auto scan =
                scanPageFile(*line.pageFile, addresses[0], systemLocaleName(), line.verbose)) {
            run.writePage({std::move(scan->links), scan->charset, withoutUserInfo(addresses[0])});
            return 0;
        }
    }
    if (line.pageFile) {
        run.writePage(scanPage(addresses[0], {}, InputFile(*line.pageFile, in).bytes(),
                               line.thorough, line.verbose));
        return 0;
    }
    // Each page is scanned as it arrives and written once those before it are.
    bool allListed = true;
    std::map<std::size_t, std::optional<ScannedPage>> ready;
    std::size_t next = 0, ended = 0;
    if (addresses.size() > 1) run.namePages();
    progress = progress && addresses.size() > 1 && !line.quiet;
    // The progress line is cleared before any message and written again after it.
    constexpr const char* kClearLine = "\r\x1b[K";
    fetchPages(addresses, fetchOptions(line), parallelLimits(line),
               [&](std::size_t index, FetchResult& result) {
                   if (progress) err << kClearLine;
                   ready.emplace(index, run.scanFetched(addresses[index], result, allListed));
                   result = FetchResult();
                   for (auto it = ready.find(next); it != ready.end(); it = ready.find(next)) {
                       if (it->second) run.writePage(*it->second);
                       ready.erase(it);
                       ++next;
                   }
                   if (progress)
                       err << "vantrel-links: " << ++ended << " of " << addresses.size() << " pages"
                           << std::flush;
               });
    if (progress) err << kClearLine << std::flush;
    return allListed ? 0 : 1;
}

}  // namespace

int runLinksCommand(const std::vector<std::string>& args, std::istream& in, std::ostream& out,
                    std::ostream& err, bool errIsTerminal) {
    try {
        const CommandLine line = parseCommandLine(args);
        if (line.help) {
            writeText(usageText(), out);
            return 0;
        }
        if (line.version) {
            writeText(std::string("vantrel-links ") + settings::kProgramVersion + "\n", out);
            return 0;
        }
        const bool fromFile = line.pageFile || line.listFile;
        if (line.pageFile && line.listFile)
            throw UsageError{"--page and --list exclude each other"};
        if (line.inputFile && fromFile) throw UsageError{"--input-file excludes --page and --list"};
        if (line.pageFile && line.addresses.size() > 1)
            throw UsageError{"--page takes one address to resolve against"};
        if (line.addresses.empty() && !line.inputFile && !line.listFile)
            throw UsageError{"no page address given"};
        if (line.addresses.size() == 1 && line.addresses[0].empty())
            throw UsageError{"no page address given"};
        // Their usage errors before anything is read or written.
        fetchOptions(line);
        parallelLimits(line);
        codeLinesOf(line);
        filterOf(line);
        minimumSizeOf(line);
        if (line.json && (line.probe || line.minSize))
            throw UsageError{"--json excludes --probe and --min-size"};
        std::optional<OutputFile> file;
        if (line.outputFile && *line.outputFile != "-") file.emplace(*line.outputFile);
        Run run(line, file ? file->stream() : out, err);
        int status = listAll(line, run, in, err, errIsTerminal);
        if (!run.picturesShown()) status = std::max(status, 1);
        // A run that listed nothing at all leaves the old file as it was.
        if (file && (status == 0 || run.listedAny())) file->commit();
        return status;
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
