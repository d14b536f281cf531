#include "links/page/ExtractImageLinks.h"

#include "links/fetch/DownloadPage.h"
#include "links/scan/ImageLinkScan.h"

std::vector<std::string> ExtractImageLinks(const std::string& address) {
    std::string page;
    DownloadPage(address, page);
    return vantrel::scanImageLinks(address, page).toStrings();
}
