#include "links/PictureFetch.h"

#include <curl/curl.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <chrono>
#include <deque>
#include <list>
#include <map>
#include <memory>
#include <mutex>
#include <new>
#include <stop_token>
#include <string_view>

#include "links/AsciiText.h"
#include "links/FetchShared.h"
#include "links/UserInfo.h"

namespace vantrel {
namespace {

using Clock = std::chrono::steady_clock;
// The loop wakes at least this often to check the pictures' deadlines.
constexpr std::chrono::milliseconds kLongestWait{250};

struct Request {
    std::size_t index;
    bool foreign;  // with the foreign Referer
};

struct Transfer {
    Transfer(const FetchOptions& options, Request request) : options(options), request(request) {}
    const FetchOptions& options;
    Request request;
    std::string host;
    CURL* handle = nullptr;
    FetchResult result;
    long status = 0;
    bool sawLocation = false;
    FetchProblem stoppedBy = FetchProblem::None;
    Clock::time_point deadline = Clock::time_point::max();
    char errorText[CURL_ERROR_SIZE] = {};
};

// A response begins when the headers of one not followed elsewhere are complete.
std::size_t onHeader(char* data, std::size_t size, std::size_t count, void* user) {
    auto& transfer = *static_cast<Transfer*>(user);
    const std::string_view line(data, size * count);
    if (startsWithAsciiNoCase(line, "http/")) {
        const auto space = line.find(' ');
        transfer.status = 0;
        if (space != std::string_view::npos)
            std::from_chars(line.data() + space + 1, line.data() + line.size(), transfer.status);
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

// Returning less than it was given stops the transfer; nothing may be thrown into libcurl.
std::size_t onBody(char* data, std::size_t size, std::size_t count, void* user) {
    auto& transfer = *static_cast<Transfer*>(user);
    const std::size_t length = size * count;
    transfer.result.opened = true;
    std::size_t kept = 0;
    try {
        kept = fetch::appendWithin(transfer.result.body, {data, length}, transfer.options.maxBytes);
    } catch (const std::bad_alloc&) {
        transfer.stoppedBy = FetchProblem::OutOfMemory;
        return 0;
    }
    if (kept < length) {
        transfer.stoppedBy = FetchProblem::TooLarge;
        return 0;
    }
    return length;
}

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
    {CURLE_SSL_CONNECT_ERROR, FetchProblem::TlsFailed},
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

// scheme://host:port, letter case folded: the transfers that share a server's limit.
std::string hostOf(std::string_view address) {
    const std::size_t scheme = address.find("://");
    const std::size_t from = scheme == std::string_view::npos ? 0 : scheme + 3;
    const std::size_t end = std::min(address.find_first_of("/?#", from), address.size());
    std::string host(address.substr(0, end));
    for (char& c : host) c = lowerAscii(c);
    return host;
}

// The same stack as a page's fetch: agent, protocols, redirects, decoding, limits, and proxies
// and certificates as libcurl takes them from the system. Returns false when libcurl refused one.
bool configure(Transfer& transfer, const std::string& address, const std::string& referer) {
    CURL* h = transfer.handle;
    const FetchOptions& options = transfer.options;
    bool taken = true;
    auto set = [&](CURLoption option, auto value) {
        taken = taken && curl_easy_setopt(h, option, value) == CURLE_OK;
    };
    set(CURLOPT_ERRORBUFFER, transfer.errorText);
    set(CURLOPT_URL, address.c_str());
    set(CURLOPT_USERAGENT, fetch::kAgent);
    set(CURLOPT_PROTOCOLS_STR, "http,https");
    set(CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
    set(CURLOPT_FOLLOWLOCATION, 1L);
    set(CURLOPT_MAXREDIRS, fetch::kMaxRedirects);
    set(CURLOPT_ACCEPT_ENCODING, "");
    set(CURLOPT_BUFFERSIZE, static_cast<long>(fetch::kPieceSize));
    set(CURLOPT_CONNECTTIMEOUT, options.connectTimeoutSeconds);
    set(CURLOPT_LOW_SPEED_LIMIT, 1L);
    set(CURLOPT_LOW_SPEED_TIME, options.stallSeconds);
    set(CURLOPT_NOSIGNAL, 1L);
    set(CURLOPT_SUPPRESS_CONNECT_HEADERS, 1L);
    // Several pictures from one server share one connection where it speaks HTTP/2, which
    // only TLS can offer here: waiting to learn that of a plain http:// server would fetch
    // its pictures one after the other.
    set(CURLOPT_HTTP_VERSION, static_cast<long>(CURL_HTTP_VERSION_2TLS));
    if (startsWithAsciiNoCase(address, "https:")) set(CURLOPT_PIPEWAIT, 1L);
    if (!referer.empty()) set(CURLOPT_REFERER, referer.c_str());
    set(CURLOPT_HEADERFUNCTION, &onHeader);
    set(CURLOPT_HEADERDATA, &transfer);
    set(CURLOPT_WRITEFUNCTION, &onBody);
    set(CURLOPT_WRITEDATA, &transfer);
    set(CURLOPT_PRIVATE, &transfer);
    return taken;
}

void initialiseCurlOnce() {
    static std::once_flag once;
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

// Both answers of one picture while the other is still under way.
struct Pair {
    std::optional<FetchResult> plain, foreign;
};

std::optional<bool> hotlinkProtected(const FetchResult& plain, const FetchResult& foreign) {
    const bool plainShown =
        plain.opened && plain.httpStatus < 400 && plain.problem != FetchProblem::Cancelled;
    if (!plainShown || !foreign.opened || foreign.problem == FetchProblem::Cancelled)
        return std::nullopt;
    return foreign.httpStatus >= 400 || foreign.body != plain.body;
}

class PictureFetcher {
public:
    PictureFetcher(const std::vector<std::string>& addresses, const PictureFetchOptions& options,
                   const std::function<void(PictureOutcome&&)>& onPicture)
        : m_addresses(addresses),
          m_options(options),
          m_onPicture(onPicture),
          m_reported(addresses.size(), false) {}

    ~PictureFetcher() {
        for (auto& transfer : m_active) {
            curl_multi_remove_handle(m_multi, transfer->handle);
            curl_easy_cleanup(transfer->handle);
        }
        if (m_multi != nullptr) curl_multi_cleanup(m_multi);
    }
    PictureFetcher(const PictureFetcher&) = delete;
    PictureFetcher& operator=(const PictureFetcher&) = delete;

    void run() {
        const bool checked = !m_options.foreignReferer.empty();
        for (std::size_t i = 0; i < m_addresses.size(); ++i) {
            if (!fetch::isWebAddress(m_addresses[i])) {
                FetchResult refused;
                refused.problem = FetchProblem::NotWebAddress;
                refused.error = "only http:// and https:// addresses can be fetched";
                report(i, std::move(refused), std::nullopt);
                continue;
            }
            m_queue.push_back({i, false});
            if (checked) m_queue.push_back({i, true});
        }
        if (m_queue.empty()) return;
        initialiseCurlOnce();
        m_multi = curl_multi_init();
        if (m_multi == nullptr)
            return reportAllLeft(FetchProblem::Broken, "the HTTP client could not be started");
        curl_multi_setopt(m_multi, CURLMOPT_PIPELINING, CURLPIPE_MULTIPLEX);
        curl_multi_setopt(m_multi, CURLMOPT_MAX_HOST_CONNECTIONS,
                          static_cast<long>(m_options.transfersPerHost));
        const std::stop_token& stop = m_options.fetch.stop;
        const std::stop_callback wake(stop, [this] { curl_multi_wakeup(m_multi); });
        startWhatFits();
        while (!m_active.empty()) {
            if (stop.stop_requested()) return reportAllLeft(FetchProblem::Cancelled, "cancelled");
            int running = 0;
            if (curl_multi_perform(m_multi, &running) != CURLM_OK)
                return reportAllLeft(FetchProblem::Broken, "the HTTP client failed");
            int queued = 0;
            while (CURLMsg* message = curl_multi_info_read(m_multi, &queued)) {
                if (message->msg != CURLMSG_DONE) continue;
                void* user = nullptr;
                curl_easy_getinfo(message->easy_handle, CURLINFO_PRIVATE, &user);
                end(*static_cast<Transfer*>(user), message->data.result);
            }
            endOverdue();
            startWhatFits();
            if (m_active.empty()) break;
            curl_multi_poll(m_multi, nullptr, 0, static_cast<int>(waitMs()), nullptr);
        }
    }

private:
    int waitMs() const {
        auto wait = std::chrono::duration_cast<Clock::duration>(kLongestWait);
        const auto now = Clock::now();
        for (const auto& transfer : m_active)
            wait = std::min(wait, std::max(Clock::duration::zero(), transfer->deadline - now));
        return static_cast<int>(std::chrono::ceil<std::chrono::milliseconds>(wait).count());
    }

    // Starts queued requests in list order while their host and the whole have room.
    void startWhatFits() {
        for (auto it = m_queue.begin();
             it != m_queue.end() && m_active.size() < m_options.transfersInAll;) {
            const std::string host = hostOf(m_addresses[it->index]);
            if (m_perHost[host] >= m_options.transfersPerHost) {
                ++it;
                continue;
            }
            const Request request = *it;
            it = m_queue.erase(it);
            start(request, host);
        }
    }

    void start(Request request, const std::string& host) {
        auto transfer = std::make_unique<Transfer>(m_options.fetch, request);
        transfer->host = host;
        transfer->handle = curl_easy_init();
        if (transfer->handle == nullptr) {
            FetchResult failed;
            failed.problem = FetchProblem::Broken;
            failed.error = "the HTTP client could not be started";
            return arrived(request, std::move(failed));
        }
        const std::string& referer = request.foreign ? m_options.foreignReferer : std::string();
        if (!configure(*transfer, m_addresses[request.index], referer) ||
            curl_multi_add_handle(m_multi, transfer->handle) != CURLM_OK) {
            curl_easy_cleanup(transfer->handle);
            FetchResult failed;
            failed.problem = FetchProblem::Broken;
            failed.error = "the HTTP client refused an option";
            return arrived(request, std::move(failed));
        }
        if (const auto deadline = fetch::deadlineOf(m_options.fetch);
            deadline != Clock::time_point::max())
            transfer->deadline = deadline;
        ++m_perHost[host];
        m_active.push_back(std::move(transfer));
    }

    void endOverdue() {
        const auto now = Clock::now();
        std::vector<Transfer*> overdue;
        for (const auto& transfer : m_active) {
            if (now >= transfer->deadline) overdue.push_back(transfer.get());
        }
        for (Transfer* transfer : overdue) {
            transfer->stoppedBy = FetchProblem::TimeLimit;
            end(*transfer, CURLE_ABORTED_BY_CALLBACK);
        }
    }

    // Collects how the transfer ended, frees it, and reports its picture if that was the last
    // answer it waited for.
    void end(Transfer& transfer, CURLcode code) {
        CURL* handle = transfer.handle;
        curl_multi_remove_handle(m_multi, handle);
        FetchResult& result = transfer.result;
        if (result.opened) {
            curl_easy_getinfo(handle, CURLINFO_RESPONSE_CODE, &result.httpStatus);
            if (char* effective = nullptr;
                curl_easy_getinfo(handle, CURLINFO_EFFECTIVE_URL, &effective) == CURLE_OK &&
                effective != nullptr)
                result.finalAddress = withoutUserInfo(effective);
        }
        if (const char* type = nullptr;
            curl_easy_getinfo(handle, CURLINFO_CONTENT_TYPE, &type) == CURLE_OK && type != nullptr)
            result.contentType = type;
        if (code == CURLE_OK) {
            result.opened = true;
            result.complete = true;
        } else if (transfer.stoppedBy != FetchProblem::None) {
            result.problem = transfer.stoppedBy;
            result.error = fetch::ownReason(transfer.stoppedBy, transfer.options);
        } else {
            result.problem = problemOf(code, handle);
            result.error =
                transfer.errorText[0] != '\0' ? transfer.errorText : curl_easy_strerror(code);
        }
        curl_easy_cleanup(handle);
        --m_perHost[transfer.host];
        const Request request = transfer.request;
        FetchResult kept = std::move(result);
        m_active.remove_if([&](const auto& active) { return active.get() == &transfer; });
        arrived(request, std::move(kept));
    }

    void arrived(Request request, FetchResult result) {
        if (m_options.foreignReferer.empty()) return report(request.index, std::move(result), {});
        Pair& pair = m_pairs[request.index];
        (request.foreign ? pair.foreign : pair.plain) = std::move(result);
        if (!pair.plain || !pair.foreign) return;
        const std::optional<bool> hotlink = hotlinkProtected(*pair.plain, *pair.foreign);
        FetchResult plain = std::move(*pair.plain);
        m_pairs.erase(request.index);
        report(request.index, std::move(plain), hotlink);
    }

    void report(std::size_t index, FetchResult result, std::optional<bool> hotlink) {
        m_reported[index] = true;
        PictureOutcome outcome;
        outcome.index = index;
        outcome.header = readPictureHeader(result.body);
        outcome.fetch = std::move(result);
        outcome.hotlinkProtected = hotlink;
        m_onPicture(std::move(outcome));
    }

    void reportAllLeft(FetchProblem problem, const std::string& why) {
        for (auto& transfer : m_active) {
            curl_multi_remove_handle(m_multi, transfer->handle);
            curl_easy_cleanup(transfer->handle);
        }
        m_active.clear();
        m_queue.clear();
        m_pairs.clear();
        for (std::size_t i = 0; i < m_reported.size(); ++i) {
            if (m_reported[i]) continue;
            FetchResult stopped;
            stopped.problem = problem;
            stopped.error = why;
            report(i, std::move(stopped), std::nullopt);
        }
    }

    const std::vector<std::string>& m_addresses;
    const PictureFetchOptions& m_options;
    const std::function<void(PictureOutcome&&)>& m_onPicture;
    std::vector<bool> m_reported;
    CURLM* m_multi = nullptr;
    std::deque<Request> m_queue;
    std::list<std::unique_ptr<Transfer>> m_active;
    std::map<std::string, std::size_t> m_perHost;
    std::map<std::size_t, Pair> m_pairs;
};

}  // namespace

void fetchPictures(const std::vector<std::string>& addresses, const PictureFetchOptions& options,
                   const std::function<void(PictureOutcome&&)>& onPicture) {
    PictureFetcher fetcher(addresses, options, onPicture);
    fetcher.run();
}

}  // namespace vantrel
