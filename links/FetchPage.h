#pragma once

#include <string>

namespace vantrel {

struct FetchOptions {
    long connectTimeoutSeconds = 30;
    // The transfer ends, keeping what arrived, when under 1 byte/s for this long.
    long stallSeconds = 30;
};

struct FetchResult {
    bool opened = false;    // a response began: `body` holds every body byte received
    bool complete = false;  // the whole body arrived
    std::string body;
    std::string error;  // why the fetch failed or stopped early; empty when complete
};

// Fetches an http or https address, following up to 10 redirects (http and https only), with
// certificates verified against the system's store and compressed bodies decoded. Proxies come
// from http_proxy, https_proxy and no_proxy.
FetchResult fetchPage(const std::string& address, const FetchOptions& options = {});

}  // namespace vantrel
