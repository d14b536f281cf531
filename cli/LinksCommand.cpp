#include "cli/LinksCommand.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <iomanip>
#include <iostream>
#include <map>
#include <memory>
#include <new>
#include <optional>
#include <sstream>
#include <stdexcept>

#include "VantrelSettings.h"
#include "cli/CommandLine.h"
#include "cli/InputFile.h"
#include "cli/InterruptStop.h"
#include "cli/LinksOutput.h"
#include "cli/LinksRequest.h"
#include "cli/OutputFile.h"
#include "cli/PictureProbe.h"
#include "cli/SaveCommand.h"
#include "links/base/UserInfo.h"
#include "links/fetch/FetchPage.h"
#include "links/fetch/FetchPages.h"
#include "links/page/PageScan.h"

namespace vantrel {
namespace {

// The page addresses of an input file's lines: blank lines and # comments skipped, spaces
// around an address dropped.
std::vector<std::string> pageAddressesOf(std::vector<std::string> lines) {
    std::vector<std::string> addresses;
    for (std::string& line : lines) {
        const std::size_t first = line.find_first_not_of(" \t");
        if (first == std::string::npos || line[first] == '#') continue;
        line.erase(line.find_last_not_of(" \t") + 1);
        line.erase(0, first);
        addresses.push_back(std::move(line));
    }
    return addresses;
}

// Tells that only the first `cap` bytes of input file `name` were read, as for a page whose
// transfer stopped at the cap.
void tellCut(const std::string& name, std::size_t cap, std::ostream& err) {
    err << "vantrel-links: " << name << ": reading ended early: the file passed the size limit of "
        << cap << " bytes; the part before it is kept\n";
}

struct ScannedPage {
    PageScan scan;
    std::string address;  // as typed, without user information
};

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

// Whether fetched pages are scanned as they arrive: the thorough scan needs them whole.
bool streamed(const LinksRequest& request) { return request.mode == ScanMode::Default; }

// One run of the command over its pages, writing to `out` and telling `err` what happened.
class Run {
public:
    Run(LinksRequest& request, std::ostream& out, std::ostream& err)
        : m_request(request), m_out(out), m_err(err) {
        if (request.saveFolder)
            m_save.emplace(*request.saveFolder, request.saveName, request.title, request.link);
    }

    // --save's run, if asked for.
    const std::optional<SaveRun>& saveRun() const { return m_save; }

    // Whether every picture --probe wrote showed one.
    bool picturesShown() const { return m_picturesShown; }
    // Whether any page or list has been written, in whole or in part.
    bool listedAny() const { return m_listedAny; }
    // Messages about a page name it, for runs over several.
    void namePages() { m_namePages = true; }

    // The listed picture addresses of a page, written as the request asks.
    void writePage(const ScannedPage& page) {
        m_listedAny = true;
        if (m_request.verbose) {
            const PageCharset& charset = page.scan.charset();
            m_err << "vantrel-links: ";
            if (m_namePages) m_err << withHiddenPassword(page.address) << ": ";
            m_err << "character set " << charset.charset->name << " (" << sourceName(charset.source)
                  << ")" << (m_request.raw ? ", not decoded" : "") << "\n";
            if (const std::string counts = originCounts(page.scan); !counts.empty()) {
                m_err << "vantrel-links: ";
                if (m_namePages) m_err << withHiddenPassword(page.address) << ": ";
                m_err << "found in " << counts << "\n";
            }
        }
        if (pictureJobs()) return writeWithPictureJobs(page.scan.strings(), &page);
        if (m_request.json) return writeJsonLines(page.scan, page.address, filter(), m_out);
        // The plain list goes out straight from the scan's buffer: no string per address.
        if (!m_request.codes && !pictures()) return writeLines(page.scan, m_out);
        std::vector<std::string> source = page.scan.strings();
        if (pictures() && probePictures(source)) return;
        // Not one ?: over both: that would copy the list.
        if (m_request.codes) return writeLines(m_request.codes->of(source, true), m_out);
        writeLines(source, m_out);
    }

    void writeList(std::vector<std::string> addresses) {
        m_listedAny = true;
        if (pictureJobs()) return writeWithPictureJobs(std::move(addresses), nullptr);
        if (m_request.json) return writeJsonLines(addresses, filter(), m_out);
        if (pictures() && probePictures(addresses)) return;
        if (m_request.codes) return writeLines(m_request.codes->of(addresses, false), m_out);
        writeLines(addresses, m_out);
    }

    // The scan of the fetched page at `address`, or none when it cannot be listed; tells why
    // on the error stream, and clears `whole` when the page failed or arrived only in part.
    // `stream` holds the body's scan so far where it was scanned as it arrived.
    std::optional<ScannedPage> scanFetched(const std::string& address, const FetchResult& result,
                                           std::unique_ptr<PageStreamScan> stream, bool& whole) {
        // Only an address with "://" has a password to hide: a huge line of an input file
        // that is no address at all is not copied for its message.
        std::string hidden;
        if (address.find("://") != std::string::npos) hidden = withHiddenPassword(address);
        const std::string_view shown = hidden.empty() ? std::string_view(address) : hidden;
        if (!result.opened) {
            m_err << "vantrel-links: cannot fetch " << shown << ": " << result.error << "\n";
            whole = false;
            return std::nullopt;
        }
        if (m_request.verbose) {
            std::ostringstream line;
            line << "vantrel-links: " << shown;
            if (result.finalAddress != withoutUserInfo(address))
                line << " -> " << result.finalAddress;
            line << ": HTTP " << result.httpStatus << ", " << result.bodySize << " bytes, "
                 << std::fixed << std::setprecision(3) << result.seconds << " s\n";
            m_err << line.str();
        }
        const bool failed = result.httpStatus >= 400;
        if (failed && (m_request.failOnHttpError || !m_request.quiet)) {
            m_err << "vantrel-links: " << shown << ": the server answered HTTP "
                  << result.httpStatus << "\n";
        }
        if (failed && m_request.failOnHttpError) {
            whole = false;
            return std::nullopt;
        }
        if (!result.complete) {
            m_err << "vantrel-links: " << shown << ": transfer ended early: " << result.error
                  << "\n";
            whole = false;
        }
        const PageScanRequest scan = m_request.scanRequest(address, result.finalAddress);
        if (!streamed(m_request))
            return ScannedPage{scanPage(result.body, result.contentType, scan),
                               withoutUserInfo(address)};
        if (!stream) stream = std::make_unique<PageStreamScan>(scan, result.contentType);
        return ScannedPage{stream->finish(), withoutUserInfo(address)};
    }

private:
    const FilterList* filter() const { return m_request.filter ? &*m_request.filter : nullptr; }
    bool pictures() const { return m_request.probe || m_request.minimum; }
    // --probe and --min-size over `source`; true when the probe's lines stand for the listing.
    bool probePictures(std::vector<std::string>& source) {
        const auto probed = runPictureOptions(source, filter(), m_request.probe, m_request.minimum,
                                              m_request.fetch, m_out);
        m_out.flush();
        checkWritten(m_out);
        if (!probed) return false;
        m_picturesShown = m_picturesShown && *probed;
        return true;
    }

    bool pictureJobs() const { return m_request.fullSize || m_save; }
    // The listing of `source` (the addresses of `page`, or a list's when null) with --full-size or
    // --save: filtered and --min-size applied, the proven originals put in, written, then saved.
    void writeWithPictureJobs(std::vector<std::string> source, const ScannedPage* page) {
        if (const FilterList* only = filter())
            std::erase_if(source, [&](const std::string& line) { return !only->passes(line); });
        if (m_request.minimum)
            runPictureOptions(source, nullptr, false, m_request.minimum, m_request.fetch, m_out);
        const std::vector<std::string> listed =
            m_request.json && !page ? source : std::vector<std::string>();
        Originals originals;
        if (m_request.fullSize)
            originals = upgradeToFullSize(source, m_request.fetch, m_request.verbose, m_err);
        if (m_request.json && page) {
            writeJsonLines(page->scan, page->address, filter(), m_out, &originals);
        } else if (m_request.json) {
            writeJsonLines(listed, nullptr, m_out, &originals);
        } else {
            writeLines(
                m_request.codes ? m_request.codes->of(source, page != nullptr, true) : source,
                m_out);
        }
        if (m_save) m_save->save(source, m_request.fetch, m_request.verbose, m_err);
    }

    LinksRequest& m_request;
    std::ostream& m_out;
    std::ostream& m_err;
    bool m_listedAny = false;
    bool m_namePages = false;
    bool m_picturesShown = true;
    std::optional<SaveRun> m_save;
};

// The page of --page, read in pieces where it can be, else whole; clears `whole` when it
// passed the cap and tells so on `err`.
ScannedPage scanPageOfFile(const LinksRequest& request, std::istream& in, std::ostream& err,
                           bool& whole) {
    const std::string& address = request.addresses[0];
    const std::string& name = *request.pageFile;
    const std::size_t cap = request.fetch.maxBytes;
    const PageScanRequest scan = request.scanRequest(address);
    std::optional<SavedPageScan> pieces = scanPageFile(name, in, scan, cap);
    if (!pieces) {
        const InputFile file(name, in, cap);
        pieces.emplace(SavedPageScan{scanPage(file.bytes(), {}, scan), file.whole()});
    }
    whole = pieces->whole;
    if (!whole) tellCut(name, cap, err);
    return {std::move(pieces->scan), withoutUserInfo(address)};
}

// Lists what the request names; returns the exit status. `progress` asks for a progress line on
// `err` while several pages are fetched.
int listAll(const LinksRequest& request, Run& run, std::istream& in, std::ostream& err,
            bool progress) {
    const std::size_t cap = request.fetch.maxBytes;
    if (request.listFile) {
        InputLines list = readInputLines(*request.listFile, in, cap);
        if (!list.whole) tellCut(*request.listFile, cap, err);
        run.writeList(std::move(list.lines));
        return list.whole ? 0 : 1;
    }
    if (request.pageFile) {
        bool whole = true;
        run.writePage(scanPageOfFile(request, in, err, whole));
        return whole ? 0 : 1;
    }
    std::vector<std::string> addresses = request.addresses;
    bool allListed = true;
    if (request.inputFile) {
        InputLines listed = readInputLines(*request.inputFile, in, cap);
        if (!listed.whole) tellCut(*request.inputFile, cap, err);
        allListed = listed.whole;
        for (std::string& address : pageAddressesOf(std::move(listed.lines)))
            addresses.push_back(std::move(address));
    }
    // Each page is scanned as it arrives and written once those before it are.
    std::vector<std::unique_ptr<PageStreamScan>> streams(addresses.size());
    FetchOptions options = request.fetch;
    if (streamed(request)) {
        // Each page's own slot: on Windows several pages arrive at once, from several threads.
        options.bodyPieces = [&](std::size_t index, std::string_view piece,
                                 std::string_view contentType) {
            std::unique_ptr<PageStreamScan>& stream = streams[index];
            if (!stream) {
                stream = std::make_unique<PageStreamScan>(request.scanRequest(addresses[index]),
                                                          std::string(contentType));
            }
            stream->add(piece);
        };
    }
    std::map<std::size_t, std::optional<ScannedPage>> ready;
    std::size_t next = 0, ended = 0;
    if (addresses.size() > 1) run.namePages();
    progress = progress && addresses.size() > 1 && !request.quiet;
    // The progress line is cleared before any message and written again after it.
    constexpr const char* kClearLine = "\r\x1b[K";
    fetchPages(addresses, options, request.parallel, [&](std::size_t index, FetchResult& result) {
        if (progress) err << kClearLine;
        ready.emplace(
            index, run.scanFetched(addresses[index], result, std::move(streams[index]), allListed));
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
        LinksRequest request = resolveRequest(line);
        if (const std::string& cookies = request.fetch.cookieFile; !cookies.empty()) {
            if (const std::string problem = cookieFileProblem(cookies); !problem.empty())
                err << "vantrel-links: cannot read the cookie file " << cookies << ": " << problem
                    << "; going on without its cookies\n";
        }
        // Ctrl-C while pictures are saved ends the transfers, not the program, so that no
        // partial file is left in the folder.
        std::optional<InterruptStop> interrupt;
        if (request.saveFolder) {
            interrupt.emplace();
            request.fetch.stop = interrupt->token();
        }
        std::optional<OutputFile> file;
        if (request.outputFile) file.emplace(*request.outputFile);
        Run run(request, file ? file->stream() : out, err);
        int status = listAll(request, run, in, err, errIsTerminal);
        if (!run.picturesShown()) status = std::max(status, 1);
        if (const auto& saved = run.saveRun()) {
            if (!request.quiet) err << "vantrel-links: " << saved->summary() << "\n";
            if (saved->anyFailed()) status = std::max(status, 1);
        }
        if (interrupt && interrupt->interrupted()) {
            err << "vantrel-links: interrupted\n";
            status = 130;
        }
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
