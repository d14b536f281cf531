#include "cli/LinksRequest.h"

#include <charconv>
#include <limits>
#include <stdexcept>
#include <string_view>
#include <utility>

#include "links/charset/PageCharset.h"
#include "listing/CodeList.h"

namespace vantrel {
namespace {

// Long enough for any ordinary page; a server that trickles forever must not keep a script waiting.
constexpr long kDefaultMaxSeconds = 300;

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

std::optional<FilterList> filterOf(const CommandLine& line) {
    if (!line.filter) return std::nullopt;
    try {
        return FilterList(*line.filter);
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

// --min-size's pixels, if given.
std::optional<MinimumSize> minimumSizeOf(const CommandLine& line) {
    if (!line.minSize) return std::nullopt;
    const auto minimum = parseMinimumSize(*line.minSize);
    if (!minimum)
        throw UsageError{"--min-size needs WIDTHxHEIGHT in pixels, not '" + *line.minSize + "'"};
    return minimum;
}

// --full-size, --save and --save-name, checked against the options they cannot go with.
void resolvePictureJobs(const CommandLine& line, LinksRequest& request) {
    if (line.probe && (line.fullSize || line.saveFolder))
        throw UsageError{"--probe excludes --full-size and --save"};
    if (line.saveName && !line.saveFolder) throw UsageError{"--save-name needs --save"};
    if (line.saveFolder && line.saveFolder->empty()) throw UsageError{"--save needs a folder"};
    if (line.saveName) {
        try {
            request.saveName.emplace(*line.saveName);
        } catch (const std::invalid_argument& error) {
            throw UsageError{std::string("--save-name: ") + error.what()};
        }
    }
    request.fullSize = line.fullSize;
    request.saveFolder = line.saveFolder;
    request.title = line.title.value_or("");
    request.link = line.link.value_or("");
}

}  // namespace

PageScanRequest LinksRequest::scanRequest(const std::string& address,
                                          std::string finalAddress) const {
    return {mode, address, std::move(finalAddress), localeName, raw, verbose};
}

LinksRequest resolveRequest(const CommandLine& line) {
    if (line.pageFile && line.listFile) throw UsageError{"--page and --list exclude each other"};
    if (line.inputFile && (line.pageFile || line.listFile))
        throw UsageError{"--input-file excludes --page and --list"};
    if (line.pageFile && line.addresses.size() > 1)
        throw UsageError{"--page takes one address to resolve against"};
    if (line.addresses.empty() && !line.inputFile && !line.listFile)
        throw UsageError{"no page address given"};
    if (line.addresses.size() == 1 && line.addresses[0].empty())
        throw UsageError{"no page address given"};

    LinksRequest request;
    request.fetch = fetchOptions(line);
    request.parallel = parallelLimits(line);
    request.codes = codeLinesOf(line);
    request.filter = filterOf(line);
    request.minimum = minimumSizeOf(line);
    if (line.json && (line.probe || line.minSize))
        throw UsageError{"--json excludes --probe and --min-size"};
    resolvePictureJobs(line, request);

    request.addresses = line.addresses;
    request.inputFile = line.inputFile;
    request.pageFile = line.pageFile;
    request.listFile = line.listFile;
    if (line.outputFile && *line.outputFile != "-") request.outputFile = line.outputFile;
    request.mode = line.thorough ? ScanMode::Thorough : ScanMode::Default;
    request.localeName = systemLocaleName();
    request.raw = line.raw;
    request.verbose = line.verbose;
    request.quiet = line.quiet;
    request.json = line.json;
    request.failOnHttpError = line.failOnHttpError;
    request.probe = line.probe;
    return request;
}

}  // namespace vantrel
