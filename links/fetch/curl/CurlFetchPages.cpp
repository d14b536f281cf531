// Many pages at once on one libcurl multi handle, on the calling thread.
#include <curl/curl.h>

#include <algorithm>
#include <chrono>
#include <deque>
#include <list>
#include <map>
#include <memory>
#include <stop_token>
#include <utility>

#include "links/fetch/curl/CurlTransfer.h"
#include "links/fetch/FetchPages.h"
#include "links/fetch/TransportCommon.h"

namespace vantrel {
namespace {

using Clock = std::chrono::steady_clock;
// curl_multi_poll returns at least this often to let the loop check the deadlines.
constexpr std::chrono::milliseconds kLongestWait{1000};

// One fetch under way; leaves the multi handle when it goes, on every path.
struct Running {
    Running(CURLM* multi, std::size_t index, std::string host, const FetchOptions& options)
        : multi(multi),
          index(index),
          host(std::move(host)),
          transfer(options),
          deadline(fetch::deadlineOf(options)) {}
    ~Running() {
        if (easy == nullptr) return;
        curl_multi_remove_handle(multi, easy);
        curl_easy_cleanup(easy);
    }
    Running(const Running&) = delete;
    Running& operator=(const Running&) = delete;

    CURLM* multi;
    std::size_t index;
    std::string host;
    curl::Transfer transfer;
    Clock::time_point deadline;
    CURL* easy = nullptr;
};

class Fetches {
public:
    Fetches(const std::vector<std::string>& addresses, const FetchOptions& options,
            const ParallelLimits& limits,
            const std::function<void(std::size_t, FetchResult&)>& done, CURLM* multi)
        : m_addresses(addresses),
          m_options(options),
          m_done(done),
          m_multi(multi),
          m_total(std::max<std::size_t>(limits.total, 1)),
          m_perHost(std::max<std::size_t>(limits.perHost, 1)) {
        for (std::size_t i = 0; i < addresses.size(); ++i) m_waiting.push_back(i);
    }

    void run() {
        const std::stop_callback wake(m_options.stop, [this] { curl_multi_wakeup(m_multi); });
        while (!m_waiting.empty() || !m_running.empty()) {
            startWhatFits();
            if (m_running.empty()) continue;
            int active = 0;
            const bool performed = curl_multi_perform(m_multi, &active) == CURLM_OK;
            bool ended = false;
            int queued = 0;
            while (CURLMsg* message = curl_multi_info_read(m_multi, &queued)) {
                if (message->msg != CURLMSG_DONE) continue;
                end(runningOf(message->easy_handle), message->data.result);
                ended = true;
            }
            if (!performed) {
                endAll(FetchProblem::None, CURLE_FAILED_INIT);
                continue;
            }
            if (m_options.stop.stop_requested()) {
                endAll(FetchProblem::Cancelled, CURLE_ABORTED_BY_CALLBACK);
                for (const std::size_t index : std::exchange(m_waiting, {})) {
                    FetchResult result;
                    result.problem = FetchProblem::Cancelled;
                    result.error = fetch::ownReason(FetchProblem::Cancelled, m_options);
                    m_done(index, result);
                }
                return;
            }
            const auto now = Clock::now();
            auto nearest = now + kLongestWait;
            for (auto it = m_running.begin(); it != m_running.end();) {
                Running& running = *it++;
                if (now >= running.deadline) {
                    running.transfer.stoppedBy = FetchProblem::TimeLimit;
                    end(running, CURLE_ABORTED_BY_CALLBACK);
                    ended = true;
                } else {
                    nearest = std::min(nearest, running.deadline);
                }
            }
            // A fetch that ended leaves room for the next one at once.
            if (ended) continue;
            const auto waitMs = std::chrono::ceil<std::chrono::milliseconds>(nearest - now).count();
            curl_multi_poll(m_multi, nullptr, 0, static_cast<int>(waitMs), nullptr);
        }
    }

private:
    void startWhatFits() {
        for (auto it = m_waiting.begin(); it != m_waiting.end() && m_running.size() < m_total;) {
            const std::size_t index = *it;
            const std::string& address = m_addresses[index];
            if (!fetch::isWebAddress(address)) {
                it = m_waiting.erase(it);
                FetchResult result = fetchPage(address, m_options);  // refused at once
                m_done(index, result);
                continue;
            }
            std::string host = fetch::hostOf(address);
            if (m_perHostCount[host] >= m_perHost) {
                ++it;
                continue;
            }
            it = m_waiting.erase(it);
            start(index, std::move(host));
        }
    }

    void start(std::size_t index, std::string host) {
        Running& running = m_running.emplace_back(m_multi, index, host, m_options);
        running.easy = curl_easy_init();
        std::string refusal = curl::startFailure();
        if (running.easy != nullptr)
            refusal = curl::configure(running.easy, m_addresses[index], running.transfer);
        if (refusal.empty()) {
            curl_easy_setopt(running.easy, CURLOPT_PRIVATE, static_cast<void*>(&running));
            if (curl_multi_add_handle(m_multi, running.easy) == CURLM_OK) {
                ++m_perHostCount[running.host];
                return;
            }
            refusal = "the HTTP client could not take another transfer";
        }
        FetchResult result;
        result.problem = FetchProblem::Broken;
        result.error = refusal;
        m_running.pop_back();
        m_done(index, result);
    }

    Running& runningOf(CURL* easy) {
        char* running = nullptr;
        curl_easy_getinfo(easy, CURLINFO_PRIVATE, &running);
        return *reinterpret_cast<Running*>(running);
    }

    // Reads back `running`, forgets it, then tells the caller: what the caller throws finds
    // every handle in order.
    void end(Running& running, CURLcode code) {
        curl_multi_remove_handle(m_multi, running.easy);
        curl::finish(running.easy, code, running.transfer);
        const std::size_t index = running.index;
        FetchResult result = std::move(running.transfer.result);
        --m_perHostCount[running.host];
        m_running.remove_if([&](const Running& r) { return &r == &running; });
        m_done(index, result);
    }

    void endAll(FetchProblem problem, CURLcode code) {
        while (!m_running.empty()) {
            Running& running = m_running.front();
            if (problem != FetchProblem::None) running.transfer.stoppedBy = problem;
            end(running, code);
        }
    }

    const std::vector<std::string>& m_addresses;
    const FetchOptions& m_options;
    const std::function<void(std::size_t, FetchResult&)>& m_done;
    CURLM* m_multi;
    std::size_t m_total, m_perHost;
    std::deque<std::size_t> m_waiting;
    std::list<Running> m_running;
    std::map<std::string, std::size_t> m_perHostCount;
};

}  // namespace

void fetchPages(const std::vector<std::string>& addresses, const FetchOptions& options,
                const ParallelLimits& limits,
                const std::function<void(std::size_t index, FetchResult& result)>& done) {
    curl::initialiseOnce();
    const std::unique_ptr<CURLM, decltype(&curl_multi_cleanup)> multi(curl_multi_init(),
                                                                      &curl_multi_cleanup);
    if (!multi) {
        for (std::size_t i = 0; i < addresses.size(); ++i) {
            FetchResult result;
            result.problem = FetchProblem::Broken;
            result.error = curl::startFailure();
            done(i, result);
        }
        return;
    }
    Fetches(addresses, options, limits, done, multi.get()).run();
}

}  // namespace vantrel
