#pragma once

// The one scheduler of libcurl transfers: fetchPage, fetchPages and fetchPictures all run theirs
// through it, on one multi handle, on the calling thread.

#include <chrono>
#include <cstddef>
#include <functional>
#include <stop_token>
#include <string_view>
#include <vector>

#include "links/fetch/FetchPage.h"

namespace vantrel::curl {

// The longest a wait for the network lasts; a deadline or a stop request ends it sooner.
inline constexpr std::chrono::milliseconds kLongestWait{250};

// One transfer: its address and the options it is fetched with, both the caller's, to outlive
// the run. The options' stop token is not read: the pool's stop is.
struct PoolTransfer {
    std::string_view address;
    const FetchOptions* options = nullptr;
};

struct PoolSettings {
    std::size_t total = 4;    // transfers under way at once, at least one
    std::size_t perHost = 2;  // of those to one host name (fetch::hostOf), at least one
    // Transfers to one server share an HTTP/2 connection where TLS offers it, and no host gets
    // more than `perHost` connections.
    bool multiplex = false;
    std::stop_token stop;  // ends every transfer
};

// Runs every transfer as fetchPage describes one. Addresses that are not web addresses end
// first, at once (FetchProblem::NotWebAddress); the others start in input order as far as the
// limits allow, each time limit counted from the transfer's own start. A stop request ends the
// transfers under way (their results keep what arrived) and those not yet started, as
// FetchProblem::Cancelled, at once. `ended` is called on the calling thread once per transfer as
// it ends, with its index and its result, which it may move from. Whatever `ended` throws ends
// every transfer, each handle cleaned up, and passes out; nothing is thrown through libcurl.
// Throws nothing else but std::bad_alloc. Scheduling costs O(log hosts) per transfer.
void runTransfers(const std::vector<PoolTransfer>& transfers, const PoolSettings& settings,
                  const std::function<void(std::size_t index, FetchResult& result)>& ended);

}  // namespace vantrel::curl
