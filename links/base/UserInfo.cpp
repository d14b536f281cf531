#include "links/base/UserInfo.h"

#include <algorithm>

namespace vantrel {
namespace {

struct UserInfo {
    std::size_t begin = 0;  // first byte after "://"
    std::size_t end = 0;    // just past the '@'; equal to begin when there is none
    std::size_t colon = 0;  // the colon before the password; equal to end when there is none
};

UserInfo userInfoOf(std::string_view address) {
    const std::size_t separator = address.find("://");
    if (separator == std::string_view::npos) return {};
    UserInfo info;
    info.begin = info.end = info.colon = separator + 3;
    const std::size_t authorityEnd =
        std::min(address.find_first_of("/?#", info.begin), address.size());
    const std::size_t at = address.substr(0, authorityEnd).rfind('@');
    if (at == std::string_view::npos || at < info.begin) return info;
    info.end = at + 1;
    const std::size_t colon = address.substr(0, at).find(':', info.begin);
    info.colon = colon == std::string_view::npos ? info.end : colon;
    return info;
}

}  // namespace

std::string withoutUserInfo(std::string_view address) {
    const UserInfo info = userInfoOf(address);
    std::string result(address.substr(0, info.begin));
    result += address.substr(info.end);
    return result;
}

std::string withHiddenPassword(std::string_view address) {
    const UserInfo info = userInfoOf(address);
    if (info.colon == info.end) return std::string(address);
    std::string result(address.substr(0, info.colon + 1));
    result += "***";
    result += address.substr(info.end - 1);
    return result;
}

}  // namespace vantrel
