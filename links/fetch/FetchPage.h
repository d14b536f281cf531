#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <stop_token>
#include <string>
#include <string_view>

namespace vantrel {

struct FetchOptions {
    long connectTimeoutSeconds = 30;
    // The transfer ends, keeping what arrived, when under 1 byte/s for this long.
    long stallSeconds = 30;
    // Decoded body bytes kept at most: past them the transfer stops (FetchProblem::TooLarge)
    // with the first `maxBytes` kept. Counting decoded bytes bounds compression bombs too.
    std::size_t maxBytes = std::size_t{512} << 20;
    // The whole fetch ends after this long (FetchProblem::TimeLimit), keeping what arrived;
    // 0 for no limit.
    long maxSeconds = 0;
    // The request's User-Agent; empty for the program's own, "Internet Explorer 6.0".
    std::string userAgent;
    // Sent as the Referer header when not empty.
    std::string referer;
    // A Netscape cookie file whose cookies are sent where they belong; empty for none.
    std::string cookieFile;
    // The proxy for this fetch; empty to take it from the environment.
    std::string proxy;
    // A stop request ends the fetch at once (FetchProblem::Cancelled), from any thread.
    std::stop_token stop;
    // Called on the fetching thread, often: bytes received on the wire so far and the length
    // the server announced (0 when it announced none). Anything it throws ends the fetch
    // (std::bad_alloc as OutOfMemory, the rest as Broken) and never passes through libcurl.
    std::function<void(std::uint64_t received, std::uint64_t announced)> progress;
    // When set, the body is handed over here piece by piece as it arrives, on the fetching
    // thread, instead of being kept in FetchResult::body, which stays empty: the index of the
    // address among those of fetchPages (0 for fetchPage), the bytes, and the response's
    // Content-Type header as FetchResult::contentType gives it. `maxBytes` bounds what it is
    // given. Anything it throws ends the fetch, as for `progress`.
    std::function<void(std::size_t index, std::string_view piece, std::string_view contentType)>
        bodyPieces;
};

// Why a fetch did not deliver the whole page.
enum class FetchProblem {
    None,           // the whole body arrived
    NotWebAddress,  // not an http:// or https:// address
    BadAddress,     // malformed, or redirected to another kind of address
    HostNotFound,   // the host (or the proxy) name does not resolve
    Refused,        // the server refused the connection
    ConnectFailed,  // the server could not be reached
    CertificateRefused,
    TlsFailed,  // the secure connection could not be set up
    TooManyRedirects,
    TimedOut,   // no answer, or the transfer stalled, within the limits
    TimeLimit,  // FetchOptions::maxSeconds passed
    TooLarge,   // FetchOptions::maxBytes passed; the body holds the first maxBytes
    Cancelled,
    OutOfMemory,
    MalformedAnswer,  // the server's answer breaks HTTP, such as a header line past every limit
    Broken,           // any other failure of the network, the server or its encoding
};

struct FetchResult {
    bool opened = false;    // a response began: `body` holds every body byte received
    bool complete = false;  // the whole body arrived
    std::string body;
    std::size_t bodySize = 0;  // body bytes received, whether kept or handed to bodyPieces
    std::string contentType;   // the Content-Type header of the response, as sent; empty if none
    FetchProblem problem = FetchProblem::None;
    std::string error;    // why the fetch failed or stopped early, in English; empty when complete
    long httpStatus = 0;  // of the last response, 0 when none began
    // The address the body came from, after redirects, without user information; empty when no
    // response began.
    std::string finalAddress;
    double seconds = 0;  // how long the fetch took
};

// Why the cookie file at `path` would give no cookies: libcurl passes over a file it cannot read,
// or a folder, without a word. Empty when it can be read.
std::string cookieFileProblem(const std::string& path);

// Fetches an http or https address, following up to 10 redirects (http and https only), with
// certificates verified against the system's store and compressed bodies decoded. The proxy is
// options.proxy, else the one http_proxy, https_proxy and no_proxy name. User information in the
// address is sent to its host only. Throws nothing but std::bad_alloc, and that only outside the
// transfer.
FetchResult fetchPage(const std::string& address, const FetchOptions& options = {});

}  // namespace vantrel
