#pragma once

#include <windows.h>

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "links/fetch/FetchPage.h"
#include "links/picture/PictureHeader.h"

namespace vantrel::win32 {

// What the preview learnt of one picture, made on the fetching thread.
struct PreviewResult {
    unsigned generation = 0;  // of the preview it belongs to
    std::size_t index = 0;    // in the preview's list
    PictureHeader header;
    std::uint64_t bytes = 0;
    std::wstring problem;  // why it shows no picture, in the window's language; empty if it does
};

// The preview page: a row per address of the source list, in list order, with a tick, the
// picture's W × H, file size and type or, on failure, the reason; no thumbnails. The source list
// is the one truth: the rows are made from it when the page is shown or refreshed, and applying
// the ticks rewrites it. The pictures' headers are fetched on a thread of its own and each result
// posted to the window as `resultMessage` (lParam: a PreviewResult* that the receiver owns, see
// takeResult); a new preview or the end of the page cancels the transfers and waits for it.
class PreviewTab {
public:
    // The command identifiers of its two buttons.
    static constexpr int kRefreshCommand = 97;
    static constexpr int kApplyCommand = 98;

    // Makes its controls in `page`, each sending its commands to the window.
    PreviewTab(HWND page, HFONT font, HWND window, UINT resultMessage);
    ~PreviewTab() { stop(); }
    PreviewTab(const PreviewTab&) = delete;
    PreviewTab& operator=(const PreviewTab&) = delete;

    // Shows `addresses`, every row ticked, and fetches their pictures.
    void start(std::vector<std::string> addresses, const FetchOptions& options);
    // Whether the rows show `addresses` as they are.
    bool shows(const std::vector<std::string>& addresses) const { return addresses == m_addresses; }
    void cancel() { m_thread.request_stop(); }
    void stop();
    void showResult(std::unique_ptr<PreviewResult> result);
    // The addresses whose rows are ticked, in list order.
    std::vector<std::string> ticked() const;
    // The pixel size of the picture at `address`, once the preview has read it.
    std::optional<std::pair<std::uint32_t, std::uint32_t>> pictureSize(
        std::string_view address) const;
    bool loading() const { return m_arrived < m_rows.size(); }

    HWND refreshButton() const { return m_refresh; }
    HWND applyButton() const { return m_apply; }
    HWND list() const { return m_list; }
    std::wstring statusText() const;
    // The list's requests and clicks (WM_NOTIFY); false when the notification is not the list's.
    bool handleNotify(const NMHDR& header);

    static std::unique_ptr<PreviewResult> takeResult(LPARAM lParam) {
        return std::unique_ptr<PreviewResult>(reinterpret_cast<PreviewResult*>(lParam));
    }

private:
    struct Row {
        bool ticked = true;
        bool arrived = false;
        std::wstring info;
        PictureHeader header;
    };
    void toggle(int index);
    void showCount();

    HWND m_window;
    UINT m_resultMessage;
    HWND m_refresh, m_apply, m_status, m_list;
    std::vector<std::string> m_addresses;
    std::vector<Row> m_rows;
    std::size_t m_arrived = 0, m_failed = 0;
    unsigned m_generation = 0;
    std::jthread m_thread;
};

}  // namespace vantrel::win32
