#include "links/fetch/DownloadPage.h"

#include <utility>

#include "links/fetch/FetchPage.h"

void DownloadPage(const std::string& address, std::string& page) {
    vantrel::FetchResult result = vantrel::fetchPage(address);
    if (result.opened) page = std::move(result.body);
}
