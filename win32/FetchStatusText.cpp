#include "win32/FetchStatusText.h"

#include <cwchar>
#include <vector>

#include "win32/Texts.h"

namespace vantrel::win32 {

std::wstring FetchStatusText::reading(std::uint64_t received, std::uint64_t announced) {
    std::wstring text = TR(L"读取中,请稍候...");
    if (received == 0) return text;
    if (announced == 0 || received > announced) {
        return text + L' ' + withArguments(TR(L"已接收 %1"), {size(received)});
    }
    return text + L' ' +
           withArguments(
               TR(L"已接收 %1 / %2 (%3%)"),
               {size(received), size(announced), std::to_wstring(received * 100 / announced)});
}

std::wstring FetchStatusText::failed(const FetchResult& result) {
    return withArguments(TR(L"无法打开页面: %1"), {reason(result)});
}

std::wstring FetchStatusText::done(std::size_t count, const FetchResult& result, std::size_t cap,
                                   bool thorough) {
    std::wstring text =
        (thorough ? TR(L"读取完成(完整模式). 连接总数: ") : TR(L"读取完成. 连接总数: ")) +
        std::to_wstring(count);
    std::vector<std::wstring> notes;
    if (result.httpStatus >= 400) notes.push_back(L"HTTP " + std::to_wstring(result.httpStatus));
    if (!result.complete) {
        notes.push_back(withArguments(TR(L"页面未读完: %1"), {reason(result, cap)}));
    }
    for (std::size_t i = 0; i < notes.size(); ++i) text += (i == 0 ? L" (" : L", ") + notes[i];
    if (!notes.empty()) text += L')';
    return text;
}

std::wstring FetchStatusText::cancelled() { return TR(L"已取消"); }

std::wstring FetchStatusText::reason(const FetchResult& result, std::size_t cap) {
    switch (result.problem) {
        case FetchProblem::NotWebAddress:
            return TR(L"不是 http 或 https 地址");
        case FetchProblem::BadAddress:
            return TR(L"地址无效");
        case FetchProblem::HostNotFound:
            return TR(L"找不到主机");
        case FetchProblem::Refused:
            return TR(L"连接被拒绝");
        case FetchProblem::ConnectFailed:
            return TR(L"无法连接到服务器");
        case FetchProblem::CertificateRefused:
            return TR(L"服务器证书未通过验证");
        case FetchProblem::TlsFailed:
            return TR(L"安全连接失败");
        case FetchProblem::TooManyRedirects:
            return TR(L"重定向次数过多");
        case FetchProblem::TimedOut:
            return result.opened ? TR(L"服务器停止发送") : TR(L"服务器无应答");
        case FetchProblem::TimeLimit:
            return TR(L"超过时间限制");
        case FetchProblem::TooLarge:
            return withArguments(TR(L"页面超过大小上限 %1"), {size(cap)});
        case FetchProblem::Cancelled:
            return TR(L"已取消");
        case FetchProblem::OutOfMemory:
            return TR(L"内存不足");
        case FetchProblem::MalformedAnswer:
            return TR(L"服务器应答格式错误");
        case FetchProblem::Broken:
        case FetchProblem::None:
            break;
    }
    return result.opened ? TR(L"连接中断") : TR(L"网络错误");
}

// Sizes as people read them: bytes below a KB, then KB or MB, with one decimal below ten.
std::wstring FetchStatusText::size(std::uint64_t bytes) {
    constexpr std::uint64_t kKilo = 1024, kMega = kKilo * 1024;
    if (bytes < kKilo) return withArguments(TR(L"%1 字节"), {std::to_wstring(bytes)});
    const bool mega = bytes >= kMega;
    const double value = static_cast<double>(bytes) / static_cast<double>(mega ? kMega : kKilo);
    wchar_t number[32];
    std::swprintf(number, std::size(number), value < 10 ? L"%.1f" : L"%.0f", value);
    return std::wstring(number) + (mega ? L" MB" : L" KB");
}

}  // namespace vantrel::win32
