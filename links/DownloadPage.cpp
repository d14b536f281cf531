#include "GetLinks.h"

#include "FetchPage.h"

void DownloadPage(const std::string& address, std::string& page) {
    vantrel::FetchResult result = vantrel::FetchPage(address);
    if (result.opened) page = std::move(result.body);
}
