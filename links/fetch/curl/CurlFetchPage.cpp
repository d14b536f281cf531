// fetchPage over libcurl: one transfer, driven by a multi handle of its own.
#include "links/fetch/FetchPage.h"

#include <curl/curl.h>

#include <algorithm>
#include <chrono>
#include <memory>
#include <stop_token>
#include <string>

#include "links/fetch/TransportCommon.h"
#include "links/fetch/curl/CurlTransfer.h"

namespace vantrel {
namespace {

using Clock = std::chrono::steady_clock;
using curl::Transfer;
// curl_multi_poll returns at least this often to let the loop check its deadline.
constexpr std::chrono::milliseconds kLongestWait{1000};

// Drives the transfer until it ends, a stop is requested or the time limit passes. The multi
// interface lets a stop request wake the wait at once instead of at libcurl's next timeout.
CURLcode run(CURLM* multi, Transfer& transfer) {
    const FetchOptions& options = transfer.options;
    const auto deadline = fetch::deadlineOf(options);
    const std::stop_callback wake(options.stop, [multi] { curl_multi_wakeup(multi); });
    for (;;) {
        int running = 0;
        if (curl_multi_perform(multi, &running) != CURLM_OK) return CURLE_FAILED_INIT;
        if (running == 0) break;
        if (options.stop.stop_requested()) {
            transfer.stoppedBy = FetchProblem::Cancelled;
            return CURLE_ABORTED_BY_CALLBACK;
        }
        const auto now = Clock::now();
        if (now >= deadline) {
            transfer.stoppedBy = FetchProblem::TimeLimit;
            return CURLE_ABORTED_BY_CALLBACK;
        }
        const auto wait = std::min<Clock::duration>(kLongestWait, deadline - now);
        const auto waitMs = std::chrono::ceil<std::chrono::milliseconds>(wait).count();
        curl_multi_poll(multi, nullptr, 0, static_cast<int>(waitMs), nullptr);
    }
    int queued = 0;
    while (CURLMsg* message = curl_multi_info_read(multi, &queued)) {
        if (message->msg == CURLMSG_DONE) return message->data.result;
    }
    return CURLE_FAILED_INIT;
}

}  // namespace

FetchResult fetchPage(const std::string& address, const FetchOptions& options) {
    Transfer transfer(options);
    if (!fetch::isWebAddress(address)) {
        transfer.result.problem = FetchProblem::NotWebAddress;
        transfer.result.error = "only http:// and https:// addresses can be fetched";
        return transfer.result;
    }
    curl::initialiseOnce();
    const std::unique_ptr<CURL, decltype(&curl_easy_cleanup)> easy(curl_easy_init(),
                                                                   &curl_easy_cleanup);
    const std::unique_ptr<CURLM, decltype(&curl_multi_cleanup)> multi(curl_multi_init(),
                                                                      &curl_multi_cleanup);
    if (!easy || !multi) {
        transfer.result.problem = FetchProblem::Broken;
        transfer.result.error = curl::startFailure();
        return transfer.result;
    }
    CURL* handle = easy.get();
    const std::string refusal = curl::configure(handle, address, transfer);
    if (!refusal.empty()) {
        transfer.result.problem = FetchProblem::Broken;
        transfer.result.error = refusal;
        return transfer.result;
    }
    curl_multi_add_handle(multi.get(), handle);
    const CURLcode code = run(multi.get(), transfer);
    curl_multi_remove_handle(multi.get(), handle);
    curl::finish(handle, code, transfer);
    return std::move(transfer.result);
}

}  // namespace vantrel
