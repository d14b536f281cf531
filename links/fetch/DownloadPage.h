#pragma once

#include <string>

// Fetches `address` (http or https). When the address cannot be opened `page` is left as the
// caller passed it; once a response has begun `page` becomes every body byte received, also
// when the transfer breaks part-way, up to fetchPage's default limits (512 MiB decoded). Reports
// nothing; see FetchPage.h for the reason of a failure.
void DownloadPage(const std::string& address, std::string& page);
