#pragma once

// One libcurl transfer as the fetch sets it up and reads it back, for the pool that runs them
// (CurlTransferPool.h).

#include <curl/curl.h>

#include <string>
#include <string_view>

#include "links/fetch/FetchPage.h"

namespace vantrel::curl {

// The state the callbacks of one transfer share; it must outlive the transfer's easy handle.
struct Transfer {
    Transfer(const FetchOptions& options, std::size_t index) : options(options), index(index) {}
    const FetchOptions& options;
    std::size_t index;       // of the address, for FetchOptions::bodyPieces
    CURL* handle = nullptr;  // set by configure()
    FetchResult result;
    long status = 0;
    bool sawLocation = false;
    std::size_t announced = 0;  // the body length the server announced, 0 for none
    // Set by a callback that stopped the transfer, or by the loop around it.
    FetchProblem stoppedBy = FetchProblem::None;
    char errorText[CURL_ERROR_SIZE] = {};
};

void initialiseOnce();

// Why no transfer could be set up, such as a libcurl that could not be loaded.
std::string startFailure();

// Sets up `handle` to fetch `address` into `transfer`; with `multiplex`, to share one HTTP/2
// connection with other transfers to its server where it can. Returns why libcurl refused an
// option, empty when it took them all.
std::string configure(CURL* handle, std::string_view address, bool multiplex, Transfer& transfer);

// Fills `transfer.result` from the handle of a transfer that ended with `code`.
void finish(CURL* handle, CURLcode code, Transfer& transfer);

}  // namespace vantrel::curl
