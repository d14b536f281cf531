#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "links/fetch/FetchPage.h"

namespace vantrel::win32 {

// The status-bar texts of a fetch in the window's language, for every way it can end: the same
// texts, from the same translations, as the Linux window's.
struct FetchStatusText {
    // "读取中,请稍候...", then with the bytes received and, when announced, their share.
    static std::wstring reading(std::uint64_t received = 0, std::uint64_t announced = 0);
    // A page that could not be opened: "无法打开页面: " and the reason.
    static std::wstring failed(const FetchResult& result);
    // A page that opened: "读取完成. 连接总数: " ("读取完成(完整模式). 连接总数: " in thorough
    // mode) and `count`, followed by an HTTP error status and the reason it is partial, when it
    // is either; `cap` is the size limit it was read with.
    static std::wstring done(std::size_t count, const FetchResult& result, std::size_t cap,
                             bool thorough);
    static std::wstring cancelled();
    // Why a fetch failed or stopped early, as the texts above give it; `cap` for a page cut at
    // the size limit.
    static std::wstring reason(const FetchResult& result, std::size_t cap = 0);

private:
    static std::wstring size(std::uint64_t bytes);
};

}  // namespace vantrel::win32
