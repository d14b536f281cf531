#include "app/FetchStatus.h"

namespace vantrel {

QString FetchStatus::reading(std::uint64_t received, std::uint64_t announced) {
    const QString text = tr("读取中,请稍候...");
    if (received == 0) return text;
    if (announced == 0 || received > announced)
        return text + QLatin1Char(' ') + tr("已接收 %1").arg(size(received));
    return text + QLatin1Char(' ') +
           tr("已接收 %1 / %2 (%3%)")
               .arg(size(received), size(announced))
               .arg(received * 100 / announced);
}

QString FetchStatus::failed(const FetchResult& result) {
    return tr("无法打开页面: %1").arg(reason(result));
}

QString FetchStatus::done(qsizetype count, const FetchResult& result, std::size_t cap,
                          bool thorough) {
    QString text = (thorough ? tr("读取完成(完整模式). 连接总数: ") : tr("读取完成. 连接总数: ")) +
                   QString::number(count);
    QStringList notes;
    if (result.httpStatus >= 400) notes << QStringLiteral("HTTP %1").arg(result.httpStatus);
    if (!result.complete) notes << tr("页面未读完: %1").arg(reason(result, cap));
    if (!notes.isEmpty()) text += QStringLiteral(" (") + notes.join(QStringLiteral(", ")) + u')';
    return text;
}

QString FetchStatus::cancelled() { return tr("已取消"); }

QString FetchStatus::reason(const FetchResult& result, std::size_t cap) {
    switch (result.problem) {
        case FetchProblem::NotWebAddress:
            return tr("不是 http 或 https 地址");
        case FetchProblem::BadAddress:
            return tr("地址无效");
        case FetchProblem::HostNotFound:
            return tr("找不到主机");
        case FetchProblem::Refused:
            return tr("连接被拒绝");
        case FetchProblem::ConnectFailed:
            return tr("无法连接到服务器");
        case FetchProblem::CertificateRefused:
            return tr("服务器证书未通过验证");
        case FetchProblem::TlsFailed:
            return tr("安全连接失败");
        case FetchProblem::TooManyRedirects:
            return tr("重定向次数过多");
        case FetchProblem::TimedOut:
            return result.opened ? tr("服务器停止发送") : tr("服务器无应答");
        case FetchProblem::TimeLimit:
            return tr("超过时间限制");
        case FetchProblem::TooLarge:
            return tr("页面超过大小上限 %1").arg(size(cap));
        case FetchProblem::Cancelled:
            return tr("已取消");
        case FetchProblem::OutOfMemory:
            return tr("内存不足");
        case FetchProblem::MalformedAnswer:
            return tr("服务器应答格式错误");
        case FetchProblem::Broken:
        case FetchProblem::None:
            break;
    }
    return result.opened ? tr("连接中断") : tr("网络错误");
}

// Sizes as people read them: bytes below a KB, then KB or MB, with one decimal below ten.
QString FetchStatus::size(std::uint64_t bytes) {
    constexpr std::uint64_t kKilo = 1024, kMega = kKilo * 1024;
    if (bytes < kKilo) return tr("%1 字节").arg(bytes);
    const bool mega = bytes >= kMega;
    const double value = static_cast<double>(bytes) / static_cast<double>(mega ? kMega : kKilo);
    return QString::number(value, 'f', value < 10 ? 1 : 0) +
           (mega ? QStringLiteral(" MB") : QStringLiteral(" KB"));
}

}  // namespace vantrel
