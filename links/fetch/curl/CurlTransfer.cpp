#include "links/fetch/curl/CurlTransfer.h"

#include <curl/curl.h>
#include <curl/options.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <chrono>
#include <memory>
#include <mutex>
#include <new>
#include <string>
#include <string_view>

#include "links/base/AsciiText.h"
#include "links/base/UserInfo.h"
#include "links/fetch/TransportCommon.h"

namespace vantrel {
namespace {

using curl::Transfer;
using fetch::kAgent;
using fetch::kMaxRedirects;
using fetch::kPieceSize;

// A response "begins" when the headers of one that is not followed elsewhere are complete; the
// headers of redirects and interim (1xx) answers do not count.
std::size_t onHeader(char* data, std::size_t size, std::size_t count, void* user) {
    auto& transfer = *static_cast<Transfer*>(user);
    const std::string_view line(data, size * count);
    if (startsWithAsciiNoCase(line, "http/")) {
        const auto space = line.find(' ');
        transfer.status = 0;
        if (space != std::string_view::npos) {
            std::from_chars(line.data() + space + 1, line.data() + line.size(), transfer.status);
        }
        transfer.sawLocation = false;
        transfer.announced = 0;
    } else if (startsWithAsciiNoCase(line, "location:")) {
        transfer.sawLocation = true;
    } else if (constexpr std::string_view name = "content-length:";
               startsWithAsciiNoCase(line, name)) {
        std::string_view value = line.substr(name.size());
        while (value.starts_with(' ') || value.starts_with('\t')) value.remove_prefix(1);
        std::from_chars(value.data(), value.data() + value.size(), transfer.announced);
    } else if (line == "\r\n" || line == "\n") {
        const bool interim = transfer.status >= 100 && transfer.status < 200;
        const bool redirect =
            transfer.status >= 300 && transfer.status < 400 && transfer.sawLocation;
        if (!interim && !redirect) transfer.result.opened = true;
    }
    return size * count;
}

// Returning less than it was given stops the transfer; nothing may be thrown into libcurl.
std::size_t onBody(char* data, std::size_t size, std::size_t count, void* user) {
    auto& transfer = *static_cast<Transfer*>(user);
    const std::size_t length = size * count;
    transfer.result.opened = true;
    // The headers are in by the body's first byte, the Content-Type among them.
    const char* contentType = nullptr;
    if (transfer.options.bodyPieces &&
        curl_easy_getinfo(transfer.handle, CURLINFO_CONTENT_TYPE, &contentType) != CURLE_OK)
        contentType = nullptr;
    std::size_t kept = 0;
    try {
        kept = fetch::takeBody(transfer.result, transfer.options, transfer.index, {data, length},
                               contentType != nullptr ? contentType : "", transfer.announced);
    } catch (const std::bad_alloc&) {
        transfer.stoppedBy = FetchProblem::OutOfMemory;
        return 0;
    } catch (...) {
        transfer.stoppedBy = FetchProblem::Broken;
        transfer.result.error = fetch::kBodyReaderFailed;
        return 0;
    }
    if (kept < length) {
        transfer.stoppedBy = FetchProblem::TooLarge;
        return 0;
    }
    return length;
}

// Set only when the options have a progress report.
int onProgress(void* user, curl_off_t announced, curl_off_t received, curl_off_t, curl_off_t) {
    auto& transfer = *static_cast<Transfer*>(user);
    try {
        transfer.options.progress(static_cast<std::uint64_t>(std::max<curl_off_t>(received, 0)),
                                  static_cast<std::uint64_t>(std::max<curl_off_t>(announced, 0)));
    } catch (const std::bad_alloc&) {
        transfer.stoppedBy = FetchProblem::OutOfMemory;
        return 1;
    } catch (...) {
        transfer.stoppedBy = FetchProblem::Broken;
        transfer.result.error = fetch::kProgressFailed;
        return 1;
    }
    return 0;
}

// Sets the options of one transfer. libcurl refuses an option it does not know or a value it
// cannot take; the first refusal is kept, so that the fetch stops with its reason instead of
// running without, say, the protocol limit.
class CurlOptions {
public:
    explicit CurlOptions(CURL* handle) : m_handle(handle) {}

    template <typename Value>
    void set(CURLoption option, Value value) {
        if (!m_refusal.empty()) return;
        const CURLcode code = curl_easy_setopt(m_handle, option, value);
        if (code == CURLE_OK) return;
        const curl_easyoption* known = curl_easy_option_by_id(option);
        const std::string name = known != nullptr ? known->name : std::to_string(option);
        m_refusal = fetch::optionRefused(name, curl_easy_strerror(code));
    }
    // Empty while every option was taken.
    const std::string& refusal() const { return m_refusal; }

private:
    CURL* m_handle;
    std::string m_refusal;
};

struct CodeProblem {
    CURLcode code;
    FetchProblem problem;
};

constexpr CodeProblem kCodeProblems[] = {
    {CURLE_UNSUPPORTED_PROTOCOL, FetchProblem::BadAddress},
    {CURLE_URL_MALFORMAT, FetchProblem::BadAddress},
    {CURLE_COULDNT_RESOLVE_PROXY, FetchProblem::HostNotFound},
    {CURLE_COULDNT_RESOLVE_HOST, FetchProblem::HostNotFound},
    {CURLE_COULDNT_CONNECT, FetchProblem::ConnectFailed},
    {CURLE_PEER_FAILED_VERIFICATION, FetchProblem::CertificateRefused},
    {CURLE_SSL_ISSUER_ERROR, FetchProblem::CertificateRefused},
    {CURLE_SSL_PINNEDPUBKEYNOTMATCH, FetchProblem::CertificateRefused},
    {CURLE_SSL_INVALIDCERTSTATUS, FetchProblem::CertificateRefused},
    {CURLE_SSL_CONNECT_ERROR, FetchProblem::TlsFailed},
    {CURLE_SSL_CERTPROBLEM, FetchProblem::TlsFailed},
    {CURLE_SSL_CIPHER, FetchProblem::TlsFailed},
    {CURLE_SSL_CACERT_BADFILE, FetchProblem::TlsFailed},
    {CURLE_TOO_MANY_REDIRECTS, FetchProblem::TooManyRedirects},
    {CURLE_OPERATION_TIMEDOUT, FetchProblem::TimedOut},
    {CURLE_OUT_OF_MEMORY, FetchProblem::OutOfMemory},
};

FetchProblem problemOf(CURLcode code, CURL* handle) {
    for (const auto& row : kCodeProblems) {
        if (row.code != code) continue;
        if (row.problem != FetchProblem::ConnectFailed) return row.problem;
        long osError = 0;
        curl_easy_getinfo(handle, CURLINFO_OS_ERRNO, &osError);
        return osError == ECONNREFUSED ? FetchProblem::Refused : FetchProblem::ConnectFailed;
    }
    return FetchProblem::Broken;
}

// libcurl refuses a header line longer than it keeps (100 KiB) as "out of memory", with no
// text of its own. That code, once the request went out and before the headers ended, is the
// server's fault: what libcurl allocates meanwhile is a few small blocks.
bool headerLineTooLong(CURL* handle, CURLcode code, const Transfer& transfer) {
    if (code != CURLE_OUT_OF_MEMORY || transfer.result.opened || transfer.errorText[0] != '\0')
        return false;
    long requestBytes = 0;
    return curl_easy_getinfo(handle, CURLINFO_REQUEST_SIZE, &requestBytes) == CURLE_OK &&
           requestBytes > 0;
}

}  // namespace

namespace curl {

std::string startFailure() {
    return fetch::clientNotStarted(curl_easy_strerror(CURLE_FAILED_INIT));
}

void initialiseOnce() {
    static std::once_flag once;
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

std::string configure(CURL* handle, std::string_view address, bool multiplex, Transfer& transfer) {
    const FetchOptions& options = transfer.options;
    transfer.handle = handle;
    CurlOptions curlOptions(handle);
    curlOptions.set(CURLOPT_ERRORBUFFER, transfer.errorText);
    const std::string url(address);
    curlOptions.set(CURLOPT_URL, url.c_str());
    curlOptions.set(CURLOPT_USERAGENT,
                    options.userAgent.empty() ? kAgent : options.userAgent.c_str());
    if (!options.referer.empty()) curlOptions.set(CURLOPT_REFERER, options.referer.c_str());
    if (!options.cookieFile.empty())
        curlOptions.set(CURLOPT_COOKIEFILE, options.cookieFile.c_str());
    if (!options.proxy.empty()) curlOptions.set(CURLOPT_PROXY, options.proxy.c_str());
    curlOptions.set(CURLOPT_PROTOCOLS_STR, "http,https");
    curlOptions.set(CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
    curlOptions.set(CURLOPT_FOLLOWLOCATION, 1L);
    curlOptions.set(CURLOPT_MAXREDIRS, kMaxRedirects);
    curlOptions.set(CURLOPT_ACCEPT_ENCODING, "");
    curlOptions.set(CURLOPT_BUFFERSIZE, static_cast<long>(kPieceSize));
    curlOptions.set(CURLOPT_CONNECTTIMEOUT, options.connectTimeoutSeconds);
    curlOptions.set(CURLOPT_LOW_SPEED_LIMIT, 1L);
    curlOptions.set(CURLOPT_LOW_SPEED_TIME, options.stallSeconds);
    curlOptions.set(CURLOPT_NOSIGNAL, 1L);
    // A proxy's answer to CONNECT is not the page's response beginning.
    curlOptions.set(CURLOPT_SUPPRESS_CONNECT_HEADERS, 1L);
    curlOptions.set(CURLOPT_HEADERFUNCTION, &onHeader);
    curlOptions.set(CURLOPT_HEADERDATA, &transfer);
    curlOptions.set(CURLOPT_WRITEFUNCTION, &onBody);
    curlOptions.set(CURLOPT_WRITEDATA, &transfer);
    if (options.progress) {
        curlOptions.set(CURLOPT_NOPROGRESS, 0L);
        curlOptions.set(CURLOPT_XFERINFOFUNCTION, &onProgress);
        curlOptions.set(CURLOPT_XFERINFODATA, &transfer);
    }
    if (multiplex) {
        // HTTP/2 only where TLS offers it: waiting to learn that of a plain http:// server would
        // run its transfers one after the other.
        curlOptions.set(CURLOPT_HTTP_VERSION, static_cast<long>(CURL_HTTP_VERSION_2TLS));
        if (startsWithAsciiNoCase(address, "https:")) curlOptions.set(CURLOPT_PIPEWAIT, 1L);
    }
    return curlOptions.refusal();
}

void finish(CURL* handle, CURLcode code, Transfer& transfer) {
    FetchResult& result = transfer.result;
    if (result.opened) {
        curl_easy_getinfo(handle, CURLINFO_RESPONSE_CODE, &result.httpStatus);
        if (char* effective = nullptr;
            curl_easy_getinfo(handle, CURLINFO_EFFECTIVE_URL, &effective) == CURLE_OK && effective)
            result.finalAddress = withoutUserInfo(effective);
    }
    const char* contentType = nullptr;
    if (curl_easy_getinfo(handle, CURLINFO_CONTENT_TYPE, &contentType) == CURLE_OK &&
        contentType != nullptr) {
        result.contentType = contentType;
    }
    curl_easy_getinfo(handle, CURLINFO_TOTAL_TIME, &result.seconds);
    if (code == CURLE_OK) {
        result.opened = true;
        result.complete = true;
    } else if (transfer.stoppedBy != FetchProblem::None) {
        result.problem = transfer.stoppedBy;
        if (result.error.empty())
            result.error = fetch::ownReason(transfer.stoppedBy, transfer.options);
    } else if (headerLineTooLong(handle, code, transfer)) {
        result.problem = FetchProblem::MalformedAnswer;
        result.error = fetch::kHeaderLineTooLong;
    } else {
        result.problem = problemOf(code, handle);
        result.error =
            transfer.errorText[0] != '\0' ? transfer.errorText : curl_easy_strerror(code);
    }
}

}  // namespace curl

}  // namespace vantrel
