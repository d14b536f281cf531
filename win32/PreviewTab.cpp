#include "win32/PreviewTab.h"

#include <commctrl.h>

#include <cwchar>
#include <new>
#include <utility>

#include "links/picture/PictureFetch.h"
#include "links/picture/PictureProblem.h"
#include "win32/FetchStatusText.h"
#include "win32/Texts.h"
#include "win32/WideText.h"

namespace vantrel::win32 {

namespace {

constexpr int kAddressColumnWidth = 340;
constexpr int kInfoColumnWidth = 4000;

// A file size as the rows show it: "415 B", "12.5 KB", "3.2 MB".
std::wstring byteSize(std::uint64_t bytes) {
    wchar_t text[32];
    if (bytes < 1024) {
        std::swprintf(text, std::size(text), L"%llu B", static_cast<unsigned long long>(bytes));
    } else if (bytes < 1024 * 1024) {
        std::swprintf(text, std::size(text), L"%.1f KB", static_cast<double>(bytes) / 1024.0);
    } else {
        std::swprintf(text, std::size(text), L"%.1f MB", static_cast<double>(bytes) / 1048576.0);
    }
    return text;
}

// Why a picture shows none, in the window's language; empty when it shows one.
std::wstring reasonOf(const PictureOutcome& outcome) {
    const FetchResult& fetch = outcome.fetch;
    switch (pictureFailure(outcome)) {
        case PictureFailure::None:
            return {};
        case PictureFailure::Cancelled:
            return TR(L"已取消");
        case PictureFailure::HttpStatus:
            return L"HTTP " + std::to_wstring(fetch.httpStatus);
        case PictureFailure::NotPicture:
            return fetch.contentType.empty()
                       ? TR(L"不是图片")
                       : withArguments(TR(L"不是图片 (%1)"), {wideFromUtf8(fetch.contentType)});
        case PictureFailure::Damaged:
            return TR(L"图片已损坏");
        case PictureFailure::TooLarge:
            return withArguments(TR(L"太大 (超过 %1)"), {byteSize(fetch.body.size())});
        case PictureFailure::TimedOut:
        case PictureFailure::Unreachable:
        case PictureFailure::Broken:
            break;
    }
    // The status bar's reasons, so that no transport's own text reaches a row.
    return FetchStatusText::reason(fetch);
}

HWND makeControl(const wchar_t* className, const std::wstring& text, DWORD style, RECT place,
                 HWND page, int id, HFONT font) {
    HWND control = ::CreateWindowExW(0, className, text.c_str(), WS_CHILD | WS_VISIBLE | style,
                                     place.left, place.top, place.right, place.bottom, page,
                                     reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)),
                                     ::GetModuleHandleW(nullptr), nullptr);
    ::SetWindowPos(control, HWND_BOTTOM, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
    ::SendMessageW(control, WM_SETFONT, reinterpret_cast<WPARAM>(font), FALSE);
    return control;
}

}  // namespace

PreviewTab::PreviewTab(HWND page, HFONT font, HWND window, UINT resultMessage)
    : m_window(window), m_resultMessage(resultMessage) {
    RECT area;
    ::GetClientRect(page, &area);
    m_refresh = makeControl(L"BUTTON", TR(L"刷新预览"), WS_TABSTOP | BS_PUSHBUTTON, {8, 8, 100, 25},
                            page, kRefreshCommand, font);
    m_apply = makeControl(L"BUTTON", TR(L"应用勾选"), WS_TABSTOP | BS_PUSHBUTTON, {116, 8, 100, 25},
                          page, kApplyCommand, font);
    m_status = makeControl(L"STATIC", L"", SS_LEFT | SS_NOPREFIX, {224, 14, area.right - 232, 14},
                           page, 0, font);
    m_list = makeControl(WC_LISTVIEWW, L"",
                         WS_TABSTOP | WS_BORDER | LVS_REPORT | LVS_OWNERDATA | LVS_NOCOLUMNHEADER |
                             LVS_SHOWSELALWAYS,
                         {8, 40, area.right - 16, area.bottom - 48}, page, 0, font);
    ::SendMessageW(m_list, LVM_SETEXTENDEDLISTVIEWSTYLE, LVS_EX_CHECKBOXES | LVS_EX_FULLROWSELECT,
                   LVS_EX_CHECKBOXES | LVS_EX_FULLROWSELECT);
    int columnIndex = 0;
    for (const int width : {kAddressColumnWidth, kInfoColumnWidth}) {
        LVCOLUMNW column{};
        column.mask = LVCF_WIDTH;
        column.cx = width;
        ::SendMessageW(m_list, LVM_INSERTCOLUMNW, columnIndex++, reinterpret_cast<LPARAM>(&column));
    }
}

void PreviewTab::start(std::vector<std::string> addresses, const FetchOptions& options) {
    stop();
    ++m_generation;
    m_addresses = std::move(addresses);
    m_rows.assign(m_addresses.size(), Row{});
    m_arrived = 0;
    m_failed = 0;
    ::SendMessageW(m_list, LVM_SETITEMCOUNT, m_rows.size(), 0);
    ::InvalidateRect(m_list, nullptr, TRUE);
    if (m_addresses.empty()) {
        ::SetWindowTextW(m_status, TR(L"来源列表中没有图片地址").c_str());
        return;
    }
    showCount();
    PictureFetchOptions pictures;
    pictures.fetch.connectTimeoutSeconds = options.connectTimeoutSeconds;
    pictures.fetch.stallSeconds = options.stallSeconds;
    pictures.fetch.proxy = options.proxy;
    m_thread = std::jthread([this, addresses = m_addresses, pictures,
                             generation = m_generation](std::stop_token stop) mutable {
        pictures.fetch.stop = std::move(stop);
        try {
            fetchPictures(addresses, pictures, [&](PictureOutcome&& outcome) {
                auto result = std::make_unique<PreviewResult>();
                result->generation = generation;
                result->index = outcome.index;
                result->header = outcome.header;
                result->bytes = outcome.fetch.body.size();
                result->problem = reasonOf(outcome);
                if (::PostMessageW(m_window, m_resultMessage, 0,
                                   reinterpret_cast<LPARAM>(result.get()))) {
                    result.release();  // the window owns it now
                }
            });
        } catch (const std::bad_alloc&) {
            // What arrived stays shown.
        }
    });
}

void PreviewTab::stop() {
    m_thread.request_stop();
    if (m_thread.joinable()) m_thread.join();
}

void PreviewTab::showResult(std::unique_ptr<PreviewResult> result) {
    // Results of an earlier preview are dropped.
    if (result->generation != m_generation || result->index >= m_rows.size()) return;
    Row& row = m_rows[result->index];
    if (!row.arrived) ++m_arrived;
    row.arrived = true;
    row.header = result->header;
    if (!result->problem.empty()) {
        row.info = result->problem;
        // A broken picture starts unticked, so that applying the ticks drops it.
        row.ticked = false;
        ++m_failed;
    } else {
        row.info = byteSize(result->bytes) + L" \u00B7 " +
                   wideFromUtf8(pictureTypeName(result->header.type));
        if (result->header.sized()) {
            row.info = std::to_wstring(result->header.width) + L" \u00D7 " +
                       std::to_wstring(result->header.height) + L" \u00B7 " + row.info;
        }
    }
    ::SendMessageW(m_list, LVM_REDRAWITEMS, result->index, result->index);
    showCount();
}

void PreviewTab::showCount() {
    ::SetWindowTextW(m_status,
                     withArguments(TR(L"已载入 %1 / %2, 失败 %3, 隐藏 %4"),
                                   {std::to_wstring(m_arrived), std::to_wstring(m_rows.size()),
                                    std::to_wstring(m_failed), L"0"})
                         .c_str());
}

std::wstring PreviewTab::statusText() const { return windowText(m_status); }

std::vector<std::string> PreviewTab::ticked() const {
    std::vector<std::string> kept;
    for (std::size_t i = 0; i < m_rows.size(); ++i) {
        if (m_rows[i].ticked) kept.push_back(m_addresses[i]);
    }
    return kept;
}

std::optional<std::pair<std::uint32_t, std::uint32_t>> PreviewTab::pictureSize(
    std::string_view address) const {
    for (std::size_t i = 0; i < m_rows.size(); ++i) {
        if (m_addresses[i] == address && m_rows[i].header.sized()) {
            return std::pair{m_rows[i].header.width, m_rows[i].header.height};
        }
    }
    return std::nullopt;
}

void PreviewTab::toggle(int index) {
    if (index < 0 || static_cast<std::size_t>(index) >= m_rows.size()) return;
    m_rows[static_cast<std::size_t>(index)].ticked =
        !m_rows[static_cast<std::size_t>(index)].ticked;
    ::SendMessageW(m_list, LVM_REDRAWITEMS, index, index);
}

bool PreviewTab::handleNotify(const NMHDR& header) {
    if (header.hwndFrom != m_list) return false;
    switch (header.code) {
        case LVN_GETDISPINFOW: {
            auto& item = reinterpret_cast<NMLVDISPINFOW&>(const_cast<NMHDR&>(header)).item;
            if (item.iItem < 0 || static_cast<std::size_t>(item.iItem) >= m_rows.size()) break;
            const auto index = static_cast<std::size_t>(item.iItem);
            if (item.mask & LVIF_TEXT) {
                const std::wstring text =
                    item.iSubItem == 0 ? wideFromUtf8(m_addresses[index]) : m_rows[index].info;
                ::lstrcpynW(item.pszText, text.c_str(), item.cchTextMax);
            }
            if (item.mask & LVIF_STATE) {
                // The tick is the state image: 1 unticked, 2 ticked.
                item.state = INDEXTOSTATEIMAGEMASK(m_rows[index].ticked ? 2 : 1);
                item.stateMask = LVIS_STATEIMAGEMASK;
            }
            break;
        }
        case NM_CLICK: {
            LVHITTESTINFO hit{};
            hit.pt = reinterpret_cast<const NMITEMACTIVATE&>(header).ptAction;
            ::SendMessageW(m_list, LVM_HITTEST, 0, reinterpret_cast<LPARAM>(&hit));
            if (hit.flags & LVHT_ONITEMSTATEICON) toggle(hit.iItem);
            break;
        }
        case LVN_KEYDOWN:
            if (reinterpret_cast<const NMLVKEYDOWN&>(header).wVKey == VK_SPACE) {
                toggle(static_cast<int>(::SendMessageW(m_list, LVM_GETNEXTITEM,
                                                       static_cast<WPARAM>(-1), LVNI_FOCUSED)));
            }
            break;
        default:
            break;
    }
    return true;
}

}  // namespace vantrel::win32
