#pragma once

#include <string>
#include <vector>

// Downloads `address` and scans it; an unreachable page gives an empty list. The scan is
// vantrel::scanImageLinks (links/scan/ImageLinkScan.h), with the page's address as its base.
std::vector<std::string> ExtractImageLinks(const std::string& address);
