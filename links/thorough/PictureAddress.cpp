#include "links/thorough/PictureAddress.h"

#include <algorithm>

#include "links/base/AsciiText.h"

namespace vantrel {
namespace {

constexpr std::string_view kPictureSuffixes[] = {".jpg", ".jpeg", ".png", ".gif",
                                                 ".bmp", ".webp", ".avif"};

// Found anywhere in the address, ignoring case. Kept short: each is a name sites give icons and
// counters, not a word that picture addresses happen to hold.
constexpr std::string_view kIconWords[] = {
    "favicon",       "apple-touch-icon", "spacer.",  "blank.gif", "transparent.gif", "pixel.gif",
    "/1x1.",         "/smilies/",        "/smiley/", "/emoji/",   "/emoticons/",     "/emotion/",
    "/images/face/",
};

// Hosts (the whole host or its end after a dot) whose pictures are counters and ads.
constexpr std::string_view kTrackerHosts[] = {
    "google-analytics.com",
    "googletagmanager.com",
    "doubleclick.net",
    "googlesyndication.com",
    "scorecardresearch.com",
    "facebook.com/tr",
    "bat.bing.com",
    "hm.baidu.com",
    "cnzz.com",
    "statcounter.com",
    "quantserve.com",
    "adnxs.com",
    "amazon-adsystem.com",
    "criteo.com",
};

bool endsWithFolded(std::string_view text, std::string_view lower) {
    return text.size() >= lower.size() &&
           equalsAsciiNoCase(text.substr(text.size() - lower.size()), lower);
}

bool containsFolded(std::string_view text, std::string_view lower) {
    for (std::size_t at = 0; at + lower.size() <= text.size(); ++at) {
        if (equalsAsciiNoCase(text.substr(at, lower.size()), lower)) return true;
    }
    return false;
}

}  // namespace

bool hasPictureSuffix(std::string_view path) {
    for (const std::string_view suffix : kPictureSuffixes) {
        if (endsWithFolded(path, suffix)) return true;
    }
    return false;
}

bool namesPicture(const WebAddress& address) {
    const std::string_view href = address.href;
    if (hasPictureSuffix(href.substr(address.pathStart, address.pathEnd() - address.pathStart)))
        return true;
    if (address.queryStart == std::string::npos) return false;
    const std::size_t end =
        address.fragmentStart == std::string::npos ? href.size() : address.fragmentStart;
    const std::string_view query =
        href.substr(address.queryStart + 1, end - address.queryStart - 1);
    for (std::size_t at = 0; at < query.size();) {
        std::size_t wordEnd = at;
        while (wordEnd < query.size() && isAsciiAlphanumeric(query[wordEnd])) ++wordEnd;
        if (wordEnd > at) {
            for (const std::string_view suffix : kPictureSuffixes) {
                if (equalsAsciiNoCase(query.substr(at, wordEnd - at), suffix.substr(1)))
                    return true;
            }
        }
        at = wordEnd + 1;
    }
    return false;
}

bool isIconOrTracker(std::string_view address) {
    for (const std::string_view word : kIconWords) {
        if (containsFolded(address, word)) return true;
    }
    const std::size_t hostStart = address.find("//");
    if (hostStart == std::string_view::npos) return false;
    const std::string_view rest = address.substr(hostStart + 2);
    for (const std::string_view tracker : kTrackerHosts) {
        if (rest.size() < tracker.size()) continue;
        // The host, or the host and the start of the path for "facebook.com/tr".
        const std::size_t hostEnd = std::min(rest.find_first_of("/?#"), rest.size());
        const std::string_view host = rest.substr(0, hostEnd);
        const std::string_view name = tracker.substr(0, tracker.find('/'));
        const bool hostMatches =
            endsWithFolded(host, name) &&
            (host.size() == name.size() || host[host.size() - name.size() - 1] == '.');
        if (!hostMatches) continue;
        if (tracker.size() == name.size()) return true;
        const std::string_view path = tracker.substr(name.size());
        if (rest.substr(hostEnd, path.size()) == path) return true;
    }
    return false;
}

}  // namespace vantrel
