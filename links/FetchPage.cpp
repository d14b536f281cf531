#include "links/FetchPage.h"

#include <curl/curl.h>

#include <charconv>
#include <memory>
#include <mutex>
#include <string_view>

#include "links/GetLinks.h"

namespace vantrel {
namespace {

constexpr long kPieceSize = 32768;
constexpr long kMaxRedirects = 10;
constexpr const char* kAgent = "Internet Explorer 6.0";

struct Transfer {
    FetchResult result;
    long status = 0;
    bool sawLocation = false;
};

bool startsWithAsciiNoCase(std::string_view text, std::string_view prefix) {
    if (text.size() < prefix.size()) return false;
    for (std::size_t i = 0; i < prefix.size(); ++i) {
        char c = text[i];
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c + 0x20);
        if (c != prefix[i]) return false;
    }
    return true;
}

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
    } else if (startsWithAsciiNoCase(line, "location:")) {
        transfer.sawLocation = true;
    } else if (line == "\r\n" || line == "\n") {
        const bool interim = transfer.status >= 100 && transfer.status < 200;
        const bool redirect =
            transfer.status >= 300 && transfer.status < 400 && transfer.sawLocation;
        if (!interim && !redirect) transfer.result.opened = true;
    }
    return size * count;
}

std::size_t onBody(char* data, std::size_t size, std::size_t count, void* user) {
    auto& transfer = *static_cast<Transfer*>(user);
    transfer.result.opened = true;
    transfer.result.body.append(data, size * count);
    return size * count;
}

bool isWebAddress(const std::string& address) {
    return startsWithAsciiNoCase(address, "http://") || startsWithAsciiNoCase(address, "https://");
}

void initialiseCurlOnce() {
    static std::once_flag once;
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

}  // namespace

FetchResult fetchPage(const std::string& address, const FetchOptions& options) {
    Transfer transfer;
    if (!isWebAddress(address)) {
        transfer.result.error = "only http:// and https:// addresses can be fetched";
        return transfer.result;
    }
    initialiseCurlOnce();
    const std::unique_ptr<CURL, decltype(&curl_easy_cleanup)> curl(curl_easy_init(),
                                                                   &curl_easy_cleanup);
    if (!curl) {
        transfer.result.error = "the HTTP client could not be started";
        return transfer.result;
    }
    CURL* handle = curl.get();
    char errorText[CURL_ERROR_SIZE] = {};
    curl_easy_setopt(handle, CURLOPT_ERRORBUFFER, errorText);
    curl_easy_setopt(handle, CURLOPT_URL, address.c_str());
    curl_easy_setopt(handle, CURLOPT_USERAGENT, kAgent);
    curl_easy_setopt(handle, CURLOPT_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(handle, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(handle, CURLOPT_FOLLOWLOCATION, 1L);
    curl_easy_setopt(handle, CURLOPT_MAXREDIRS, kMaxRedirects);
    curl_easy_setopt(handle, CURLOPT_ACCEPT_ENCODING, "");
    curl_easy_setopt(handle, CURLOPT_BUFFERSIZE, kPieceSize);
    curl_easy_setopt(handle, CURLOPT_CONNECTTIMEOUT, options.connectTimeoutSeconds);
    curl_easy_setopt(handle, CURLOPT_LOW_SPEED_LIMIT, 1L);
    curl_easy_setopt(handle, CURLOPT_LOW_SPEED_TIME, options.stallSeconds);
    curl_easy_setopt(handle, CURLOPT_NOSIGNAL, 1L);
    // A proxy's answer to CONNECT is not the page's response beginning.
    curl_easy_setopt(handle, CURLOPT_SUPPRESS_CONNECT_HEADERS, 1L);
    curl_easy_setopt(handle, CURLOPT_HEADERFUNCTION, &onHeader);
    curl_easy_setopt(handle, CURLOPT_HEADERDATA, &transfer);
    curl_easy_setopt(handle, CURLOPT_WRITEFUNCTION, &onBody);
    curl_easy_setopt(handle, CURLOPT_WRITEDATA, &transfer);

    const CURLcode code = curl_easy_perform(handle);
    if (code == CURLE_OK) {
        transfer.result.opened = true;
        transfer.result.complete = true;
    } else {
        transfer.result.error = errorText[0] != '\0' ? errorText : curl_easy_strerror(code);
    }
    return transfer.result;
}

}  // namespace vantrel

void DownloadPage(const std::string& address, std::string& page) {
    vantrel::FetchResult result = vantrel::fetchPage(address);
    if (result.opened) page = std::move(result.body);
}
