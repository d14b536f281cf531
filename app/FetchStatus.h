#pragma once

#include <QCoreApplication>
#include <QString>

#include <cstdint>

#include "links/fetch/FetchPage.h"

namespace vantrel {

// The status-bar texts of a fetch in the window's language, for every way it can end.
class FetchStatus {
    Q_DECLARE_TR_FUNCTIONS(FetchStatus)

public:
    // "读取中,请稍候...", then with the bytes received and, when announced, their share.
    static QString reading(std::uint64_t received = 0, std::uint64_t announced = 0);
    // A page that could not be opened: "无法打开页面: " and the reason.
    static QString failed(const FetchResult& result);
    // A page that opened: "读取完成. 连接总数: " ("读取完成(完整模式). 连接总数: " when scanned
    // in thorough mode) and `count`, followed by an HTTP error status and the reason it is
    // partial, when it is either; `cap` is the size limit it was read with.
    static QString done(qsizetype count, const FetchResult& result, std::size_t cap,
                        bool thorough = false);
    static QString cancelled();
    // Why a fetch failed or is partial, in the window's language: the one text of each problem,
    // for the status bar and the preview's tiles alike (never the transport's own message);
    // `cap` is the size limit it was read with.
    static QString reason(const FetchResult& result, std::size_t cap = 0);

private:
    static QString size(std::uint64_t bytes);
};

}  // namespace vantrel
