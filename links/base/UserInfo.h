#pragma once

#include <string>
#include <string_view>

namespace vantrel {

// The user information of an address ("user:password@" between "://" and the host), which the
// fetch sends to the page's host but which must never travel further: not into the addresses
// listed from the page, not into messages. Addresses without "://" have none.

// `address` without its user information; the same bytes when it has none.
std::string withoutUserInfo(std::string_view address);

// `address` with its password, if any, shown as "***" ("http://user:***@host/"), for messages.
std::string withHiddenPassword(std::string_view address);

}  // namespace vantrel
