#include "links/fetch/curl/CurlTransferPool.h"

#include <curl/curl.h>

#include <algorithm>
#include <cstdint>
#include <iterator>
#include <list>
#include <queue>
#include <string>
#include <unordered_map>
#include <utility>

#include "links/fetch/TransportCommon.h"
#include "links/fetch/curl/CurlTransfer.h"

namespace vantrel::curl {
namespace {

using Clock = std::chrono::steady_clock;
constexpr std::size_t kNone = SIZE_MAX;

struct Running;
using RunningList = std::list<Running>;

// One transfer under way; leaves the multi handle when it goes, on every path.
struct Running {
    Running(CURLM* multi, std::size_t index, const FetchOptions& options)
        : multi(multi),
          index(index),
          transfer(options, index),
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
    Transfer transfer;
    Clock::time_point deadline;
    CURL* easy = nullptr;
    RunningList::iterator self;
};

// The transfers of one host not yet started, chained in input order through
// Pool::m_nextOfHost, and how many of its transfers are under way.
struct Host {
    std::size_t first = kNone, last = kNone;
    std::size_t running = 0;
    bool ready = false;  // among Pool::m_ready: it has a transfer waiting and room for it
};

class Pool {
public:
    Pool(const std::vector<PoolTransfer>& transfers, const PoolSettings& settings,
         const std::function<void(std::size_t, FetchResult&)>& ended)
        : m_transfers(transfers),
          m_ended(ended),
          m_stop(settings.stop),
          m_total(std::max<std::size_t>(settings.total, 1)),
          m_perHost(std::max<std::size_t>(settings.perHost, 1)),
          m_multiplex(settings.multiplex),
          m_hostOf(transfers.size(), kNone),
          m_nextOfHost(transfers.size(), kNone) {}

    ~Pool() {
        m_running.clear();  // every easy handle leaves the multi handle before it goes
        if (m_multi != nullptr) curl_multi_cleanup(m_multi);
    }
    Pool(const Pool&) = delete;
    Pool& operator=(const Pool&) = delete;

    void run() {
        queueWebAddresses();
        refuseTheRest();
        if (m_waiting == 0) return;
        initialiseOnce();
        m_multi = curl_multi_init();
        if (m_multi == nullptr) return endWaiting(FetchProblem::Broken, startFailure());
        if (m_multiplex) {
            curl_multi_setopt(m_multi, CURLMOPT_PIPELINING, CURLPIPE_MULTIPLEX);
            curl_multi_setopt(m_multi, CURLMOPT_MAX_HOST_CONNECTIONS, static_cast<long>(m_perHost));
        }
        const std::stop_callback wake(m_stop, [this] { curl_multi_wakeup(m_multi); });
        while (m_waiting > 0 || !m_running.empty()) {
            if (m_stop.stop_requested()) {
                endRunning(FetchProblem::Cancelled, CURLE_ABORTED_BY_CALLBACK);
                return endWaiting(FetchProblem::Cancelled,
                                  fetch::ownReason(FetchProblem::Cancelled, {}));
            }
            startWhatFits();
            if (m_running.empty()) continue;
            // A transfer that ended leaves room for the next one at once.
            if (!performAndEnd()) waitForNetwork();
        }
    }

private:
    // Chains every web address to its host, and makes each host ready to start its first.
    void queueWebAddresses() {
        std::unordered_map<std::string, std::size_t> hostIds;
        for (std::size_t i = 0; i < m_transfers.size(); ++i) {
            const std::string_view address = m_transfers[i].address;
            if (!fetch::isWebAddress(address)) continue;
            const auto [it, added] = hostIds.try_emplace(fetch::hostOf(address), m_hosts.size());
            if (added) m_hosts.emplace_back();
            Host& host = m_hosts[it->second];
            m_hostOf[i] = it->second;
            (host.last == kNone ? host.first : m_nextOfHost[host.last]) = i;
            host.last = i;
            ++m_waiting;
        }
        for (Host& host : m_hosts) readyIfRoom(host);
    }

    void refuseTheRest() {
        for (std::size_t i = 0; i < m_transfers.size(); ++i) {
            if (m_hostOf[i] != kNone) continue;
            FetchResult result = fetch::failure(FetchProblem::NotWebAddress, fetch::kNotWebAddress);
            m_ended(i, result);
        }
    }

    // Each start takes the transfer first in input order among the hosts with room, the least of
    // the ready hosts' first ones: never a walk over the waiting list.
    void startWhatFits() {
        while (m_running.size() < m_total && !m_ready.empty()) {
            const std::size_t index = m_ready.top();
            m_ready.pop();
            Host& host = m_hosts[m_hostOf[index]];
            host.ready = false;
            host.first = m_nextOfHost[index];
            if (host.first == kNone) host.last = kNone;
            --m_waiting;
            start(index, host);
        }
    }

    void start(std::size_t index, Host& host) {
        const PoolTransfer& request = m_transfers[index];
        Running& running = m_running.emplace_back(m_multi, index, *request.options);
        running.self = std::prev(m_running.end());
        running.easy = curl_easy_init();
        std::string refusal = startFailure();
        if (running.easy != nullptr)
            refusal = configure(running.easy, request.address, m_multiplex, running.transfer);
        if (refusal.empty()) {
            curl_easy_setopt(running.easy, CURLOPT_PRIVATE, static_cast<void*>(&running));
            if (curl_multi_add_handle(m_multi, running.easy) == CURLM_OK) {
                ++host.running;
                readyIfRoom(host);
                return;
            }
            refusal = fetch::kNoRoomForTransfer;
        }
        m_running.pop_back();
        readyIfRoom(host);
        FetchResult result = fetch::failure(FetchProblem::Broken, std::move(refusal));
        m_ended(index, result);
    }

    // Puts `host` among the ready ones when it has become one; called at each change of its
    // count or its queue.
    void readyIfRoom(Host& host) {
        if (host.ready || host.first == kNone || host.running >= m_perHost) return;
        host.ready = true;
        m_ready.push(host.first);
    }

    // Moves every transfer on, and ends those libcurl finished and those past their time
    // limit. Returns whether any ended.
    bool performAndEnd() {
        int active = 0;
        const bool performed = curl_multi_perform(m_multi, &active) == CURLM_OK;
        bool endedAny = false;
        int queued = 0;
        while (CURLMsg* message = curl_multi_info_read(m_multi, &queued)) {
            if (message->msg != CURLMSG_DONE) continue;
            end(runningOf(message->easy_handle), message->data.result);
            endedAny = true;
        }
        if (!performed) {
            endRunning(FetchProblem::None, CURLE_FAILED_INIT);
            return true;
        }
        const auto now = Clock::now();
        for (auto it = m_running.begin(); it != m_running.end();) {
            Running& running = *it++;
            if (now < running.deadline) continue;
            running.transfer.stoppedBy = FetchProblem::TimeLimit;
            end(running, CURLE_ABORTED_BY_CALLBACK);
            endedAny = true;
        }
        return endedAny;
    }

    // Until the network has news, the nearest time limit passes or a stop is requested.
    void waitForNetwork() {
        const auto now = Clock::now();
        auto wakeAt = now + kLongestWait;
        for (const Running& running : m_running) wakeAt = std::min(wakeAt, running.deadline);
        const auto waitMs = std::chrono::ceil<std::chrono::milliseconds>(wakeAt - now).count();
        curl_multi_poll(m_multi, nullptr, 0, static_cast<int>(std::max<long long>(waitMs, 0)),
                        nullptr);
    }

    static Running& runningOf(CURL* easy) {
        char* running = nullptr;
        curl_easy_getinfo(easy, CURLINFO_PRIVATE, &running);
        return *reinterpret_cast<Running*>(running);
    }

    // Reads back `running`, forgets it, then tells the caller: what the caller throws finds
    // every handle in order.
    void end(Running& running, CURLcode code) {
        curl_multi_remove_handle(m_multi, running.easy);
        finish(running.easy, code, running.transfer);
        const std::size_t index = running.index;
        FetchResult result = std::move(running.transfer.result);
        Host& host = m_hosts[m_hostOf[index]];
        --host.running;
        readyIfRoom(host);
        m_running.erase(running.self);
        m_ended(index, result);
    }

    // With `problem` None, each transfer ends as `code` says.
    void endRunning(FetchProblem problem, CURLcode code) {
        while (!m_running.empty()) {
            Running& running = m_running.front();
            if (problem != FetchProblem::None) running.transfer.stoppedBy = problem;
            end(running, code);
        }
    }

    // Every transfer not yet started, in input order.
    void endWaiting(FetchProblem problem, const std::string& why) {
        std::vector<std::size_t> unstarted;
        unstarted.reserve(m_waiting);
        for (Host& host : m_hosts) {
            for (std::size_t i = host.first; i != kNone; i = m_nextOfHost[i])
                unstarted.push_back(i);
            host = {};
        }
        m_ready = {};
        m_waiting = 0;
        std::sort(unstarted.begin(), unstarted.end());
        for (const std::size_t index : unstarted) {
            FetchResult result = fetch::failure(problem, why);
            m_ended(index, result);
        }
    }

    const std::vector<PoolTransfer>& m_transfers;
    const std::function<void(std::size_t, FetchResult&)>& m_ended;
    std::stop_token m_stop;
    std::size_t m_total, m_perHost;
    bool m_multiplex;
    std::vector<std::size_t> m_hostOf;      // per transfer: its host, kNone when refused
    std::vector<std::size_t> m_nextOfHost;  // per transfer: the next of its host waiting
    std::vector<Host> m_hosts;
    // The first waiting transfer of each host with room, least first: the next to start.
    std::priority_queue<std::size_t, std::vector<std::size_t>, std::greater<>> m_ready;
    std::size_t m_waiting = 0;
    CURLM* m_multi = nullptr;
    RunningList m_running;
};

}  // namespace

void runTransfers(const std::vector<PoolTransfer>& transfers, const PoolSettings& settings,
                  const std::function<void(std::size_t index, FetchResult& result)>& ended) {
    Pool(transfers, settings, ended).run();
}

}  // namespace vantrel::curl
