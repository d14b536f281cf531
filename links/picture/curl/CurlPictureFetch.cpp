#include "links/picture/PictureFetch.h"

#include <curl/curl.h>

#include <algorithm>
#include <chrono>
#include <deque>
#include <list>
#include <map>
#include <memory>
#include <new>
#include <stop_token>
#include <string_view>

#include "links/base/AsciiText.h"
#include "links/fetch/curl/CurlTransfer.h"
#include "links/fetch/TransportCommon.h"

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
    Transfer(const FetchOptions& options, Request request) : curl(options), request(request) {}
    curl::Transfer curl;  // what the shared callbacks fill
    Request request;
    std::string host;
    CURL* handle = nullptr;
    Clock::time_point deadline = Clock::time_point::max();
};

// A page's transfer, and several pictures from one server over one connection where it speaks
// HTTP/2, which only TLS can offer here: waiting to learn that of a plain http:// server would
// fetch its pictures one after the other. Returns false when libcurl refused an option.
bool configure(Transfer& transfer, const std::string& address) {
    CURL* h = transfer.handle;
    if (!curl::configure(h, address, transfer.curl).empty()) return false;
    bool taken = curl_easy_setopt(h, CURLOPT_NOPROGRESS, 1L) == CURLE_OK;
    taken = taken && curl_easy_setopt(h, CURLOPT_HTTP_VERSION,
                                      static_cast<long>(CURL_HTTP_VERSION_2TLS)) == CURLE_OK;
    if (startsWithAsciiNoCase(address, "https:"))
        taken = taken && curl_easy_setopt(h, CURLOPT_PIPEWAIT, 1L) == CURLE_OK;
    return taken && curl_easy_setopt(h, CURLOPT_PRIVATE, &transfer) == CURLE_OK;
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
          m_reported(addresses.size(), false),
          m_plain(options.fetch),
          m_foreign(options.fetch) {
        // A picture as a visitor typing its address gets it, then as the forum's page would.
        m_plain.referer.clear();
        m_foreign.referer = options.foreignReferer;
        m_plain.progress = m_foreign.progress = nullptr;
    }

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
        curl::initialiseOnce();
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
            const std::string host = fetch::hostOf(m_addresses[it->index]);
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
        auto transfer = std::make_unique<Transfer>(request.foreign ? m_foreign : m_plain, request);
        transfer->host = host;
        transfer->handle = curl_easy_init();
        if (transfer->handle == nullptr) {
            FetchResult failed;
            failed.problem = FetchProblem::Broken;
            failed.error = "the HTTP client could not be started";
            return arrived(request, std::move(failed));
        }
        if (!configure(*transfer, m_addresses[request.index]) ||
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
            transfer->curl.stoppedBy = FetchProblem::TimeLimit;
            end(*transfer, CURLE_ABORTED_BY_CALLBACK);
        }
    }

    // Collects how the transfer ended, frees it, and reports its picture if that was the last
    // answer it waited for.
    void end(Transfer& transfer, CURLcode code) {
        CURL* handle = transfer.handle;
        curl_multi_remove_handle(m_multi, handle);
        curl::finish(handle, code, transfer.curl);
        FetchResult& result = transfer.curl.result;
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
    FetchOptions m_plain, m_foreign;
};

}  // namespace

void fetchPictures(const std::vector<std::string>& addresses, const PictureFetchOptions& options,
                   const std::function<void(PictureOutcome&&)>& onPicture) {
    PictureFetcher fetcher(addresses, options, onPicture);
    fetcher.run();
}

}  // namespace vantrel
