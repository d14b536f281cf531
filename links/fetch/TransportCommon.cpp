#include "links/fetch/TransportCommon.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <utility>

#include "links/base/AsciiText.h"
#include "links/base/LargeBufferAllocator.h"

namespace vantrel::fetch {

std::string hostOf(std::string_view address) {
    const std::size_t scheme = address.find("://");
    if (scheme == std::string_view::npos) return std::string(address);
    std::string_view authority = address.substr(scheme + 3);
    authority = authority.substr(0, authority.find_first_of("/?#\\"));
    if (const std::size_t at = authority.rfind('@'); at != std::string_view::npos)
        authority.remove_prefix(at + 1);
    // A port follows the last colon, unless that colon is inside an IPv6 literal.
    const std::size_t colon = authority.rfind(':');
    if (colon != std::string_view::npos && authority.find(']', colon) == std::string_view::npos)
        authority = authority.substr(0, colon);
    std::string host(authority);
    for (char& c : host) c = lowerAscii(c);
    return host;
}

std::size_t appendWithin(std::string& body, std::string_view piece, std::size_t cap,
                         std::size_t expected) {
    const std::size_t kept = std::min(piece.size(), cap - std::min(cap, body.size()));
    const std::size_t needed = body.size() + kept;
    if (needed > body.capacity()) {
        std::size_t next = std::max(needed, body.capacity() * 2);
        // A length announced by the server is only a hint: one that is far off costs address
        // space, never touched memory, and a length beyond any real page is not believed.
        constexpr std::size_t kLongestHint = std::size_t{1} << 30;
        if (body.empty()) next = std::max(next, std::min({expected, cap, kLongestHint}));
        if (next > cap / 2) next = std::max(needed, cap);
        body.reserve(next);
        // Filled a piece at a time: a page fault per 2 MiB instead of per 4 KiB.
        adviseHugePages(body.data(), body.capacity());
    }
    body.append(piece.data(), kept);
    return kept;
}

std::size_t takeBody(FetchResult& result, const FetchOptions& options, std::size_t index,
                     std::string_view piece, std::string_view contentType, std::size_t announced) {
    std::size_t kept = 0;
    if (options.bodyPieces) {
        kept =
            std::min(piece.size(), options.maxBytes - std::min(options.maxBytes, result.bodySize));
        if (kept != 0) options.bodyPieces(index, piece.substr(0, kept), contentType);
    } else {
        kept = appendWithin(result.body, piece, options.maxBytes, announced);
    }
    result.bodySize += kept;
    return kept;
}

bool isWebAddress(std::string_view address) {
    return startsWithAsciiNoCase(address, "http://") || startsWithAsciiNoCase(address, "https://");
}

std::string clientNotStarted(std::string_view why) {
    return "the HTTP client could not be started: " + std::string(why);
}

std::string optionRefused(std::string_view option, std::string_view why) {
    return "the HTTP client refused its option " + std::string(option) + ": " + std::string(why);
}

std::string closedEarly(std::size_t received, unsigned long long announced) {
    return "the connection closed after " + std::to_string(received) + " of " +
           std::to_string(announced) + " bytes";
}

FetchResult failure(FetchProblem problem, std::string error) {
    FetchResult result;
    result.problem = problem;
    result.error = std::move(error);
    return result;
}

std::string ownReason(FetchProblem problem, const FetchOptions& options) {
    switch (problem) {
        case FetchProblem::TooLarge:
            return "the page passed the size limit of " + std::to_string(options.maxBytes) +
                   " bytes; the part before it is kept";
        case FetchProblem::TimeLimit:
            return "the fetch passed the time limit of " + std::to_string(options.maxSeconds) +
                   " s";
        case FetchProblem::Cancelled:
            return "cancelled";
        case FetchProblem::OutOfMemory:
            return "out of memory";
        default:
            return {};
    }
}

std::chrono::steady_clock::time_point deadlineOf(const FetchOptions& options) {
    constexpr std::chrono::seconds kLongestLimit{std::int64_t{1} << 32};
    const bool limited = options.maxSeconds > 0 && options.maxSeconds < kLongestLimit.count();
    return limited ? std::chrono::steady_clock::now() + std::chrono::seconds(options.maxSeconds)
                   : std::chrono::steady_clock::time_point::max();
}

}  // namespace vantrel::fetch

namespace vantrel {

std::string cookieFileProblem(const std::string& path) {
    std::error_code error;
    if (std::filesystem::is_directory(path, error)) return "it is a folder";
    const std::ifstream file(path, std::ios::binary);
    if (!file.is_open()) return std::strerror(errno);
    return {};
}

}  // namespace vantrel
